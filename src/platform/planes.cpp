#include "platform/planes.h"

#include <cstring>

void packplanerows(const uint8_t *colours, int w, uint8_t *out) {
    size_t bytes = planebytes(w);
    std::memset(out, 0, 4 * bytes);
    for (int col = 0; col < w; ++col) {
        uint8_t bit = static_cast<uint8_t>(0x80 >> (col & 7));
        size_t at = static_cast<size_t>(col >> 3);
        for (int plane = 3; plane >= 0; --plane)
            if (colours[col] & (1 << plane)) out[(3 - plane) * bytes + at] |= bit;
    }
}

void unpackplanerows(const uint8_t *in, int w, uint8_t *colours) {
    size_t bytes = planebytes(w);
    for (int col = 0; col < w; ++col) {
        uint8_t bit = static_cast<uint8_t>(0x80 >> (col & 7));
        size_t at = static_cast<size_t>(col >> 3);
        uint8_t colour = 0;
        for (int plane = 3; plane >= 0; --plane)
            if (in[(3 - plane) * bytes + at] & bit) colour |= static_cast<uint8_t>(1 << plane);
        colours[col] = colour;
    }
}
