// The icon file layout, which is also the in-memory image layout: two little-endian words
// width - 1 and height - 1, then for each row the plane rows of planes 3, 2, 1 and 0, each
// (width + 7) div 8 bytes with the leftmost pixel in bit 7, then two trailer bytes that belong
// to no pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/planes.h"

constexpr size_t ICON_HEADER = 4;
constexpr size_t ICON_TRAILER = 2;
// An image buffer holds less than 64 KB; reading this much of a file tells it is too long.
constexpr size_t ICON_FILE_LIMIT = 65536;

// Bytes of header and pixel data: what a buffer must hold before its trailer.
inline size_t iconpixelend(long w, long h) {
    return ICON_HEADER + 4 * planebytes(w) * static_cast<size_t>(h);
}

// Width and height from a buffer's header words, in the editor's signed 16-bit arithmetic.
int16_t iconwidth(const uint8_t *data);
int16_t iconheight(const uint8_t *data);

// Why the bytes cannot be used as an icon, or null when they can: too short for a header, a
// width or height below 1, shorter than the pixel data its header calls for, or 65536 bytes or
// more (more than an image buffer can hold). A file that lacks only the trailer is accepted.
const char *iconfault(const uint8_t *data, size_t length);

// The largest icon the editor makes and edits.
constexpr int ICON_MAX_WIDTH = 192;
constexpr int ICON_MAX_HEIGHT = 174;
inline bool iconfits(int w, int h) {
    return w <= ICON_MAX_WIDTH && h <= ICON_MAX_HEIGHT;
}
// That size as the user reads it: "192 x 174".
std::string iconmaxsize();
// The refusal of an icon larger than that: "Size too large. Width <= 192, Height <= 174."
std::string sizetoolarge();

// Writes the two header words of a w x h image.
void writeiconheader(uint8_t *out, long w, long h);

// An icon as colour numbers, with the bytes after its pixel data.
struct iconpicture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // colour numbers 0..15, row by row
    // The trailer and any extra bytes, as the file holds them: two zeros for a new icon, fewer
    // when a file lacks (part of) its trailer.
    std::vector<uint8_t> tail = {0, 0};
    // The bits past the width in the last byte of each plane row, in file order (4 a row),
    // when any of them is set; empty when all are clear.
    std::vector<uint8_t> padding;
};

// The bits of a plane row's last byte that lie past the width (0 when the width fills it).
inline uint8_t paddingmask(int w) {
    return static_cast<uint8_t>(0xFF >> (((w - 1) & 7) + 1));
}

// The file bytes of the icon.
std::vector<uint8_t> encodeicon(const iconpicture &icon);
// Decodes the file bytes; refused, with iconfault's reason, when they cannot be an icon.
bool decodeicon(const uint8_t *data, size_t length, iconpicture &icon, std::string &reason);
