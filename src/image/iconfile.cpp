#include "image/iconfile.h"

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
    if (length < iconpixelend(w, h)) return "it is shorter than the image its header describes";
    return nullptr;
}
