// Windows icons (.ico) and cursors (.cur): a directory of images, each a 4-bit bitmap of the
// 16 EGA colours (its header's height twice the image's, for the XOR picture and the AND mask),
// the picture's rows bottom up, then the AND mask, one bit a pixel, set where the background
// shows through (from the transparent colour or alpha, and 0 in the picture there). A cursor's
// directory gives the hot spot in place of the planes and bits of an icon's. In, for --info:
// the directory's list of images, whatever their bits and whether BMP or PNG.
#include <algorithm>

#include "convert/formats.h"
#include "image/iconfile.h"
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

uint32_t get16(const uint8_t *p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}

uint32_t get32(const uint8_t *p) {
    return get16(p) | get16(p + 2) << 16;
}

uint32_t getbig32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The bits a pixel and the kind of the image of size bytes at data, or the reason it is neither
// a BMP's header nor a PNG's.
bool imagedepth(const uint8_t *data, size_t size, unsigned &bits, std::string &kind,
                std::string &reason) {
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::equal(png, png + 8, data)) {
        // The header chunk's bit depth times the samples of its colour type.
        if (size < 8 + 8 + 13 || getbig32(data + 8) != 13 ||
            std::string(data + 12, data + 16) != "IHDR") {
            reason = "is a PNG without its header chunk";
            return false;
        }
        static const unsigned samples[7] = {1, 0, 3, 1, 2, 0, 4};
        unsigned type = data[25];
        bits = data[24] * (type < 7 ? samples[type] : 0);
        kind = "PNG";
        if (bits) return true;
        reason = "is a PNG of colour type " + std::to_string(type) + ", which PNG does not have";
        return false;
    }
    uint32_t header = size >= 4 ? get32(data) : 0;
    if (header != 12 && (header < 40 || header > 124)) {
        reason =
            "is neither a bitmap (its header's length is " + std::to_string(header) + ") nor a PNG";
        return false;
    }
    if (size < header) {
        reason = "holds " + std::to_string(size) + " bytes, less than its " +
                 std::to_string(header) + "-byte bitmap header";
        return false;
    }
    bits = get16(data + (header == 12 ? 10 : 14));
    kind = "BMP";
    return true;
}

}  // namespace

bool windirectorylines(const uint8_t *data, size_t length, std::string &lines,
                       std::string &reason) {
    lines.clear();
    if (length < 6 || get16(data) != 0 || (get16(data + 2) != 1 && get16(data + 2) != 2) ||
        get16(data + 4) == 0)
        return true;
    // The 1 x 2 (icon) or 1 x 3 (cursor) icon a directory's first words give, with its
    // trailer: a file no longer is that icon, and is not taken for a directory.
    if (length <= iconpixelend(1, get16(data + 2) + 1) + ICON_TRAILER) return true;
    bool cursor = get16(data + 2) == 2;
    const char *kind = cursor ? "cursor" : "icon";
    size_t count = get16(data + 4), directory = 6 + 16 * count;
    if (directory > length) {
        reason = std::string("its Windows ") + kind + " directory lists " + std::to_string(count) +
                 " images, whose entries end at byte " + std::to_string(directory) +
                 ", past the end of the file";
        return false;
    }
    lines = std::string("  Windows ") + kind + ": " + std::to_string(count) +
            (count == 1 ? " image\n" : " images\n");
    for (size_t k = 0; k < count; ++k) {
        const uint8_t *entry = data + 6 + 16 * k;
        uint32_t size = get32(entry + 8), offset = get32(entry + 12);
        std::string image = "image " + std::to_string(k + 1) + " of its Windows " + kind + " ";
        if (size == 0) {
            reason = image + "is empty";
            return false;
        }
        if (offset < directory || offset > length || size > length - offset) {
            reason = image + "(" + std::to_string(size) + " bytes at byte " +
                     std::to_string(offset) + ") lies " +
                     (offset < directory ? "in its directory" : "past the end of the file");
            return false;
        }
        unsigned bits = 0;
        std::string format, why;
        if (!imagedepth(data + offset, size, bits, format, why)) {
            reason = image + why;
            return false;
        }
        // 0 in the directory is 256.
        lines += "  image " + std::to_string(k + 1) + ": " +
                 std::to_string(entry[0] ? entry[0] : 256) + " x " +
                 std::to_string(entry[1] ? entry[1] : 256) + ", " + std::to_string(bits) +
                 (bits == 1 ? " bit" : " bits") + " a pixel, " + format;
        if (cursor)
            lines += ", hot spot " + std::to_string(get16(entry + 4)) + "," +
                     std::to_string(get16(entry + 6));
        lines += "\n";
    }
    return true;
}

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
