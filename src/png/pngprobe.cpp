// What the start of a PNG says without decoding it: the signature, the size in its header, a
// bound on its bytes, the frames of an animation. Both builds' decoders (libpng's and the
// browser's own inflate) read it alike, so it is written once for both.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "png/pngfile.h"

namespace {

uint32_t bigendian(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

bool ispng(const uint8_t *data, size_t length) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return length >= 8 && std::memcmp(data, signature, 8) == 0;
}

bool pngheader(const uint8_t *data, size_t length, long &width, long &height) {
    if (!ispng(data, length) || length < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    width = static_cast<long>(bigendian(data + 16));
    height = static_cast<long>(bigendian(data + 20));
    return true;
}

size_t pngsizebound(const uint8_t *data, size_t length, size_t extra) {
    long w = 0, h = 0;
    if (!pngheader(data, length, w, h)) return 0;
    // Seven interlace passes add at most seven filter bytes a row and seven partial rows.
    double raw = (static_cast<double>(h) + 7) * (8.0 * static_cast<double>(w) + 8);
    // Stored deflate blocks: 5 bytes each 65535, the zlib framing, an IDAT chunk's framing for
    // every 8 KiB (the smallest size writers use).
    double bound = raw + raw / 65535 * 5 + raw / 8192 * 12 + 1024 + static_cast<double>(extra);
    return bound >= static_cast<double>(SIZE_MAX) ? SIZE_MAX : static_cast<size_t>(bound);
}

long pngotherframes(const uint8_t *data, size_t length) {
    if (!ispng(data, length)) return 0;
    long frames = 0;
    bool defaultframe = false;  // a frame control chunk before the image data: it is frame 1
    for (size_t at = 8; at + 12 <= length;) {
        size_t size = bigendian(data + at);
        const uint8_t *type = data + at + 4;
        if (size > length - at - 12 || std::memcmp(type, "IDAT", 4) == 0) break;
        if (std::memcmp(type, "acTL", 4) == 0 && size >= 8)
            frames = static_cast<long>(bigendian(type + 4));
        if (std::memcmp(type, "fcTL", 4) == 0) defaultframe = true;
        at += 12 + size;
    }
    return std::max(0L, frames - (defaultframe ? 1 : 0));
}
