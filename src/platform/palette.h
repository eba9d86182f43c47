// The 16 colours of the default EGA palette, the colours that colour numbers 0..15 stand for
// on screen, in shots, in converted pictures and in every host.
#pragma once

#include <cstdint>

constexpr int EGA_COLOURS = 16;

// The colours as 0xRRGGBB.
constexpr uint32_t egapalette[EGA_COLOURS] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

constexpr uint8_t egared(int colour) {
    return static_cast<uint8_t>(egapalette[colour] >> 16);
}
constexpr uint8_t egagreen(int colour) {
    return static_cast<uint8_t>(egapalette[colour] >> 8);
}
constexpr uint8_t egablue(int colour) {
    return static_cast<uint8_t>(egapalette[colour]);
}
