// True colours to EGA colour numbers, for the readers of pictures in other formats.
#pragma once

#include <cstdint>
#include <string>

// The EGA colour of exactly this 0xRRGGBB, or -1.
int egaexact(uint32_t rgb);
// The EGA colour nearest to 0xRRGGBB by the sum of squared differences; the lower number on a
// tie.
int eganearest(uint32_t rgb);

// Maps the pixels of one picture, counting those changed to the nearest colour.
// What a refusal of a colour adds when the command line can get past it.
constexpr char NEARESTHINT[] = " (--nearest maps it to the nearest)";

struct colourmapper {
    bool nearest = false;
    bool hint = true;  // a refused colour names NEARESTHINT
    long changed = 0;
    // The last colour looked up, since pictures come in runs of one colour.
    uint32_t lastrgb = 0xFFFFFFFF;
    uint8_t lastcolour = 0;
    bool lastchanged = false;
    // The colour number of rgb at (x, y); false, with the reason, for a colour not allowed.
    bool map(uint32_t rgb, int x, int y, uint8_t &colour, std::string &reason);
    // The same for entry index of a picture's palette, each entry looked up once.
    bool mapentry(unsigned index, uint32_t rgb, int x, int y, uint8_t &colour, std::string &reason);
    int16_t entries[256];  // the colour of each palette entry looked up, or -1
    bool entrychanged[256] = {};
    colourmapper() {
        for (int16_t &e : entries) e = -1;
    }
};

// What a reader tells about the pixels it changed, or an empty string.
std::string changednote(long changed);
