// Pictures of other formats in true colour, mapped to the 16 EGA colours: a colour that is one
// of them exactly becomes its number; another one is refused with its place, or with --nearest
// becomes the closest by the sum of squared differences (the lower number on a tie).
#include "convert/colourmap.h"

#include "platform/palette.h"

int egaexact(uint32_t rgb) {
    for (int c = 0; c < EGA_COLOURS; ++c)
        if (egapalette[c] == (rgb & 0xFFFFFF)) return c;
    return -1;
}

int eganearest(uint32_t rgb) {
    int best = 0;
    long bestdistance = -1;
    for (int c = 0; c < EGA_COLOURS; ++c) {
        long dr = static_cast<long>((rgb >> 16) & 0xFF) - egared(c);
        long dg = static_cast<long>((rgb >> 8) & 0xFF) - egagreen(c);
        long db = static_cast<long>(rgb & 0xFF) - egablue(c);
        long d = dr * dr + dg * dg + db * db;
        if (bestdistance < 0 || d < bestdistance) best = c, bestdistance = d;
    }
    return best;
}

bool colourmapper::map(uint32_t rgb, int x, int y, uint8_t &colour, std::string &reason) {
    if (rgb == lastrgb) {
        colour = lastcolour;
        changed += lastchanged;
        return true;
    }
    int c = egaexact(rgb);
    lastchanged = c < 0;
    if (c < 0) {
        if (!nearest) {
            static const char digits[] = "0123456789ABCDEF";
            std::string hex = "#";
            for (int shift = 20; shift >= 0; shift -= 4) hex += digits[(rgb >> shift) & 15];
            reason = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + hex +
                     ", not one of the 16 EGA colours" + (hint ? NEARESTHINT : "");
            return false;
        }
        c = eganearest(rgb);
        ++changed;
    }
    colour = lastcolour = static_cast<uint8_t>(c);
    lastrgb = rgb;
    return true;
}

bool colourmapper::mapentry(unsigned index, uint32_t rgb, int x, int y, uint8_t &colour,
                            std::string &reason) {
    if (entries[index & 255] >= 0) {
        colour = static_cast<uint8_t>(entries[index & 255]);
        changed += entrychanged[index & 255];
        return true;
    }
    long before = changed;
    if (!map(rgb, x, y, colour, reason)) return false;
    entries[index & 255] = colour;
    entrychanged[index & 255] = changed != before;
    return true;
}

std::string changednote(long changed) {
    if (!changed) return "";
    return std::to_string(changed) + (changed == 1 ? " pixel" : " pixels") +
           " changed to the nearest EGA colour";
}
