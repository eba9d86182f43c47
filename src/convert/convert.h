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

enum convertformat {
    FORMAT_NONE,
    FORMAT_PNG,
    FORMAT_C,
    FORMAT_TXT,
    FORMAT_ICON,
    FORMAT_H,
    FORMAT_NASM,
    FORMAT_GAS,
    FORMAT_BMP,
    FORMAT_PCX
};

// How C and assembler output lay out the pixels: the icon file's own bytes, one byte a pixel,
// or two pixels a byte with the left one in the high nibble.
enum datalayout { LAYOUT_PLANAR, LAYOUT_LINEAR, LAYOUT_PACKED };
// The C element type of the arrays; words are little-endian pairs of bytes, the last one padded
// with a zero byte.
enum dataelement { ELEMENT_UNSIGNED_CHAR, ELEMENT_UINT8, ELEMENT_UINT16 };

struct convertoptions {
    convertformat from = FORMAT_NONE;  // none: from the content and the name
    convertformat to = FORMAT_NONE;    // none: from the output's name
    int scale = 1;                     // whole pixels per icon pixel in a PNG, out and in
    bool aspect = false;               // PNG rows stretched as the 4:3 monitor showed them
    bool nearest = false;              // other colours map to the nearest EGA colour
    bool nearesthint = true;           // a colour refused names --nearest, which maps it
    int background = 0;                // the colour of fully transparent pixels
    bool force = false;                // an existing output is replaced
    datalayout layout = LAYOUT_PLANAR;
    dataelement element = ELEMENT_UNSIGNED_CHAR;
    int transparent = -1;  // a colour that is see-through, or -1
    bool mask = false;     // the sprite's mask is written too
    std::string maskfile;  // a mask to read (--mask-in): its set pixels are see-through
    // For one conversion: the mask read with --mask-in, the mask to write into C or assembler
    // output, the see-through pixels a PNG is written with (alpha 0).
    const iconpicture *maskin = nullptr;
    const iconpicture *maskpicture = nullptr;
    const std::vector<uint8_t> *clear = nullptr;
};

constexpr int SCALE_MAX = 16;

// The private, ancillary, safe-to-copy PNG chunk that carries the icon's size, trailer and
// extra bytes: two little-endian words width and height, then the bytes after the pixel data.
constexpr char ICON_CHUNK[] = "pxIc";

struct iconpicture;

// One format of the converter. Recognition, --to and --from, the batch's extensions, the usage
// text and --info all read this table; a format is one row and one file.
struct formatrow {
    convertformat format;
    const char *name;        // as --to and --from take it
    const char *extensions;  // the output names that ask for it, space apart, lower case
    const char *batch;       // the extension a batch gives its outputs
    const char *kind;        // as --info and the usage text name it
    // Whether the bytes carry this format's signature; null when it has none.
    bool (*recognise)(const uint8_t *data, size_t length);
    // Reads an icon; null for an output-only format. note receives what the reader changed.
    bool (*read)(const uint8_t *data, size_t length, const convertoptions &options,
                 iconpicture &icon, std::string &note, std::string &reason);
    // The bytes of the icon; name is the output's (identifiers are made from it).
    bool (*write)(const iconpicture &icon, const convertoptions &options, const std::string &name,
                  std::vector<uint8_t> &out, std::string &reason);
};

// Every format, the icon file (anything not otherwise named) last.
const std::vector<formatrow> &formattable();
// The row of a format; the icon file's for FORMAT_NONE.
const formatrow &formatinfo(convertformat format);
// The format --to or --from names, or FORMAT_NONE.
convertformat formatbyname(const std::string &name);
// The names --to (readable false) or --from (readable true) takes, as "a, b or c".
std::string formatnames(bool readable);

// The format a name asks for: by its extension, anything else an icon file.
convertformat formatofname(const std::string &name);
// The format the bytes hold: by a signature, then by the name for a format that has none
// (the text form), else an icon file.
convertformat formatofinput(const std::string &name, const uint8_t *data, size_t length);
// The extension a batch gives its outputs: png, c, txt, ICO and so on.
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

// The see-through pixels (1) of an icon just read from the bytes in format from: a PNG's or a
// BMP's fully transparent ones, those of the transparent colour, and those the mask read with
// --mask-in sets (whose pixels must all be 0 or 15).
bool seethrough(convertformat from, const uint8_t *data, size_t length,
                const convertoptions &options, const iconpicture &icon, std::vector<uint8_t> &clear,
                std::string &reason);
// The mask of the sprite (15 where the background shows through, 0 elsewhere); the icon's
// see-through pixels become 0.
iconpicture spritemask(iconpicture &icon, const std::vector<uint8_t> &clear);
// Where the mask of an output in a file format goes: NAME-mask.EXT beside it.
std::string maskoutput(const std::string &output);

// A sprite sheet's grid: the tile size (cutting) or the number of columns (joining), the gap
// between tiles and the margin around them, in pixels.
struct sheetgrid {
    int width = 0, height = 0, columns = 0, gap = 0, margin = 0;
};
// Cuts a PNG into tiles in reading order, each with its see-through pixels (alpha 0 or the
// transparent colour).
bool splitpicture(const uint8_t *data, size_t length, const convertoptions &options,
                  const sheetgrid &grid, std::vector<iconpicture> &tiles,
                  std::vector<std::vector<uint8_t>> &clears, std::string &reason);
// Joins icons into one sheet PNG, and the index: a line a sprite, "NAME X Y WIDTH HEIGHT".
bool joinpicture(const std::vector<iconpicture> &icons, const std::vector<std::string> &names,
                 const sheetgrid &grid, std::vector<uint8_t> &png, std::string &index,
                 std::string &reason);
// The name of tile number n of a sheet cut into output: NAME-000.EXT on.
std::string tileoutput(const std::string &output, size_t number);

// Icon and PNG; with clear, the see-through pixels get alpha 0 (an 8-bit palette of 17).
bool icontopng(const iconpicture &icon, int scale, bool aspect, std::vector<uint8_t> &out,
               std::string &reason, const std::vector<uint8_t> *clear = nullptr);
// A PNG without the chunk is shrunk by whole shrink x shrink blocks, each of one colour; one
// read at its size gives in enlarged the largest factor (2 or more) its blocks all show, else 0.
bool pngtoicon(const uint8_t *data, size_t length, bool nearest, int background, int shrink,
               iconpicture &icon, long &changed, int &enlarged, std::string &reason,
               bool nearesthint = true);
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

// Icon as C: the pixels in the chosen layout as an array, with its width, height and length.
std::vector<uint8_t> icontoc(const iconpicture &icon, const std::string &name, bool header,
                             const convertoptions &options = {});
// A C identifier made from the name of a file: its base name without the extension, ASCII
// letters and digits kept (lower case), every run of other characters one underscore (an
// underscore itself is kept); prefixed with
// icon_ when it would be empty, begin with a digit or an underscore (reserved at file scope), or
// be a C keyword or a name of the C library that compilers know built in.
std::string cidentifier(const std::string &name);

// The pixels of the icon as C and assembler output lay them out, as bytes.
std::vector<uint8_t> layoutbytes(const iconpicture &icon, datalayout layout);

// Icon as assembler data for NASM (gas false) or GNU as (gas true).
std::vector<uint8_t> icontoasm(const iconpicture &icon, const std::string &name, bool gas,
                               const convertoptions &options = {});

// What --info prints about one input, and whether it is a valid icon.
bool describefile(const std::string &name, const uint8_t *data, size_t length,
                  const convertoptions &options, std::string &text);
