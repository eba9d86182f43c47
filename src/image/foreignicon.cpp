// The directory of a Windows icon or cursor file: a reserved zero word, the type (1 icon,
// 2 cursor) and the number of images, then 16 bytes for each image ending in its length and
// its offset, both 32-bit little-endian. Only a directory whose every image lies after it and
// within the file counts, so an icon whose first words happen to be 0, 1 is not taken for one.
#include "image/foreignicon.h"

namespace {

uint32_t word(const uint8_t *p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}

uint32_t dword(const uint8_t *p) {
    return word(p) | word(p + 2) << 16;
}

}  // namespace

std::string foreigniconwarning(const uint8_t *data, size_t length) {
    if (length < 6 || word(data) != 0) return "";
    uint32_t type = word(data + 2), count = word(data + 4);
    if ((type != 1 && type != 2) || count == 0) return "";
    size_t directory = 6 + 16 * static_cast<size_t>(count);
    if (directory > length) return "";
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *entry = data + 6 + 16 * static_cast<size_t>(i);
        uint64_t size = dword(entry + 8), offset = dword(entry + 12);
        if (size == 0 || offset < directory || offset + size > length) return "";
    }
    return std::string("it begins as a Windows ") + (type == 1 ? "icon" : "cursor") +
           " file's directory of " + std::to_string(count) + (count == 1 ? " image" : " images") +
           ", not a Pixomat icon; it is read as the icon its first bytes give";
}

bool pngpicture(const uint8_t *data, size_t length, int &width, int &height) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    width = height = 0;
    if (length < 8) return false;
    for (int i = 0; i < 8; ++i)
        if (data[i] != signature[i]) return false;
    auto big = [data](size_t at) {
        return static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
               static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
    };
    if (length >= 24 && data[12] == 'I' && data[13] == 'H' && data[14] == 'D' && data[15] == 'R' &&
        big(16) <= 0x7FFFFFFF && big(20) <= 0x7FFFFFFF) {
        width = static_cast<int>(big(16));
        height = static_cast<int>(big(20));
    }
    return true;
}
