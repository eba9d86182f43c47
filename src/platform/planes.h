// The planar row layout of the EGA image buffers that getimage fills and putimage draws, and
// that icon files hold byte for byte: a row of w pixels is four plane rows of planebytes(w)
// bytes, planes 3, 2, 1, 0, leftmost pixel in bit 7; the unused low bits of each plane row's
// last byte are 0 when written and ignored when read.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes in one plane row of an image w pixels wide.
constexpr size_t planebytes(long w) {
    return static_cast<size_t>((w + 7) / 8);
}

// Packs w colour numbers (only their low four bits count) into the four plane rows at out.
void packplanerows(const uint8_t *colours, int w, uint8_t *out);
// Unpacks the four plane rows at in into w colour numbers.
void unpackplanerows(const uint8_t *in, int w, uint8_t *colours);
