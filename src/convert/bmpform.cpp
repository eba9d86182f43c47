// BMP pictures. Written as a 4-bit indexed BMP with the 16 EGA colours as its colour table,
// rows bottom up, each padded to four bytes. Read: the headers of every Windows version (core,
// info, version 4 and 5), 1, 4 and 8 bits a pixel through the colour table, 16, 24 and 32 bits
// direct (with bit fields; an alpha field of 0 is transparent and takes the background colour),
// bottom up or top down; compressed pictures are refused. Colours must be EGA colours unless
// --nearest is given. The icon's trailer and extra bytes do not travel in a BMP.
#include <algorithm>
#include <cstring>

#include "convert/colourmap.h"
#include "convert/convert.h"
#include "platform/palette.h"

namespace {

// BMP numbers are stored low byte first; putting them together byte by byte works at any alignment
// and on any host.
uint32_t u16(const uint8_t *p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}

// u16 returns an unsigned 32-bit value, so shifting the high half by 16 cannot run into a sign
// bit.
uint32_t u32(const uint8_t *p) {
    return u16(p) | u16(p + 2) << 16;
}

void put16(std::vector<uint8_t> &out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t> &out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The value of a bit field scaled to 8 bits; 255 for a field that is absent.
unsigned fieldvalue(uint32_t pixel, uint32_t mask) {
    // Without this return a mask of 0 would never end the search for the lowest set bit below.
    if (!mask) return 255;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    uint32_t max = mask >> shift, v = (pixel & mask) >> shift;
    // Adding max / 2 rounds to the nearest: in a 5-bit field max is 31, so 16 gives (4080 + 15) /
    // 31 = 132 and 31 gives 255.
    return static_cast<unsigned>((v * 255 + max / 2) / max);
}

}  // namespace

// 26 bytes are the 14 of the file header and the 12 of the core header, so readbmp may read both
// before it checks the length again.
bool isbmp(const uint8_t *data, size_t length) {
    return length >= 26 && data[0] == 'B' && data[1] == 'M';
}

// Every header, mask and table check comes before icon is touched; a pixel refused later leaves
// icon partly filled, so it counts only when true is returned. note is set only on success.
bool readbmp(const uint8_t *data, size_t length, const convertoptions &options, iconpicture &icon,
             std::string &note, std::string &reason) {
    if (!isbmp(data, length)) {
        reason = "not a BMP: it does not begin with BM and a header";
        return false;
    }
    uint32_t offset = u32(data + 10), headersize = u32(data + 14);
    long width, height;
    uint32_t bits, compression = 0, used = 0;
    size_t entrysize = 4;
    if (headersize == 12) {
        width = u16(data + 18), height = static_cast<int16_t>(u16(data + 20));
        bits = u16(data + 24);
        entrysize = 3;
    } else if (headersize >= 40 && headersize <= 124 && length >= 14 + 40) {
        width = static_cast<int32_t>(u32(data + 18)), height = static_cast<int32_t>(u32(data + 22));
        bits = u16(data + 28), compression = u32(data + 30), used = u32(data + 46);
    } else {
        reason = "not a BMP that can be read: a header of " + std::to_string(headersize) + " bytes";
        return false;
    }
    // The sign must be taken off before the range checks: a height of -32 is 32 rows stored top
    // down.
    bool topdown = height < 0;
    if (topdown) height = -height;
    if (width < 1 || height < 1) {
        reason = "not a BMP that can be read: it is " + std::to_string(width) + " x " +
                 std::to_string(height);
        return false;
    }
    // Checked before the pixels are allocated, so a header cannot ask for a huge picture.
    if (width > ICON_MAX_WIDTH || height > ICON_MAX_HEIGHT) {
        reason = sizefault(static_cast<int>(std::min(width, 65535L)),
                           static_cast<int>(std::min(height, 65535L)));
        return false;
    }
    uint32_t masks[4] = {0, 0, 0, 0};
    if (compression == 3 || compression == 6) {
        // The masks follow the first 40 header bytes (14 + 40 = 54), whether a longer header
        // contains them or they stand after a short one.
        size_t at = 54;
        size_t count = compression == 6 || headersize >= 56 ? 4 : 3;
        if (at + 4 * count > length) {
            reason = "not a BMP that can be read: its bit fields are cut off";
            return false;
        }
        for (size_t i = 0; i < count; ++i) masks[i] = u32(data + at + 4 * i);
        if (bits != 16 && bits != 32) {
            reason = "not a BMP that can be read: bit fields at " + std::to_string(bits) +
                     " bits a pixel";
            return false;
        }
    } else if (compression != 0) {
        reason = "a compressed BMP (compression " + std::to_string(compression) +
                 "), which is not read: save it uncompressed";
        return false;
    } else if (bits == 16) {
        // Five bits a colour, with the top bit ignored. masks[3] stays 0 in the uncompressed
        // cases, so no pixel there is transparent.
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bits == 32 || bits == 24) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        reason = "not a BMP that can be read: " + std::to_string(bits) + " bits a pixel";
        return false;
    }
    std::vector<uint32_t> table;
    if (bits <= 8) {
        // A count of 0 in the header means a full table, for example 16 entries at 4 bits.
        size_t entries = used ? used : size_t(1) << bits;
        size_t at = 14 + headersize + (compression == 3 && headersize == 40 ? 12 : 0);
        if (entries > 256 || at + entries * entrysize > length) {
            reason = "not a BMP that can be read: its colour table is cut off";
            return false;
        }
        for (size_t i = 0; i < entries; ++i) {
            const uint8_t *e = data + at + i * entrysize;
            // Entries are stored blue, green, red; they are turned into 0xRRGGBB, the order the
            // mapper compares. The fourth byte of a long entry is ignored.
            table.push_back(static_cast<uint32_t>(e[2] << 16 | e[1] << 8 | e[0]));
        }
    }
    // Rows are padded to 32 bits: 33 pixels at 4 bits are 132 bits, which take 5 words or 20
    // bytes.
    size_t rowbytes = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    // offset is compared first because length - offset would wrap round if it were larger.
    if (offset > length || length - offset < rowbytes * static_cast<size_t>(height)) {
        reason = "not a BMP that can be read: its pixels are cut off (" + std::to_string(length) +
                 " bytes)";
        return false;
    }
    icon = iconpicture{};
    icon.width = static_cast<int>(width), icon.height = static_cast<int>(height);
    icon.pixels.resize(static_cast<size_t>(width) * height);
    // One mapper serves the whole picture: it remembers the colours already matched and adds up
    // the changed pixels for the note.
    colourmapper mapper;
    mapper.nearest = options.nearest;
    mapper.hint = options.nearesthint;
    for (long y = 0; y < height; ++y) {
        const uint8_t *row =
            data + offset + rowbytes * static_cast<size_t>(topdown ? y : height - 1 - y);
        for (long x = 0; x < width; ++x) {
            uint32_t rgb;
            bool transparent = false;
            if (bits <= 8) {
                size_t bit = static_cast<size_t>(x) * bits;
                // The leftmost pixel is in the highest bits: at 4 bits, x = 2 is the high half of
                // byte 1 and x = 3 the low half.
                unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // The table may be shorter than the pixel size allows; only a pixel that uses a
                // missing entry is refused.
                if (index >= table.size()) {
                    reason = "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                             ") is colour " + std::to_string(index) + " of a table of " +
                             std::to_string(table.size());
                    return false;
                }
                // Colours are matched when a pixel first uses them, so an unused table entry that
                // is no EGA colour does no harm.
                if (!mapper.mapentry(index, table[index], static_cast<int>(x), static_cast<int>(y),
                                     icon.pixels[static_cast<size_t>(y) * width + x], reason))
                    return false;
                continue;
            } else {
                const uint8_t *p = row + static_cast<size_t>(x) * (bits / 8);
                // 24-bit pixels are read as three bytes, since u32 would run past the end of the
                // data at the last pixel of an unpadded row.
                uint32_t pixel = bits == 16 ? u16(p) : bits == 24 ? (u16(p) | p[2] << 16) : u32(p);
                rgb = fieldvalue(pixel, masks[0]) << 16 | fieldvalue(pixel, masks[1]) << 8 |
                      fieldvalue(pixel, masks[2]);
                transparent = masks[3] && (pixel & masks[3]) == 0;
            }
            uint8_t &to = icon.pixels[static_cast<size_t>(y) * width + x];
            // Decided before mapping, so the hidden colour of a transparent pixel is neither
            // refused nor counted as changed.
            if (transparent) {
                to = static_cast<uint8_t>(options.background);
                continue;
            }
            if (!mapper.map(rgb, static_cast<int>(x), static_cast<int>(y), to, reason))
                return false;
        }
    }
    note = changednote(mapper.changed);
    return true;
}

// Expects colour numbers 0 to 15 in icon.pixels, as two are packed into a byte unmasked. An icon
// of 32 x 32 has rows of 16 bytes and makes 118 + 512 = 630 bytes.
bool writebmp(const iconpicture &icon, const convertoptions &, const std::string &,
              std::vector<uint8_t> &out, std::string &) {
    size_t rowbytes = ((static_cast<size_t>(icon.width) * 4 + 31) / 32) * 4;
    uint32_t offset = 14 + 40 + 4 * EGA_COLOURS;
    uint32_t size = offset + static_cast<uint32_t>(rowbytes * icon.height);
    out.clear();
    out.push_back('B'), out.push_back('M');
    put32(out, size), put32(out, 0), put32(out, offset);
    put32(out, 40), put32(out, static_cast<uint32_t>(icon.width));
    // A positive height declares the rows bottom up, which the loop at the end must match.
    put32(out, static_cast<uint32_t>(icon.height));
    put16(out, 1), put16(out, 4), put32(out, 0);
    put32(out, static_cast<uint32_t>(rowbytes * icon.height));
    put32(out, 2835), put32(out, 2835), put32(out, EGA_COLOURS), put32(out, EGA_COLOURS);
    for (int c = 0; c < EGA_COLOURS; ++c) {
        out.push_back(egablue(c)), out.push_back(egagreen(c)), out.push_back(egared(c));
        out.push_back(0);
    }
    // The zeros supply the row padding. The resize must come before the pointer is taken, as it
    // may move the buffer.
    out.resize(offset + rowbytes * icon.height, 0);
    uint8_t *to = out.data() + offset;
    for (int y = icon.height - 1; y >= 0; --y, to += rowbytes) {
        const uint8_t *from = &icon.pixels[static_cast<size_t>(y) * icon.width];
        int x = 0;
        for (; x + 1 < icon.width; x += 2)
            to[x / 2] = static_cast<uint8_t>(from[x] << 4 | from[x + 1]);
        // An odd width leaves one pixel for a high half: at width 5, pixel 4 goes into byte 2 and
        // the low half stays 0.
        if (x < icon.width) to[x / 2] = static_cast<uint8_t>(from[x] << 4);
    }
    return true;
}
