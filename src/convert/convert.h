// The converter's conversions, all in memory: an icon (colour numbers, trailer and extra bytes)
// from the bytes of a PNG, the text form or an icon file, and from an icon the bytes of a PNG,
// C source, the text form or an icon file. The command line and the files are in main.cpp and
// batch.cpp; every procedure here is safe to run on several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/iconfile.h"

enum convertformat { FORMAT_NONE, FORMAT_PNG, FORMAT_C, FORMAT_TXT, FORMAT_ICON };

struct convertoptions {
    convertformat from = FORMAT_NONE;  // none: from the content and the name
    convertformat to = FORMAT_NONE;    // none: from the output's name
    int scale = 1;                     // whole pixels per icon pixel in a PNG
    bool aspect = false;               // PNG rows stretched as the 4:3 monitor showed them
    bool nearest = false;              // other colours map to the nearest EGA colour
    int background = 0;                // the colour of fully transparent pixels
    bool force = false;                // an existing output is replaced
};

constexpr int SCALE_MAX = 16;

// The private, ancillary, safe-to-copy PNG chunk that carries the icon's size, trailer and
// extra bytes: two little-endian words width and height, then the bytes after the pixel data.
constexpr char ICON_CHUNK[] = "pxIc";

// The format a name asks for: by its extension (.png, .c, .h, .txt, anything else an icon).
convertformat formatofname(const std::string &name);
// The format the bytes hold: PNG by its signature, the text form when the name ends in .txt,
// else an icon file.
convertformat formatofinput(const std::string &name, const uint8_t *data, size_t length);
// The extension a batch gives its outputs: png, c, txt or ICO.
const char *formatextension(convertformat format);

// Why an icon of this size cannot be edited, or an empty string when it can.
std::string sizefault(int width, int height);

// Reads an icon from the bytes in the given format. An icon must be one the editor opens; a
// PNG or text must give one. note receives what the reader changed (pixels mapped to the
// nearest colour), if anything.
bool readicon(convertformat format, const uint8_t *data, size_t length,
              const convertoptions &options, iconpicture &icon, std::string &note,
              std::string &reason);

// The bytes of the icon in the given format. name is the output's name (C identifiers are
// made from it); header asks for a C header rather than a C source file.
bool writeicon(convertformat format, const iconpicture &icon, const convertoptions &options,
               const std::string &name, bool header, std::vector<uint8_t> &out,
               std::string &reason);

// Icon and PNG.
bool icontopng(const iconpicture &icon, int scale, bool aspect, std::vector<uint8_t> &out,
               std::string &reason);
bool pngtoicon(const uint8_t *data, size_t length, bool nearest, int background, iconpicture &icon,
               long &changed, std::string &reason);
// The height of a PNG made of an icon h rows high at this scale, with or without the 4:3 rows.
int pngheight(int height, int scale, bool aspect);

// Icon and text: one line a row, one hex digit a pixel; a last line "tail" with the bytes
// after the pixel data in hex when they are not the two zeros of a new icon.
std::vector<uint8_t> icontotext(const iconpicture &icon);
bool texttoicon(const uint8_t *data, size_t length, iconpicture &icon, std::string &reason);
// The longest line of the text form: a tail of the largest icon file's bytes, three characters
// each, with room for spaces and comments.
constexpr size_t TEXT_LINE_LIMIT = 4 * ICON_FILE_LIMIT;

// Icon as C: the bytes of its icon file as an array, with its width, height and length.
std::vector<uint8_t> icontoc(const iconpicture &icon, const std::string &name, bool header);
// A C identifier made from the name of a file: its base name without the extension.
std::string cidentifier(const std::string &name);

// What --info prints about one input, and whether it is a valid icon.
bool describefile(const std::string &name, const uint8_t *data, size_t length,
                  const convertoptions &options, std::string &text);
