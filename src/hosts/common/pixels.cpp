/*
 * Fills a caller's table, indexed by colour number, with ready-packed pixels.
 */
#include "hosts/common/pixels.h"

void palettepixels(uint32_t pixels[EGA_COLOURS], int redshift, int greenshift, int blueshift,
                   uint32_t alpha) {
    // The casts come before the shifts so a channel at shift 24 fills bit 31 without signed
    // overflow.
    for (int i = 0; i < EGA_COLOURS; ++i)
        pixels[i] = alpha | uint32_t(egared(i)) << redshift | uint32_t(egagreen(i)) << greenshift |
                    uint32_t(egablue(i)) << blueshift;
}
