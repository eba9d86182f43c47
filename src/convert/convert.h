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
#include "image/textform.h"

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
    FORMAT_PCX,
    FORMAT_GIF,
    FORMAT_XPM,
    FORMAT_WINICO,
    FORMAT_WINCUR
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
    bool includeonly = false;        // assembler without a section or exported labels
    int shifts = 0;                  // C and assembler: pre-shifted copies of each icon (2, 4 or 8)
    int delay = 100;                 // GIF: milliseconds a frame
    int loop = 0;                    // GIF: times the animation plays, 0 for ever
    int hotspotx = 0, hotspoty = 0;  // a Windows cursor's hot spot
};

// One icon of several written into one file (a set, a GIF's frames, a Windows icon's images):
// the icon, the name it is known by in C and assembler output, and its mask (15 where the
// background shows through) when masked.
struct seticon {
    std::string id;
    iconpicture icon;
    iconpicture mask;
    bool masked = false;
    std::vector<uint8_t> clear;  // its see-through pixels (1), or empty when none is
};

constexpr int SCALE_MAX = 16;

// The first bytes of an input, read to tell its format and its size bound; enough for every
// format's header.
constexpr size_t INPUT_START = 4096;
// The bytes a text form or an XPM may hold: an icon's rows take less than 64 KiB, the rest is
// room for comments.
constexpr size_t TEXT_LIMIT = size_t(16) << 20;
// What a picture may hold besides its pixels: a PNG's other chunks, a BMP's colour profile.
constexpr size_t PICTURE_EXTRA = size_t(16) << 20;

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
    // The most bytes an input of this format can hold, told from its first bytes (start) before
    // the rest is read; 0 when the first bytes refuse it already, with the reason. toolong
    // receives the reason for a larger input. Null for an output-only format.
    size_t (*bound)(const uint8_t *start, size_t length, std::string &toolong, std::string &reason);
    unsigned carries;  // what it can carry, as formatcarries bits
    // The bytes of several icons in one file; null for a format that holds one.
    bool (*several)(const std::vector<seticon> &icons, const convertoptions &options,
                    const std::string &name, std::vector<uint8_t> &out, std::string &reason);
};

// What a format can carry besides the pixels of one icon.
enum formatcarries : unsigned {
    ALPHA = 1,       // see-through pixels, read as such (a mask comes from them)
    MASKINSIDE = 2,  // a sprite's mask beside the picture in the same file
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
// The extension of a name that asks for another program's picture format, none written here
// (.jpg, .webp, .tif, ...), or "" for a name that does not: an output under it would be an
// icon file that only seems to be such a picture.
std::string unwrittenextension(const std::string &name);
// The format the bytes hold: by a signature, then by the name for a format that has none
// (the text form), else an icon file.
convertformat formatofinput(const std::string &name, const uint8_t *data, size_t length);
// The extension a batch gives its outputs: png, c, txt, ICO and so on.
const char *formatextension(convertformat format);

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

// Icon and text: image/textform.h.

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
// An assembler label made from the name of a file: its C identifier, prefixed with icon_ when
// it would be a register's name or one of the assemblers' own words.
std::string asmidentifier(const std::string &name);

// A set of icons as one C file (a header when header) or one assembler file: each icon's data
// under its own identifier, as a single icon's, then a table named after the file, an entry
// an icon {name, width, height, data, and mask when masked}, and its count NAME_count.
std::vector<uint8_t> settoc(const std::vector<seticon> &icons, const std::string &name, bool header,
                            const convertoptions &options);
std::vector<uint8_t> settoasm(const std::vector<seticon> &icons, const std::string &name, bool gas,
                              const convertoptions &options);
// The names C and assembler output derive from an icon's identifier besides the identifier
// itself (ID_width, ID_mask and so on), which no other icon of a set may take.
std::vector<std::string> setnames(const std::string &id);
// The identifiers of a set's icons, from their file names in order (assembler labels when
// assembler), clear of one another, of the names derived from them and of the table's (set):
// a name taken already gets the first free _2, _3, ... after it; renamed holds, for each, the
// identifier it would have had when it was changed, else "".
std::vector<std::string> setidentifiers(const std::vector<std::string> &names,
                                        const std::string &set, bool assembler,
                                        std::vector<std::string> &renamed);

// The pre-shifted copies of an icon, for drawing at any x on planar hardware: copy k is the
// icon moved right by k * 8 / count pixels on a picture one plane byte a row wider than the
// icon's (8 * (planebytes(width) + 1) pixels), 0 elsewhere and at its see-through pixels;
// each copy's mask is 15 where the
// background shows through (the icon's see-through pixels, clear, and the added room).
void shiftedcopies(const iconpicture &icon, const std::vector<uint8_t> &clear, int count,
                   std::vector<iconpicture> &copies, std::vector<iconpicture> &masks);

// The lines --info gives about a file that begins as a Windows icon or cursor directory (a zero
// word, the type 1 or 2, one image or more) and holds more than the 1 x 2 or 1 x 3 icon with its
// trailer those words give: one line an image (its number from 1, width x height, bits a pixel, BMP
// or PNG, a cursor's hot spot). False, with the reason, when the directory or an image's header
// lies outside the file or cannot be an image's; true with no lines when the file does not
// begin so.
bool windirectorylines(const uint8_t *data, size_t length, std::string &lines, std::string &reason);

// What --info prints about one input, and whether it is a valid icon.
bool describefile(const std::string &name, const uint8_t *data, size_t length,
                  const convertoptions &options, std::string &text);
