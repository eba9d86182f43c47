// The text form of an icon: one line a row, one hex digit a pixel, with comments (# lines), the
// bits past the width ("padding") and the bytes after the pixel data ("tail").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/iconfile.h"

// The icon as text: its rows, then "padding" when a bit past the width is set, then "tail" with
// the bytes after the pixel data in hex when they are not the two zeros of a new icon.
std::vector<uint8_t> icontotext(const iconpicture &icon);
// Reads the text form: CR LF or LF line ends, hex digits in either case, blank lines and lines
// that begin with # skipped, a missing last line end taken. Refused, with the line and the
// reason, for anything else, and for a picture larger than maxw x maxh (sizefault's words).
bool texttoicon(const uint8_t *data, size_t length, iconpicture &icon, std::string &reason,
                int maxw = ICON_MAX_WIDTH, int maxh = ICON_MAX_HEIGHT);
// The longest line of the text form: a tail of the largest icon file's bytes, three characters
// each, with room for spaces and comments.
constexpr size_t TEXT_LINE_LIMIT = 4 * ICON_FILE_LIMIT;
