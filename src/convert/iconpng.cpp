// Icons as indexed PNG pictures and back. A PNG of an icon has 4 bits a pixel, the 16 EGA
// colours as its palette and the colour number as the pixel value, so any viewer shows what
// the editor shows; the icon's own size, trailer and extra bytes travel in the private chunk,
// and the bits past its width in the chunk of the padding, so that an icon comes back from its
// PNG byte for byte, also from an enlarged one.
#include <algorithm>
#include <climits>
#include <cstring>

#include "convert/colourmap.h"
#include "convert/convert.h"
#include "platform/palette.h"
#include "png/pngfile.h"

namespace {

// The private chunk of the bits past the width of the icon's plane rows, when any is set: one
// byte a plane row, in the icon file's order.
constexpr char PADDING_CHUNK[] = "pxPd";

void putword(std::vector<uint8_t> &out, int value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

bool newicontail(const std::vector<uint8_t> &tail) {
    return tail.size() == ICON_TRAILER && tail[0] == 0 && tail[1] == 0;
}

std::string hexcolour(uint32_t rgb) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "#";
    for (int shift = 20; shift >= 0; shift -= 4) s += digits[(rgb >> shift) & 15];
    return s;
}

// The EGA colour numbers by their channel levels: every EGA channel is 0x00, 0x55, 0xAA or 0xFF,
// so a colour is looked up by its three levels instead of searched for.
struct exacttable {
    uint8_t level[256];
    int8_t colour[64];
    exacttable() {
        std::memset(level, 4, sizeof level);
        level[0x00] = 0, level[0x55] = 1, level[0xAA] = 2, level[0xFF] = 3;
        std::memset(colour, -1, sizeof colour);
        for (int c = 0; c < EGA_COLOURS; ++c)
            colour[level[egared(c)] * 16 + level[egagreen(c)] * 4 + level[egablue(c)]] =
                static_cast<int8_t>(c);
    }
};
const exacttable exact;

int exactcolour(const uint8_t *rgba) {
    int r = exact.level[rgba[0]], g = exact.level[rgba[1]], b = exact.level[rgba[2]];
    if ((r | g | b) > 3) return -1;
    return exact.colour[r * 16 + g * 4 + b];
}

// The colour of a partly transparent pixel shown over the background colour.
uint32_t overbackground(const uint8_t *rgba, int background) {
    uint32_t out = 0;
    unsigned a = rgba[3];
    for (int i = 0; i < 3; ++i) {
        unsigned under = (egapalette[background] >> (16 - 8 * i)) & 0xFF;
        out = out << 8 | ((rgba[i] * a + under * (255 - a) + 127) / 255);
    }
    return out;
}

// Whether every n x n block of the RGBA picture is one colour; else the first odd block's
// top-left pixel, in reading order.
bool uniformblocks(const pngimage &image, int n, long &oddx, long &oddy) {
    const uint32_t *px = reinterpret_cast<const uint32_t *>(image.pixels.data());
    long w = image.width;
    for (long by = 0; by < image.height; by += n)
        for (long bx = 0; bx < w; bx += n) {
            uint32_t first = px[by * w + bx];
            for (long y = by; y < by + n; ++y)
                for (long x = bx; x < bx + n; ++x)
                    if (px[y * w + x] != first) {
                        oddx = bx, oddy = by;
                        return false;
                    }
        }
    return true;
}

// The largest factor, 2 to SCALE_MAX, by which the picture is plainly an enlargement.
int enlargement(const pngimage &image) {
    long oddx, oddy;
    for (int n = SCALE_MAX; n >= 2; --n)
        if (image.width % n == 0 && image.height % n == 0 && uniformblocks(image, n, oddx, oddy))
            return n;
    return 0;
}

// A palette picture decoded as stored turned into RGBA, or false with the first pixel whose
// index is past the palette.
bool expandpalette(pngimage &image, std::string &reason) {
    const size_t entries = image.palette.size();
    uint32_t rgba[256];
    for (size_t i = 0; i < 256; ++i) {
        uint32_t rgb = i < entries ? image.palette[i] : 0;
        uint8_t bytes[4] = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                            static_cast<uint8_t>(rgb),
                            i < image.transparency.size() ? image.transparency[i] : uint8_t{255}};
        std::memcpy(&rgba[i], bytes, 4);
    }
    std::vector<uint8_t> out(4 * image.pixels.size());
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        uint8_t index = image.pixels[i];
        if (index >= entries) {
            size_t x = i % static_cast<size_t>(image.width),
                   y = i / static_cast<size_t>(image.width);
            reason = "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                     ") has palette index " + std::to_string(index) + ", past the palette's " +
                     std::to_string(entries) + (entries == 1 ? " colour" : " colours");
            return false;
        }
        std::memcpy(&out[4 * i], &rgba[index], 4);
    }
    image.pixels = std::move(out);
    return true;
}

}  // namespace

int pngheight(int height, int scale, bool aspect) {
    // The 350 rows of the screen filled the height of a 4:3 monitor, 480 square-pixel rows.
    long rows = static_cast<long>(height) * scale;
    return static_cast<int>(aspect ? (rows * 48 + 17) / 35 : rows);
}

bool icontopng(const iconpicture &icon, int scale, bool aspect, std::vector<uint8_t> &out,
               std::string &reason, const std::vector<uint8_t> *clear) {
    int w = icon.width, h = icon.height;
    int pw = w * scale, ph = pngheight(h, scale, aspect);
    std::vector<pngchunk> chunks;
    if (!newicontail(icon.tail) || pw != w || ph != h) {
        pngchunk c;
        std::memcpy(c.name, ICON_CHUNK, 5);
        c.data.reserve(4 + icon.tail.size());
        putword(c.data, w);
        putword(c.data, h);
        for (uint8_t b : icon.tail) c.data.push_back(b);
        chunks.push_back(std::move(c));
    }
    if (!icon.padding.empty()) {
        chunks.emplace_back();
        std::memcpy(chunks.back().name, PADDING_CHUNK, 5);
        chunks.back().data = icon.padding;
    }
    uint32_t palette[EGA_COLOURS + 1];
    std::copy(egapalette, egapalette + EGA_COLOURS, palette);
    palette[EGA_COLOURS] = 0;
    int colours = EGA_COLOURS, depth = 4;
    std::vector<uint8_t> masked;
    const uint8_t *pixels = icon.pixels.data();
    if (clear) {
        // Index 16, the one entry the transparency chunk makes see-through.
        pngchunk t;
        std::memcpy(t.name, "tRNS", 5);
        t.data.assign(EGA_COLOURS, 255);
        t.data.push_back(0);
        chunks.push_back(std::move(t));
        masked = icon.pixels;
        for (size_t i = 0; i < masked.size(); ++i)
            if ((*clear)[i]) masked[i] = EGA_COLOURS;
        pixels = masked.data();
        colours = EGA_COLOURS + 1, depth = 8;
    }
    if (pw == w && ph == h)
        return encodeindexedpng(w, h, pixels, static_cast<size_t>(w), palette, colours, depth,
                                chunks, out, reason);
    // Row r of the picture shows icon row r * h / ph, column c icon column c / scale.
    std::vector<uint8_t> big(static_cast<size_t>(pw) * ph);
    for (int r = 0; r < ph; ++r) {
        const uint8_t *from = &pixels[static_cast<size_t>(static_cast<long>(r) * h / ph) * w];
        uint8_t *to = &big[static_cast<size_t>(r) * pw];
        for (int x = 0; x < w; ++x) std::memset(to + x * scale, from[x], scale);
    }
    return encodeindexedpng(pw, ph, big.data(), static_cast<size_t>(pw), palette, colours, depth,
                            chunks, out, reason);
}

bool pngtoicon(const uint8_t *data, size_t length, bool nearest, int background, iconpicture &icon,
               long &changed, std::string &reason) {
    int enlarged = 0;
    return pngtoicon(data, length, nearest, background, 1, icon, changed, enlarged, reason);
}

bool pngtoicon(const uint8_t *data, size_t length, bool nearest, int background, int shrink,
               iconpicture &icon, long &changed, int &enlarged, std::string &reason,
               bool nearesthint) {
    enlarged = 0;
    // Refused before decoding when not even the largest enlargement of an icon is that large.
    long pw = 0, ph = 0;
    const long maxw = ICON_MAX_WIDTH * SCALE_MAX,
               maxh = pngheight(ICON_MAX_HEIGHT, SCALE_MAX, true);
    const bool header = pngheader(data, length, pw, ph);
    if (header && (pw > maxw || ph > maxh)) {
        // As the file gives them: a PNG's sizes reach 2^31 - 1.
        reason = sizefault(static_cast<int>(std::min<long>(pw, INT_MAX)),
                           static_cast<int>(std::min<long>(ph, INT_MAX)));
        return false;
    }
    // A palette picture is decoded once, as stored: its indices are checked (libpng shows an
    // index past the palette as black; such a picture is broken, not black) and then looked up
    // in the palette and its transparency, as the decoder's expansion to RGBA would.
    const bool palette = header && length > 25 && data[25] == 3;  // the header's colour type
    pngimage image;
    if (!decodepng(data, length, palette ? PNG_AS_STORED : PNG_AS_RGBA, image, reason,
                   static_cast<size_t>(maxw * maxh), {ICON_CHUNK, PADDING_CHUNK})) {
        reason = "not a PNG that can be read: " + reason;
        return false;
    }
    if (palette && !expandpalette(image, reason)) return false;
    int w = image.width, h = image.height, scale = 1;
    bool aspect = false, chunk = false;
    std::vector<uint8_t> tail = {0, 0}, padding;
    for (const pngchunk &c : image.chunks) {
        if (std::strcmp(c.name, PADDING_CHUNK) == 0) padding = c.data;
        if (std::strcmp(c.name, ICON_CHUNK) != 0 || c.data.size() < 4) continue;
        int cw = c.data[0] | c.data[1] << 8, ch = c.data[2] | c.data[3] << 8;
        tail.assign(c.data.begin() + 4, c.data.end());
        chunk = true;
        // An enlargement made from an icon of the chunk's size gives that icon back; a picture
        // changed to any other size is taken as it is.
        if (cw < 1 || ch < 1 || image.width % cw != 0) continue;
        int s = image.width / cw;
        if (s > SCALE_MAX) continue;
        for (bool a : {false, true})
            if (pngheight(ch, s, a) == image.height) w = cw, h = ch, scale = s, aspect = a;
    }
    if (!chunk && shrink > 1) {
        std::string by = std::to_string(shrink) + " x " + std::to_string(shrink);
        long oddx = 0, oddy = 0;
        if (w % shrink != 0 || h % shrink != 0) {
            reason = "--scale " + std::to_string(shrink) + ": the picture is " + std::to_string(w) +
                     " x " + std::to_string(h) + ", not made of whole " + by + " blocks";
            return false;
        }
        if (!uniformblocks(image, shrink, oddx, oddy)) {
            reason = "--scale " + std::to_string(shrink) + ": the " + by +
                     " block at picture pixel (" + std::to_string(oddx) + ", " +
                     std::to_string(oddy) + ") (icon pixel (" + std::to_string(oddx / shrink) +
                     ", " + std::to_string(oddy / shrink) + ")) is not one colour";
            return false;
        }
        w /= shrink, h /= shrink, scale = shrink;
    } else if (!chunk) {
        enlarged = enlargement(image);
    }
    std::string toolarge = sizefault(w, h);
    if (!toolarge.empty()) {
        reason = toolarge;
        return false;
    }
    icon.width = w;
    icon.height = h;
    icon.pixels.resize(static_cast<size_t>(w) * h);
    icon.tail = std::move(tail);
    // The padding bits belong to the icon the picture was made of, at its own size.
    if (padding.size() == 4 * static_cast<size_t>(h) && paddingmask(w)) {
        for (uint8_t &b : padding) b &= paddingmask(w);
        if (std::any_of(padding.begin(), padding.end(), [](uint8_t b) { return b != 0; }))
            icon.padding = std::move(padding);
    }
    changed = 0;
    int rows = pngheight(h, scale, aspect);
    for (int y = 0; y < h; ++y) {
        // The first picture row that shows icon row y.
        long row = (static_cast<long>(y) * rows + h - 1) / h;
        const uint8_t *rgba = &image.pixels[static_cast<size_t>(row) * image.width * 4];
        uint8_t *to = &icon.pixels[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x, rgba += 4 * scale) {
            if (rgba[3] == 0) {
                to[x] = static_cast<uint8_t>(background);
                continue;
            }
            uint32_t rgb = static_cast<uint32_t>(rgba[0] << 16 | rgba[1] << 8 | rgba[2]);
            int c = rgba[3] == 255 ? exactcolour(rgba) : -1;
            if (c < 0 && !nearest) {
                reason = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                         hexcolour(rgb);
                if (rgba[3] != 255) reason += " at opacity " + std::to_string(rgba[3]) + "/255";
                reason += ", not one of the 16 EGA colours";
                if (nearesthint) reason += NEARESTHINT;
                return false;
            }
            if (c < 0) {
                c = eganearest(rgba[3] == 255 ? rgb : overbackground(rgba, background));
                ++changed;
            }
            to[x] = static_cast<uint8_t>(c);
        }
    }
    return true;
}

bool readpng(const uint8_t *data, size_t length, const convertoptions &options, iconpicture &icon,
             std::string &note, std::string &reason) {
    long changed = 0;
    int enlarged = 0;
    bool ok = pngtoicon(data, length, options.nearest, options.background, options.scale, icon,
                        changed, enlarged, reason, options.nearesthint);
    std::string hint;
    long pw = 0, ph = 0;
    if (enlarged && pngheader(data, length, pw, ph)) {
        std::string n = std::to_string(enlarged);
        hint = "every " + n + " x " + n + " block is one colour, as in an icon enlarged " + n +
               " times without its size chunk (--scale " + n + " reads it as the " +
               std::to_string(pw / enlarged) + " x " + std::to_string(ph / enlarged) + " icon)";
    }
    if (!ok) {
        if (!hint.empty()) reason += "; " + hint;
        return false;
    }
    if (changed)
        note = std::to_string(changed) + (changed == 1 ? " pixel" : " pixels") +
               " changed to the nearest EGA colour";
    if (!hint.empty()) note += (note.empty() ? "" : "; ") + hint;
    if (long others = pngotherframes(data, length))
        note += (note.empty() ? "" : "; ") +
                std::string("an animated PNG: its default image converted, its other ") +
                std::to_string(others) + (others == 1 ? " frame" : " frames") + " left out";
    return true;
}

bool writepng(const iconpicture &icon, const convertoptions &options, const std::string &,
              std::vector<uint8_t> &out, std::string &reason) {
    return icontopng(icon, options.scale, options.aspect, out, reason, options.clear);
}
