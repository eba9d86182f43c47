// The plane-row codec, eight pixels at a time. A group of eight colour numbers is read as one
// 64-bit number with pixel i in byte i; the bit of one plane is gathered from the eight bytes
// into one plane byte by a single multiplication, and spread back out through a table of the
// 256 plane bytes. Both work on byte positions, so they give the same bytes on any host.
#include "platform/planes.h"

#include <array>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr uint64_t LOWBITS = 0x0101010101010101;
// Byte j of the multiplier is 2^j: the low bit of byte i lands in bit 63 - i of the product
// with no other term reaching the top byte, so pixel 0 becomes bit 7 of the plane byte.
constexpr uint64_t GATHER = 0x8040201008040201;

uint64_t loadgroup(const uint8_t *p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

uint8_t planebyte(uint64_t group, int plane) {
    return static_cast<uint8_t>((((group >> plane) & LOWBITS) * GATHER) >> 56);
}

// Entry v holds, in memory order, the bits of plane byte v from bit 7 down, each as 0 or 1.
const std::array<uint64_t, 256> spread = [] {
    std::array<uint64_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>((v >> (7 - i)) & 1);
        std::memcpy(&table[v], bytes, 8);
    }
    return table;
}();

// The colours of the eight pixels of byte at of the four plane rows, in memory order. Each
// byte stays below 16, so the shifts never carry into a neighbour.
uint64_t unpackgroup(const uint8_t *in, size_t bytes, size_t at) {
    return (spread[in[at]] << 3) | (spread[in[bytes + at]] << 2) |
           (spread[in[2 * bytes + at]] << 1) | spread[in[3 * bytes + at]];
}

// The four plane bytes of one group, one into each plane row.
void packgroup(uint64_t group, uint8_t *plane3, uint8_t *plane2, uint8_t *plane1, uint8_t *plane0) {
    *plane3 = planebyte(group, 3);
    *plane2 = planebyte(group, 2);
    *plane1 = planebyte(group, 1);
    *plane0 = planebyte(group, 0);
}

#ifdef __SSE2__
// Sixteen pixels, two plane bytes per plane, where the processor has SSE2. The bytes of each
// half are reversed first, so that the top bit of byte k is the bit of pixel 7 - k once the
// plane's bit has been shifted up to it; one mask of the top bits then gives both plane bytes.
size_t packsixteens(const uint8_t *colours, size_t whole, uint8_t *plane3, uint8_t *plane2,
                    uint8_t *plane1, uint8_t *plane0) {
    size_t at = 0;
    for (; at + 2 <= whole; at += 2) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(colours + 8 * at));
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B);
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        // SSE2 processors are little-endian: the mask's low byte, pixels 0..7, goes first.
        auto store = [at](uint8_t *plane, int mask) {
            uint16_t bytes = static_cast<uint16_t>(mask);
            std::memcpy(plane + at, &bytes, 2);
        };
        store(plane3, _mm_movemask_epi8(_mm_slli_epi16(v, 4)));
        store(plane2, _mm_movemask_epi8(_mm_slli_epi16(v, 5)));
        store(plane1, _mm_movemask_epi8(_mm_slli_epi16(v, 6)));
        store(plane0, _mm_movemask_epi8(_mm_slli_epi16(v, 7)));
    }
    return at;
}
#endif

}  // namespace

void packplanerows(const uint8_t *colours, int w, uint8_t *out) {
    size_t bytes = planebytes(w), whole = static_cast<size_t>(w) / 8;
    uint8_t *plane3 = out, *plane2 = out + bytes, *plane1 = out + 2 * bytes,
            *plane0 = out + 3 * bytes;
    size_t at = 0;
#ifdef __SSE2__
    at = packsixteens(colours, whole, plane3, plane2, plane1, plane0);
#endif
    for (; at < whole; ++at)
        packgroup(loadgroup(colours + 8 * at), plane3 + at, plane2 + at, plane1 + at, plane0 + at);
    if (whole == bytes) return;
    // The last byte's unused pixels count as colour 0, so its low bits come out 0.
    uint8_t last[8] = {};
    std::memcpy(last, colours + 8 * whole, static_cast<size_t>(w) % 8);
    packgroup(loadgroup(last), plane3 + whole, plane2 + whole, plane1 + whole, plane0 + whole);
}

void unpackplanerows(const uint8_t *in, int w, uint8_t *colours) {
    size_t bytes = planebytes(w), whole = static_cast<size_t>(w) / 8;
    for (size_t at = 0; at < whole; ++at) {
        uint64_t group = unpackgroup(in, bytes, at);
        std::memcpy(colours + 8 * at, &group, 8);
    }
    if (whole == bytes) return;
    uint64_t group = unpackgroup(in, bytes, whole);
    std::memcpy(colours + 8 * whole, &group, static_cast<size_t>(w) % 8);
}
