// Windows icons (.ico) and cursors (.cur): a directory of images, each a 4-bit bitmap of the
// 16 EGA colours (its header's height twice the image's, for the XOR picture and the AND mask),
// the picture's rows bottom up, then the AND mask, one bit a pixel, set where the background
// shows through (from the transparent colour or alpha, and 0 in the picture there). A cursor's
// directory gives the hot spot in place of the planes and bits of an icon's.
#include "convert/formats.h"
#include "platform/palette.h"

namespace {

void put16(std::vector<uint8_t> &out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v & 255));
    out.push_back(static_cast<uint8_t>(v >> 8 & 255));
}

void put32(std::vector<uint8_t> &out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The bitmap of one image: header, palette, picture, mask.
std::vector<uint8_t> winimage(const seticon &one) {
    const iconpicture &icon = one.icon;
    size_t pixelrow = (static_cast<size_t>(icon.width) * 4 + 31) / 32 * 4;
    size_t maskrow = (static_cast<size_t>(icon.width) + 31) / 32 * 4;
    std::vector<uint8_t> out;
    put32(out, 40);
    put32(out, static_cast<uint32_t>(icon.width));
    put32(out, static_cast<uint32_t>(2 * icon.height));
    put16(out, 1);
    put16(out, 4);
    put32(out, 0);
    put32(out, static_cast<uint32_t>((pixelrow + maskrow) * icon.height));
    put32(out, 0), put32(out, 0), put32(out, EGA_COLOURS), put32(out, 0);
    for (int c = 0; c < EGA_COLOURS; ++c) {
        out.push_back(egablue(c)), out.push_back(egagreen(c)), out.push_back(egared(c));
        out.push_back(0);
    }
    auto clear = [&](size_t at) { return at < one.clear.size() && one.clear[at]; };
    for (int y = icon.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(pixelrow, 0);
        for (int x = 0; x < icon.width; ++x) {
            size_t at = static_cast<size_t>(y) * icon.width + x;
            uint8_t p = clear(at) ? 0 : icon.pixels[at] & 15;
            row[x / 2] |= static_cast<uint8_t>(x % 2 ? p : p << 4);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = icon.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskrow, 0);
        for (int x = 0; x < icon.width; ++x)
            if (clear(static_cast<size_t>(y) * icon.width + x))
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

bool windirectory(const std::vector<seticon> &icons, const convertoptions &options, bool cursor,
                  std::vector<uint8_t> &out, std::string &reason) {
    for (const seticon &one : icons)
        if (cursor && (options.hotspotx >= one.icon.width || options.hotspoty >= one.icon.height)) {
            reason = "the hot spot " + std::to_string(options.hotspotx) + "," +
                     std::to_string(options.hotspoty) + " lies outside the " +
                     std::to_string(one.icon.width) + " x " + std::to_string(one.icon.height) +
                     " icon" + (one.id.empty() ? "" : " " + one.id);
            return false;
        }
    out.clear();
    put16(out, 0);
    put16(out, cursor ? 2 : 1);
    put16(out, static_cast<unsigned>(icons.size()));
    std::vector<std::vector<uint8_t>> images;
    for (const seticon &one : icons) images.push_back(winimage(one));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * icons.size());
    for (size_t k = 0; k < icons.size(); ++k) {
        const iconpicture &icon = icons[k].icon;
        // 256 is written as 0; no icon is as large.
        out.push_back(static_cast<uint8_t>(icon.width & 255));
        out.push_back(static_cast<uint8_t>(icon.height & 255));
        out.push_back(EGA_COLOURS);
        out.push_back(0);
        put16(out, cursor ? static_cast<unsigned>(options.hotspotx) : 1);
        put16(out, cursor ? static_cast<unsigned>(options.hotspoty) : 4);
        put32(out, static_cast<uint32_t>(images[k].size()));
        put32(out, offset);
        offset += static_cast<uint32_t>(images[k].size());
    }
    for (const std::vector<uint8_t> &image : images)
        out.insert(out.end(), image.begin(), image.end());
    return true;
}

std::vector<seticon> single(const iconpicture &icon, const convertoptions &options) {
    std::vector<seticon> one(1);
    one[0].icon = icon;
    if (options.clear) one[0].clear = *options.clear;
    return one;
}

}  // namespace

bool formatproc::writewinico(const iconpicture &icon, const convertoptions &options,
                             const std::string &, std::vector<uint8_t> &out, std::string &reason) {
    return windirectory(single(icon, options), options, false, out, reason);
}

bool formatproc::writewinicoset(const std::vector<seticon> &icons, const convertoptions &options,
                                const std::string &, std::vector<uint8_t> &out,
                                std::string &reason) {
    return windirectory(icons, options, false, out, reason);
}

bool formatproc::writewincur(const iconpicture &icon, const convertoptions &options,
                             const std::string &, std::vector<uint8_t> &out, std::string &reason) {
    return windirectory(single(icon, options), options, true, out, reason);
}

bool formatproc::writewincurset(const std::vector<seticon> &icons, const convertoptions &options,
                                const std::string &, std::vector<uint8_t> &out,
                                std::string &reason) {
    return windirectory(icons, options, true, out, reason);
}
