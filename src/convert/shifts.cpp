// Pre-shifted sprites. Planar hardware writes whole bytes of each plane, eight pixels a byte,
// so a sprite drawn at an x that is not a multiple of 8 must be shifted first; made at build
// time, copies shifted by each step of 8 / count pixels are drawn at byte boundaries without
// shifting. Each copy is one plane byte a row wider, for the pixels shifted out of the icon's
// last byte, and comes with its mask so that the room around the icon leaves the background.
#include "convert/convert.h"

void shiftedcopies(const iconpicture &icon, const std::vector<uint8_t> &clear, int count,
                   std::vector<iconpicture> &copies, std::vector<iconpicture> &masks) {
    copies.assign(static_cast<size_t>(count), iconpicture{});
    masks.assign(static_cast<size_t>(count), iconpicture{});
    int width = static_cast<int>(8 * (planebytes(icon.width) + 1));
    for (int k = 0; k < count; ++k) {
        iconpicture &copy = copies[k], &m = masks[k];
        copy.width = m.width = width;
        copy.height = m.height = icon.height;
        copy.pixels.assign(static_cast<size_t>(width) * icon.height, 0);
        m.pixels.assign(copy.pixels.size(), 15);
        int shift = k * 8 / count;
        for (int y = 0; y < icon.height; ++y)
            for (int x = 0; x < icon.width; ++x) {
                size_t from = static_cast<size_t>(y) * icon.width + x;
                size_t to = static_cast<size_t>(y) * width + x + shift;
                bool see = from < clear.size() && clear[from];
                copy.pixels[to] = see ? 0 : icon.pixels[from];
                m.pixels[to] = see ? 15 : 0;
            }
    }
}
