// The 16 EGA colours as palette files for other drawing programs, so that artists draw
// elsewhere in exactly these colours: GIMP (.gpl), JASC (.pal), Adobe colour tables (.act) and
// plain hex lists (.hex), by the file's extension.
#include "convert/palettes.h"

#include <cctype>
#include <cstdio>

#include "platform/palette.h"

namespace {

const char *const NAMES[] = {"black",     "blue",          "green",       "cyan",
                             "red",       "magenta",       "brown",       "light grey",
                             "dark grey", "light blue",    "light green", "light cyan",
                             "light red", "light magenta", "yellow",      "white"};

std::string lowerextension(const std::string &name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return "";
    std::string e = name.substr(dot);
    for (char &c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

void append(std::vector<uint8_t> &out, const std::string &text) {
    out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

bool palettefile(const std::string &name, std::vector<uint8_t> &out, std::string &reason) {
    std::string e = lowerextension(name);
    out.clear();
    if (e == ".gpl") {
        append(out, "GIMP Palette\nName: EGA 16 colours\nColumns: 8\n#\n");
        for (int c = 0; c < EGA_COLOURS; ++c) {
            char line[64];
            std::snprintf(line, sizeof line, "%3d %3d %3d\t%s\n", egared(c), egagreen(c),
                          egablue(c), NAMES[c]);
            append(out, line);
        }
    } else if (e == ".pal") {
        append(out, "JASC-PAL\r\n0100\r\n16\r\n");
        for (int c = 0; c < EGA_COLOURS; ++c)
            append(out, std::to_string(egared(c)) + " " + std::to_string(egagreen(c)) + " " +
                            std::to_string(egablue(c)) + "\r\n");
    } else if (e == ".act") {
        // 256 entries of red, green, blue, then the number of colours used and no transparent
        // one, both big-endian words.
        out.assign(772, 0);
        for (int c = 0; c < EGA_COLOURS; ++c)
            out[3 * c] = egared(c), out[3 * c + 1] = egagreen(c), out[3 * c + 2] = egablue(c);
        out[768] = 0, out[769] = EGA_COLOURS, out[770] = 0xFF, out[771] = 0xFF;
    } else if (e == ".hex") {
        static const char digits[] = "0123456789abcdef";
        for (int c = 0; c < EGA_COLOURS; ++c) {
            std::string line;
            for (int shift = 20; shift >= 0; shift -= 4)
                line += digits[(egapalette[c] >> shift) & 15];
            append(out, line + "\n");
        }
    } else {
        reason = "a palette is .gpl (GIMP), .pal (JASC), .act (Adobe) or .hex, not " +
                 (e.empty() ? std::string("a name without an extension") : e);
        return false;
    }
    return true;
}
