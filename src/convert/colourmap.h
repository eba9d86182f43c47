// True colours to EGA colour numbers, for the readers of pictures in other formats.
#pragma once

#include <cstdint>
#include <string>

// The EGA colour of exactly this 0xRRGGBB, or -1.
int egaexact(uint32_t rgb);
// The EGA colour nearest to 0xRRGGBB.
int eganearest(uint32_t rgb);

// Maps the pixels of one picture, counting those changed to the nearest colour.
struct colourmapper {
    bool nearest = false;
    long changed = 0;
    // The colour number of rgb at (x, y); false, with the reason, for a colour not allowed.
    bool map(uint32_t rgb, int x, int y, uint8_t &colour, std::string &reason);
};

// What a reader tells about the pixels it changed, or an empty string.
std::string changednote(long changed);
