// The choice of formats and the conversions between the bytes of one input and the bytes of
// one output. An icon file is taken only when the editor would open it: the layout's checks,
// then the editor's size limit, with the editor's wording.
#include "convert/convert.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/palette.h"
#include "png/pngfile.h"

namespace {

bool endswith(const std::string &name, const char *ending) {
    size_t n = std::strlen(ending);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != ending[i])
            return false;
    return true;
}

const char *const COLOURNAMES[] = {"black",     "blue",          "green",       "cyan",
                                   "red",       "magenta",       "brown",       "light grey",
                                   "dark grey", "light blue",    "light green", "light cyan",
                                   "light red", "light magenta", "yellow",      "white"};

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

const char *formatname(convertformat format) {
    switch (format) {
        case FORMAT_PNG:
            return "PNG";
        case FORMAT_TXT:
            return "text form";
        default:
            return "icon file";
    }
}

}  // namespace

convertformat formatofname(const std::string &name) {
    if (endswith(name, ".png")) return FORMAT_PNG;
    if (endswith(name, ".c") || endswith(name, ".h")) return FORMAT_C;
    if (endswith(name, ".txt")) return FORMAT_TXT;
    return FORMAT_ICON;
}

convertformat formatofinput(const std::string &name, const uint8_t *data, size_t length) {
    if (ispng(data, length)) return FORMAT_PNG;
    if (endswith(name, ".txt")) return FORMAT_TXT;
    return FORMAT_ICON;
}

const char *formatextension(convertformat format) {
    switch (format) {
        case FORMAT_PNG:
            return "png";
        case FORMAT_C:
            return "c";
        case FORMAT_TXT:
            return "txt";
        default:
            return "ICO";
    }
}

std::string sizefault(int width, int height) {
    if (width <= ICON_MAX_WIDTH && height <= ICON_MAX_HEIGHT) return "";
    return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
           ": Size too large. Width <= 192, Height <= 174.";
}

namespace {

bool readpicture(convertformat format, const uint8_t *data, size_t length,
                 const convertoptions &options, iconpicture &icon, std::string &note,
                 std::string &reason) {
    if (format == FORMAT_PNG) {
        long changed = 0;
        if (!pngtoicon(data, length, options.nearest, options.background, icon, changed, reason))
            return false;
        if (changed)
            note = std::to_string(changed) + (changed == 1 ? " pixel" : " pixels") +
                   " changed to the nearest EGA colour";
        if (long others = pngotherframes(data, length))
            note += (note.empty() ? "" : "; ") +
                    std::string("an animated PNG: its default image converted, its other ") +
                    std::to_string(others) + (others == 1 ? " frame" : " frames") + " left out";
        return true;
    }
    if (format == FORMAT_TXT) return texttoicon(data, length, icon, reason);
    if (!decodeicon(data, length, icon, reason)) {
        reason = "not a PNG, and not a valid icon file: " + reason;
        return false;
    }
    reason = sizefault(icon.width, icon.height);
    return reason.empty();
}

}  // namespace

bool readicon(convertformat format, const uint8_t *data, size_t length,
              const convertoptions &options, iconpicture &icon, std::string &note,
              std::string &reason) {
    note.clear();
    if (!readpicture(format, data, length, options, icon, note, reason)) return false;
    // A tail brought in from a PNG chunk or a text must leave a file the editor opens.
    size_t filelength = iconpixelend(icon.width, icon.height) + icon.tail.size();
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
    switch (format) {
        case FORMAT_PNG:
            return icontopng(icon, options.scale, options.aspect, out, reason);
        case FORMAT_C:
            out = icontoc(icon, name, header);
            return true;
        case FORMAT_TXT:
            out = icontotext(icon);
            return true;
        default:
            out = encodeicon(icon);
            return true;
    }
}

bool describefile(const std::string &name, const uint8_t *data, size_t length,
                  const convertoptions &options, std::string &text) {
    convertformat format =
        options.from != FORMAT_NONE ? options.from : formatofinput(name, data, length);
    text = name + ": " + formatname(format) + ", " + std::to_string(length) +
           (length == 1 ? " byte\n" : " bytes\n");
    iconpicture icon;
    std::string note, reason;
    if (!readicon(format, data, length, options, icon, note, reason)) {
        text += "  valid icon: no, " + reason + "\n";
        return false;
    }
    text += "  size: " + std::to_string(icon.width) + " x " + std::to_string(icon.height) + "\n";
    long counts[EGA_COLOURS] = {};
    for (uint8_t p : icon.pixels) ++counts[p & 15];
    text += "  colours:";
    const char *separator = " ";
    for (int c = 0; c < EGA_COLOURS; ++c) {
        if (!counts[c]) continue;
        text += separator + std::to_string(counts[c]) + " x " + std::to_string(c) + " " +
                COLOURNAMES[c];
        separator = ", ";
    }
    text += "\n";
    size_t trailer = std::min(icon.tail.size(), ICON_TRAILER);
    text +=
        "  trailer: " + (trailer == 0 ? std::string("none") : hexbytes(icon.tail.data(), trailer)) +
        (trailer == 1 ? " (one of its two bytes)" : "") + "\n";
    size_t extra = icon.tail.size() - trailer;
    text += "  extra bytes: " +
            (extra == 0 ? std::string("none")
                        : std::to_string(extra) + ": " +
                              hexbytes(icon.tail.data() + trailer, std::min<size_t>(extra, 32)) +
                              (extra > 32 ? " ..." : "")) +
            "\n";
    text += "  valid icon: yes";
    if (format != FORMAT_ICON)
        text += ", as an icon file " + std::to_string(encodeicon(icon).size()) + " bytes";
    if (!note.empty()) text += ", " + note;
    text += "\n";
    return true;
}
