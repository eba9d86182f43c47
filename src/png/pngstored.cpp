// Indexed PNG pictures for builds that have no libpng (the browser and node builds): the same
// pictures as pngfile.cpp writes, chunk for chunk, with the image data in stored (uncompressed)
// deflate blocks: larger files, read by any PNG reader all the same.
#include <algorithm>

#include "png/pngfile.h"

namespace {

uint32_t crctable[256];

uint32_t crc32(const uint8_t *data, size_t length, uint32_t crc = 0) {
    if (!crctable[1]) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            crctable[n] = c;
        }
    }
    crc = ~crc;
    for (size_t i = 0; i < length; ++i) crc = crctable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put32(std::vector<uint8_t> &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void putchunk(std::vector<uint8_t> &out, const char *name, const std::vector<uint8_t> &data) {
    put32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), name, name + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(&out[start], out.size() - start));
}

// The zlib stream of data in stored blocks of at most 65535 bytes, with its Adler-32 sum.
std::vector<uint8_t> storedzlib(const std::vector<uint8_t> &data) {
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t at = 0;
    do {
        size_t n = std::min<size_t>(65535, data.size() - at);
        z.push_back(at + n == data.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), data.begin() + static_cast<long>(at),
                 data.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < data.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);
    return z;
}

}  // namespace

bool encodeindexedpng(int width, int height, const uint8_t *pixels, size_t stride,
                      const uint32_t *palette, int colours, int bitdepth,
                      const std::vector<pngchunk> &chunks, std::vector<uint8_t> &out,
                      std::string &reason) {
    if (width <= 0 || height <= 0 || colours < 1 || colours > 256 ||
        (bitdepth != 1 && bitdepth != 2 && bitdepth != 4 && bitdepth != 8)) {
        reason = "cannot write a picture of that size or depth";
        return false;
    }
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.assign(signature, signature + 8);
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {static_cast<uint8_t>(bitdepth), 3, 0, 0, 0});
    putchunk(out, "IHDR", header);
    std::vector<uint8_t> plte;
    for (int i = 0; i < colours; ++i)
        plte.insert(plte.end(),
                    {static_cast<uint8_t>(palette[i] >> 16), static_cast<uint8_t>(palette[i] >> 8),
                     static_cast<uint8_t>(palette[i])});
    putchunk(out, "PLTE", plte);
    for (const pngchunk &c : chunks) putchunk(out, c.name, c.data);
    // Each row: filter type 0, then the indices packed at the depth, leftmost in the high bits.
    const int perbyte = 8 / bitdepth;
    const size_t rowbytes = (static_cast<size_t>(width) + perbyte - 1) / perbyte;
    std::vector<uint8_t> raw;
    raw.reserve((rowbytes + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        size_t at = raw.size();
        raw.resize(at + rowbytes, 0);
        const uint8_t *row = pixels + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x)
            raw[at + x / perbyte] |=
                static_cast<uint8_t>(row[x] << (8 - bitdepth * (x % perbyte + 1)));
    }
    putchunk(out, "IDAT", storedzlib(raw));
    putchunk(out, "IEND", {});
    return true;
}
