// Eight pixels at a time: a plane byte holds one bit of eight neighbouring pixels, so a table
// spreads a byte's bits over eight pixel bytes on the way in, and a multiplication gathers one
// bit of eight pixel bytes into a byte on the way out.
#include "platform/planes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

// spread[b], as eight bytes in memory: byte j is bit 7 - j of b.
const std::array<uint64_t, 256> spread = [] {
    std::array<uint64_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        uint8_t bytes[8];
        for (int j = 0; j < 8; ++j) bytes[j] = static_cast<uint8_t>((b >> (7 - j)) & 1);
        std::memcpy(&t[b], bytes, 8);
    }
    return t;
}();

// The byte whose bit 7 - j is bit plane of pixel byte j, eight pixel bytes in v.
inline uint8_t gather(uint64_t v, int plane) {
    uint64_t bits = (v >> plane) & 0x0101010101010101ull;
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<uint8_t>((bits * 0x8040201008040201ull) >> 56);
    } else {
        return static_cast<uint8_t>((bits * 0x0102040810204080ull) >> 56);
    }
}

}  // namespace

void packplanerows(const uint8_t *colours, int w, uint8_t *out) {
    size_t bytes = planebytes(w);
    for (size_t at = 0; at < bytes; ++at) {
        uint8_t group[8] = {};
        size_t n = std::min<size_t>(8, static_cast<size_t>(w) - 8 * at);
        std::memcpy(group, colours + 8 * at, n);
        uint64_t v;
        std::memcpy(&v, group, 8);
        for (int plane = 3; plane >= 0; --plane) out[(3 - plane) * bytes + at] = gather(v, plane);
    }
}

void unpackplanerows(const uint8_t *in, int w, uint8_t *colours) {
    size_t bytes = planebytes(w);
    for (size_t at = 0; at < bytes; ++at) {
        uint64_t v = spread[in[at]] << 3 | spread[in[bytes + at]] << 2 |
                     spread[in[2 * bytes + at]] << 1 | spread[in[3 * bytes + at]];
        uint8_t group[8];
        std::memcpy(group, &v, 8);
        std::memcpy(colours + 8 * at, group, std::min<size_t>(8, static_cast<size_t>(w) - 8 * at));
    }
}
