/*
 * Turns the bytes of an icon file into colour numbers and back. Decoding asks iconfault first, and
 * the sizes and offsets it uses afterwards rest on that check; encoding takes the iconpicture as
 * it stands, so its pixels must fill width x height. Both directions carry the tail and the bits
 * past the width, so bytes that belong to no pixel survive a read and a write.
 */
#include "image/iconfile.h"

#include <algorithm>

// The sum is narrowed to 16 bits, so a word of 32767 gives -32768 and 65535 gives 0; iconfault
// refuses both.
int16_t iconwidth(const uint8_t *data) {
    return static_cast<int16_t>((data[0] | (data[1] << 8)) + 1);
}

int16_t iconheight(const uint8_t *data) {
    return static_cast<int16_t>((data[2] | (data[3] << 8)) + 1);
}

const char *iconfault(const uint8_t *data, size_t length) {
    if (length >= ICON_FILE_LIMIT) return "it holds 65536 bytes or more";
    if (length < ICON_HEADER) return "it is too short to hold a header";
    int16_t w = iconwidth(data), h = iconheight(data);
    if (w < 1 || h < 1) return "its header gives a width or height below 1";
    // A 32 x 32 icon needs 4 + 4 * 4 * 32 = 516 bytes.
    if (length < iconpixelend(w, h)) return "it is shorter than the image its header describes";
    return nullptr;
}

void writeiconheader(uint8_t *out, long w, long h) {
    out[0] = static_cast<uint8_t>((w - 1) & 0xFF);
    out[1] = static_cast<uint8_t>(((w - 1) >> 8) & 0xFF);
    out[2] = static_cast<uint8_t>((h - 1) & 0xFF);
    out[3] = static_cast<uint8_t>(((h - 1) >> 8) & 0xFF);
}

std::vector<uint8_t> encodeicon(const iconpicture &icon) {
    size_t rowbytes = 4 * planebytes(icon.width), end = iconpixelend(icon.width, icon.height);
    std::vector<uint8_t> data(end + icon.tail.size());
    writeiconheader(data.data(), icon.width, icon.height);
    for (int y = 0; y < icon.height; ++y)
        packplanerows(&icon.pixels[static_cast<size_t>(y) * icon.width], icon.width,
                      &data[ICON_HEADER + rowbytes * y]);
    std::copy(icon.tail.begin(), icon.tail.end(), data.begin() + static_cast<long>(end));
    uint8_t mask = paddingmask(icon.width);
    // At width 12 a plane row has 2 bytes and the mask is 0x0F, so padding[1] goes into byte 4 + 2
    // * 2 - 1 = 7. A list without 4 entries a row is left out.
    if (mask && icon.padding.size() == 4 * static_cast<size_t>(icon.height))
        for (size_t r = 0; r < icon.padding.size(); ++r)
            data[ICON_HEADER + planebytes(icon.width) * (r + 1) - 1] |= icon.padding[r] & mask;
    return data;
}

bool decodeicon(const uint8_t *data, size_t length, iconpicture &icon, std::string &reason) {
    if (const char *fault = iconfault(data, length)) {
        reason = fault;
        return false;
    }
    icon.width = iconwidth(data);
    icon.height = iconheight(data);
    size_t rowbytes = 4 * planebytes(icon.width), end = iconpixelend(icon.width, icon.height);
    icon.pixels.resize(static_cast<size_t>(icon.width) * icon.height);
    for (int y = 0; y < icon.height; ++y)
        unpackplanerows(data + ICON_HEADER + rowbytes * y, icon.width,
                        &icon.pixels[static_cast<size_t>(y) * icon.width]);
    icon.tail.assign(data + end, data + length);
    icon.padding.clear();
    uint8_t mask = paddingmask(icon.width), any = 0;
    std::vector<uint8_t> padding(4 * static_cast<size_t>(icon.height));
    for (size_t r = 0; mask && r < padding.size(); ++r)
        any |= padding[r] = data[ICON_HEADER + planebytes(icon.width) * (r + 1) - 1] & mask;
    // Kept only when a bit is set, since an empty list stands for all clear.
    if (any) icon.padding = std::move(padding);
    return true;
}

std::string iconmaxsize() {
    return std::to_string(ICON_MAX_WIDTH) + " x " + std::to_string(ICON_MAX_HEIGHT);
}

std::string sizetoolarge() {
    return "Size too large. Width <= " + std::to_string(ICON_MAX_WIDTH) +
           ", Height <= " + std::to_string(ICON_MAX_HEIGHT) + ".";
}
