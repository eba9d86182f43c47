// Colour numbers to the pixels of a host's picture.
#pragma once

#include <cstdint>

#include "platform/palette.h"

// The 16 colours as 32-bit pixels with red, green and blue bytes at the given bit positions
// and the alpha bits (0 where the picture has none) set.
void palettepixels(uint32_t pixels[EGA_COLOURS], int redshift, int greenshift, int blueshift,
                   uint32_t alpha);
