// The X11 colour names (x11colours.cpp, made by scripts/x11colours.sh), for the XPM reader.
#pragma once

#include <cstddef>
#include <cstdint>

struct x11colour {
    const char *name;  // lower case, no spaces, "gray" for "grey"
    uint32_t rgb;      // 0xRRGGBB
};

// Sorted by name in byte order.
extern const x11colour X11COLOURS[];
extern const size_t X11COLOUR_COUNT;
