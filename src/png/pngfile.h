// PNG pictures in memory, through libpng: indexed pictures of any size written at 1, 2, 4 or 8
// bits a pixel, and any picture that libpng reads decoded either as stored (palette indices or
// grey levels, one byte a pixel) or as 8-bit RGBA. Private ancillary chunks go along both ways.
// File access is the caller's: everything here works on byte buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct pngchunk {
    char name[5] = {};  // four letters and a terminating zero
    std::vector<uint8_t> data;
};

// Encodes width x height palette indices, one byte a pixel, rows stride bytes apart, with a
// palette of colours entries (0xRRGGBB). bitdepth is 1, 2, 4 or 8 and must hold every index.
// The chunks are written before the image data.
bool encodeindexedpng(int width, int height, const uint8_t *pixels, size_t stride,
                      const uint32_t *palette, int colours, int bitdepth,
                      const std::vector<pngchunk> &chunks, std::vector<uint8_t> &out,
                      std::string &reason);

enum pngdecodemode {
    PNG_AS_STORED,  // palette indices, or grey levels at their own depth (1-bit: 0 and 1)
    PNG_AS_RGBA,    // four bytes a pixel, whatever the stored colour type and depth (16-bit
                    // samples rounded to the nearest 8-bit value)
};

struct pngimage {
    int width = 0, height = 0;
    int colourtype = 0, bitdepth = 0;  // as stored in the file (PNG_COLOR_TYPE_..., 1..16)
    bool interlaced = false;
    std::vector<uint8_t> pixels;    // one byte a pixel (PNG_AS_STORED) or four (PNG_AS_RGBA)
    std::vector<uint32_t> palette;  // 0xRRGGBB, for palette pictures
    // A palette picture's opacity of each entry, from its transparency chunk: the entries past
    // it are opaque.
    std::vector<uint8_t> transparency;
    std::vector<pngchunk> chunks;  // the private chunks named when decoding, as found
};

// True when the data begins with the PNG signature.
bool ispng(const uint8_t *data, size_t length);
// The size the picture's header gives, read without decoding; false when the data does not
// begin with a PNG signature and a header.
bool pngheader(const uint8_t *data, size_t length, long &width, long &height);

// The most bytes a PNG with this start (signature and header) can hold when none of its
// pixels is more than 8 bytes and its other chunks hold no more than extra bytes in all: its
// image data stored uncompressed, with every row's filter byte, interlaced or not, and the
// framing of all chunks. 0 when the data does not begin with a PNG header.
size_t pngsizebound(const uint8_t *data, size_t length, size_t extra);

// The frames of an animated PNG besides its default image (the one a decode gives), by its
// animation control chunk; 0 for a still picture.
long pngotherframes(const uint8_t *data, size_t length);

// What a decode holds of a file's ancillary chunks is bounded whatever the file: no chunk kept
// or unpacked is larger than CHUNK_BYTES_MOST, and a cache of CHUNK_CACHE_MOST places counts
// the private chunks kept and the text and suggested-palette chunks, of which the last two
// places are never filled (libpng's chunk cache, which the page's reader follows).
constexpr size_t CHUNK_BYTES_MOST = 1 << 20;
constexpr int CHUNK_CACHE_MOST = 64;

// Decodes a whole PNG. Pictures of more than maxpixels pixels are refused before their data is
// read. keep names the private chunks to return (four letters each). On failure returns false
// with libpng's reason.
bool decodepng(const uint8_t *data, size_t length, pngdecodemode mode, pngimage &out,
               std::string &reason, size_t maxpixels = 1u << 26,
               const std::vector<std::string> &keep = {});
