// Masks for transparent sprites. A 16-colour program draws a sprite over a background with two
// images: the mask put with AND, which clears the sprite's opaque pixels and keeps the
// background where all four mask bits are set, then the picture put with OR (or XOR), whose
// see-through pixels are 0 and so leave the background alone.
#include <string>

#include "convert/convert.h"

namespace {

std::string where(int x, int y) {
    std::string text = "(";
    text += std::to_string(x) + ", " + std::to_string(y) + ")";
    return text;
}

}  // namespace

bool seethrough(convertformat from, const uint8_t *data, size_t length,
                const convertoptions &options, const iconpicture &icon, std::vector<uint8_t> &clear,
                std::string &reason) {
    size_t n = icon.pixels.size();
    clear.assign(n, 0);
    if (formatinfo(from).carries & ALPHA) {
        // A fully transparent pixel of a picture with alpha takes the background colour: read
        // with another background, exactly those pixels change.
        convertoptions other = options;
        other.background = options.background ^ 15;
        iconpicture second;
        std::string note;
        if (!readicon(from, data, length, other, second, note, reason)) return false;
        for (size_t i = 0; i < n; ++i) clear[i] = second.pixels[i] != icon.pixels[i];
    }
    if (options.transparent >= 0)
        for (size_t i = 0; i < n; ++i) clear[i] |= icon.pixels[i] == options.transparent;
    if (options.maskin) {
        const iconpicture &mask = *options.maskin;
        if (mask.width != icon.width || mask.height != icon.height) {
            reason = "the mask is " + std::to_string(mask.width) + " x " +
                     std::to_string(mask.height) + ", the picture " + std::to_string(icon.width) +
                     " x " + std::to_string(icon.height);
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            uint8_t m = mask.pixels[i];
            if (m != 0 && m != 15) {
                int x = static_cast<int>(i % icon.width), y = static_cast<int>(i / icon.width);
                reason = "mask pixel " + where(x, y) + " is " + std::to_string(m) +
                         ", not 0 (the picture shows) or 15 (the background shows)";
                return false;
            }
            clear[i] |= m == 15;
        }
    }
    return true;
}

iconpicture spritemask(iconpicture &icon, const std::vector<uint8_t> &clear) {
    iconpicture mask;
    mask.width = icon.width;
    mask.height = icon.height;
    mask.pixels.resize(icon.pixels.size());
    for (size_t i = 0; i < icon.pixels.size(); ++i) {
        mask.pixels[i] = clear[i] ? 15 : 0;
        if (clear[i]) icon.pixels[i] = 0;
    }
    return mask;
}

std::string maskoutput(const std::string &output) {
    size_t slash = output.rfind('/');
    size_t dot = output.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return output + "-mask";
    return output.substr(0, dot) + "-mask" + output.substr(dot);
}
