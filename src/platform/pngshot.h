// Indexed PNG pictures of the framebuffer: 640 x 350, pixel value = colour number, palette =
// the default EGA colours.
#pragma once

#include <cstdint>
#include <string>

// The default EGA palette as 0xRRGGBB.
extern const uint32_t egapalette[16];

bool writeshot(const char *path, std::string &reason);
