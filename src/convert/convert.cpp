// The choice of formats and the conversions between the bytes of one input and the bytes of
// one output. An icon file is taken only when the editor would open it: the layout's checks,
// then the editor's size limit, with the editor's wording.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "convert/formats.h"
#include "platform/palette.h"
#include "png/pngfile.h"

namespace {

// ending must be given in lower case, because only the characters of name are folded: "A.PNG"
// matches ".png", but nothing matches ".PNG". The length test comes first, since name.size() - n
// is unsigned and would wrap for a shorter name.
bool endswith(const std::string &name, const char *ending) {
    size_t n = std::strlen(ending);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != ending[i])
            return false;
    return true;
}

// Indexed by colour number, so the order is fixed: entry 6 is brown, entry 15 white.
const char *const COLOURNAMES[] = {"black",     "blue",          "green",       "cyan",
                                   "red",       "magenta",       "brown",       "light grey",
                                   "dark grey", "light blue",    "light green", "light cyan",
                                   "light red", "light magenta", "yellow",      "white"};

// Two digits a byte with single spaces between: the bytes 10 and 255 give "0A FF". A length of
// zero gives an empty string and data is not read.
std::string hexbytes(const uint8_t *data, size_t length) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < length; ++i) {
        if (i) s += ' ';
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

}  // namespace

// Built once, on the first call, and constant afterwards, so references to its rows stay good for
// the whole run. Row order matters: searches take the first match, and formatinfo falls back on
// the last row.
const std::vector<formatrow> &formattable() {
    using namespace formatproc;
    // name, extensions, batch extension, kind; signature, reader, writer; what it carries.
    static const std::vector<formatrow> rows =
    { {FORMAT_PNG, "png", ".png", "png", "PNG", ispng, readpng, writepng, pngbound, ALPHA, nullptr},
      {FORMAT_C, "c", ".c", "c", "C source", nullptr, nullptr, writecsource, nullptr, MASKINSIDE,
       writecsourceset},
      {FORMAT_H, "h", ".h", "h", "C header", nullptr, nullptr, writecheader, nullptr, MASKINSIDE,
       writecheaderset},
      {FORMAT_TXT, "txt", ".txt", "txt", "text form", nullptr, readtext, writetext, textbound, 0,
       nullptr},
      {FORMAT_BMP, "bmp", ".bmp", "bmp", "BMP", isbmp, readbmp, writebmp, bmpbound, ALPHA, nullptr},
      {FORMAT_PCX, "pcx", ".pcx", "pcx", "PCX", ispcx, readpcx, writepcx, pcxbound, 0, nullptr},
      {FORMAT_NASM, "asm", ".asm", "asm", "NASM source", nullptr, nullptr, writenasm, nullptr,
       MASKINSIDE, writenasmset},
      {FORMAT_GAS, "s", ".s", "s", "GNU as source", nullptr, nullptr, writegas, nullptr, MASKINSIDE,
       writegasset},
#if PIXOMAT_GIF
      {FORMAT_GIF, "gif", ".gif", "gif", "GIF", nullptr, nullptr, writegif, nullptr, 0,
       writegifset},
#endif
      {FORMAT_XPM, "xpm", ".xpm", "xpm", "XPM", isxpm, readxpm, writexpm, xpmbound, ALPHA, nullptr},
      {FORMAT_WINICO, "winico", "", "ico", "Windows icon", nullptr, nullptr, writewinico, nullptr,
       0, writewinicoset},
      {FORMAT_WINCUR, "wincur", ".cur", "cur", "Windows cursor", nullptr, nullptr, writewincur,
       nullptr, 0, writewincurset},
      {FORMAT_ICON, "icon", "", "ICO", "icon file", nullptr, readiconfile, writeiconfile, iconbound,
       0, nullptr},
    };
    return rows;
}

const formatrow &formatinfo(convertformat format) {
    for (const formatrow &row : formattable())
        if (row.format == format) return row;
    // A format without a row, such as FORMAT_NONE, or FORMAT_GIF when PIXOMAT_GIF is off, gets the
    // last row, so the icon file must stay there.
    return formattable().back();
}

convertformat formatbyname(const std::string &name) {
    for (const formatrow &row : formattable())
        if (name == row.name) return row.format;
    return FORMAT_NONE;
}

// Names come in table order; those with a reader give "png, txt, bmp, pcx, xpm or icon".
std::string formatnames(bool readable) {
    std::vector<const char *> names;
    for (const formatrow &row : formattable())
        if (!readable || row.read) names.push_back(row.name);
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
    return text;
}

namespace {

// Cuts the row's list at its spaces and tries each piece. An empty list never enters the loop,
// which matters because endswith would accept an empty ending for every name; the Windows icon and
// icon file rows are thus never chosen by name.
bool hasextension(const formatrow &row, const std::string &name) {
    std::string list = row.extensions;
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find(' ', at);
        if (end == std::string::npos) end = list.size();
        if (endswith(name, list.substr(at, end - at).c_str())) return true;
        // After the last piece this lands one past the end of the list, which stops the loop.
        at = end + 1;
    }
    return false;
}

}  // namespace

convertformat formatofname(const std::string &name) {
    for (const formatrow &row : formattable())
        if (hasextension(row, name)) return row.format;
    return FORMAT_ICON;
}

std::string unwrittenextension(const std::string &name) {
    // Picture formats of other programs, which an output's name must not seem to promise.
    static const char *const pictures[] = {
        ".jpg",  ".jpeg", ".jpe", ".jfif", ".webp", ".tga",  ".tif", ".tiff", ".gif", ".xpm",
        ".xbm",  ".ppm",  ".pgm", ".pbm",  ".pnm",  ".pam",  ".psd", ".xcf",  ".svg", ".avif",
        ".heic", ".heif", ".jxl", ".jp2",  ".qoi",  ".exr",  ".hdr", ".dds",  ".lbm", ".iff",
        ".ilbm", ".cur",  ".ani", ".emf",  ".wmf",  ".apng", ".mng", ".ras",  ".sgi", ".dib"};
    // A name the table already takes is not reported. So ".xpm" and ".cur", though listed above,
    // give "", and ".gif" is reported only in a build without its row.
    if (formatofname(name) != FORMAT_ICON) return "";
    for (const char *ending : pictures)
        if (endswith(name, ending)) return ending;
    return "";
}

// All signatures are tried before any name, so a PNG called x.txt is read as a PNG. The second
// pass looks only at readable formats without a signature; a file called x.png that lacks the PNG
// signature therefore ends as an icon file.
convertformat formatofinput(const std::string &name, const uint8_t *data, size_t length) {
    for (const formatrow &row : formattable())
        if (row.read && row.recognise && row.recognise(data, length)) return row.format;
    for (const formatrow &row : formattable())
        if (row.read && !row.recognise && hasextension(row, name)) return row.format;
    return FORMAT_ICON;
}

const char *formatextension(convertformat format) {
    return formatinfo(format).batch;
}

// On false, reason says why and icon must not be used: the size test comes after the reader has
// run, so icon may already hold a picture.
bool readicon(convertformat format, const uint8_t *data, size_t length,
              const convertoptions &options, iconpicture &icon, std::string &note,
              std::string &reason) {
    note.clear();
    const formatrow &row = formatinfo(format);
    if (!row.read) {
        reason = std::string("the ") + row.kind + " format is written only, not read";
        return false;
    }
    if (!row.read(data, length, options, icon, note, reason)) return false;
    // A tail brought in from a PNG chunk or a text must leave a file the editor opens.
    size_t filelength = iconpixelend(icon.width, icon.height) + icon.tail.size();
    // A length equal to the limit is refused too.
    if (filelength >= ICON_FILE_LIMIT) {
        reason = "its icon file would hold " + std::to_string(filelength) +
                 " bytes, 65536 or more (the trailer and extra bytes are too long)";
        return false;
    }
    return true;
}

bool writeicon(convertformat format, const iconpicture &icon, const convertoptions &options,
               const std::string &name, bool header, std::vector<uint8_t> &out,
               std::string &reason) {
    // A header has its own row and writer, so asking for one only changes the row looked up;
    // header has no effect on other formats.
    if (format == FORMAT_C && header) format = FORMAT_H;
    // Every row has a writer, unlike the readers, so no null test is needed here.
    return formatinfo(format).write(icon, options, name, out, reason);
}

// Builds text line by line as it learns more. A refusal returns false but leaves in text the lines
// so far and the reason, so text is fit to print either way.
bool describefile(const std::string &name, const uint8_t *data, size_t length,
                  const convertoptions &options, std::string &text) {
    convertformat format =
        options.from != FORMAT_NONE ? options.from : formatofinput(name, data, length);
    text = name + ": " + formatinfo(format).kind + ", " + std::to_string(length) +
           (length == 1 ? " byte\n" : " bytes\n");
    iconpicture icon;
    std::string note, reason, images;
    // A Windows icon reads as the tiny icon its first bytes give; its images are listed first.
    if (format == FORMAT_ICON && !windirectorylines(data, length, images, reason)) {
        text += "  valid icon: no, " + reason + "\n";
        return false;
    }
    text += images;
    if (!readicon(format, data, length, options, icon, note, reason)) {
        text += "  valid icon: no, " + reason + "\n";
        return false;
    }
    text += "  size: " + std::to_string(icon.width) + " x " + std::to_string(icon.height) + "\n";
    long counts[EGA_COLOURS] = {};
    // The mask keeps the index within 0 to 15 whatever the pixel byte holds.
    for (uint8_t p : icon.pixels) ++counts[p & 15];
    text += "  colours:";
    // Colours that do not occur are skipped, so the separator changes after the first one printed,
    // not after colour 0: "colours: 60 x 0 black, 4 x 15 white".
    const char *separator = " ";
    for (int c = 0; c < EGA_COLOURS; ++c) {
        if (!counts[c]) continue;
        text += separator + std::to_string(counts[c]) + " x " + std::to_string(c) + " " +
                COLOURNAMES[c];
        separator = ", ";
    }
    text += "\n";
    // The tail is the trailer first, then the extra bytes. With a two-byte trailer, a tail of 5
    // bytes splits into 2 and 3, and a tail of 1 is a partial trailer with no extra bytes.
    size_t trailer = std::min(icon.tail.size(), ICON_TRAILER);
    text +=
        "  trailer: " + (trailer == 0 ? std::string("none") : hexbytes(icon.tail.data(), trailer)) +
        (trailer == 1 ? " (one of its two bytes)" : "") + "\n";
    size_t extra = icon.tail.size() - trailer;
    // The count is the full one, but at most 32 bytes are shown: 40 extra bytes print as "40: ",
    // 32 hex pairs and " ...".
    text += "  extra bytes: " +
            (extra == 0 ? std::string("none")
                        : std::to_string(extra) + ": " +
                              hexbytes(icon.tail.data() + trailer, std::min<size_t>(extra, 32)) +
                              (extra > 32 ? " ..." : "")) +
            "\n";
    text += "  valid icon: yes";

    // For other formats the first line gave the size of the input, so the icon is encoded here
    // just to tell its size as an icon file.
    if (format != FORMAT_ICON)
        text += ", as an icon file " + std::to_string(encodeicon(icon).size()) + " bytes";
    if (!note.empty()) text += ", " + note;
    text += "\n";
    return true;
}
