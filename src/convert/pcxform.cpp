// PCX pictures, the paint format of the DOS programs. Written as version 5 with 16 colours in
// four planes of one bit (plane p holds bit p of the colour number), the EGA colours in the
// header's palette, every scan line run-length encoded. Read: one plane of 1, 2, 4 or 8 bits,
// four planes of one bit and three planes of 8 bits (true colour); 8-bit pictures take their
// palette from the file's end, the others from the header (a version 3 file, which has none,
// from the EGA's). Colours must be EGA colours unless --nearest is given. The icon's trailer
// and extra bytes do not travel in a PCX.
#include <algorithm>

#include "convert/colourmap.h"
#include "convert/convert.h"
#include "platform/palette.h"

namespace {

constexpr size_t PCX_HEADER = 128;

uint32_t u16(const uint8_t *p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}

void put16(std::vector<uint8_t> &out, size_t at, unsigned v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Appends the run-length code of the bytes.
void encoderuns(const uint8_t *bytes, size_t n, std::vector<uint8_t> &out) {
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        while (i + run < n && run < 63 && bytes[i + run] == bytes[i]) ++run;
        if (run > 1 || bytes[i] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
        out.push_back(bytes[i]);
        i += run;
    }
}

}  // namespace

bool ispcx(const uint8_t *data, size_t length) {
    return length >= PCX_HEADER && data[0] == 0x0A && data[1] <= 5 && data[1] != 1 &&
           data[2] == 1 && (data[3] == 1 || data[3] == 2 || data[3] == 4 || data[3] == 8) &&
           data[64] == 0;
}

bool readpcx(const uint8_t *data, size_t length, const convertoptions &options, iconpicture &icon,
             std::string &note, std::string &reason) {
    if (!ispcx(data, length)) {
        reason =
            "not a PCX that can be read: its header is not one of version 0 to 5, run-length "
            "encoded";
        return false;
    }
    int bits = data[3], planes = data[65];
    long width = static_cast<long>(u16(data + 8)) - u16(data + 4) + 1;
    long height = static_cast<long>(u16(data + 10)) - u16(data + 6) + 1;
    size_t linebytes = u16(data + 66);
    if (width < 1 || height < 1) {
        reason = "not a PCX that can be read: it is " + std::to_string(width) + " x " +
                 std::to_string(height);
        return false;
    }
    if (width > ICON_MAX_WIDTH || height > ICON_MAX_HEIGHT) {
        reason = sizefault(static_cast<int>(width), static_cast<int>(height));
        return false;
    }
    bool truecolour = bits == 8 && planes == 3;
    if (!((planes == 1) || (bits == 1 && planes == 4) || truecolour)) {
        reason = "not a PCX that can be read: " + std::to_string(planes) + " planes of " +
                 std::to_string(bits) + " bits";
        return false;
    }
    if (linebytes * 8 < static_cast<size_t>(width) * bits || linebytes > 4096) {
        reason = "not a PCX that can be read: " + std::to_string(linebytes) + " bytes a line for " +
                 std::to_string(width) + " pixels";
        return false;
    }
    std::vector<uint32_t> palette(256, 0);
    if (bits == 8 && planes == 1) {
        if (length < PCX_HEADER + 769 || data[length - 769] != 0x0C) {
            reason = "not a PCX that can be read: its 256-colour palette is missing";
            return false;
        }
        const uint8_t *p = data + length - 768;
        for (int i = 0; i < 256; ++i)
            palette[i] = static_cast<uint32_t>(p[3 * i] << 16 | p[3 * i + 1] << 8 | p[3 * i + 2]);
        length -= 769;
    } else if (data[1] == 3) {
        for (int i = 0; i < EGA_COLOURS; ++i) palette[i] = egapalette[i];
    } else {
        for (int i = 0; i < 16; ++i)
            palette[i] = static_cast<uint32_t>(data[16 + 3 * i] << 16 | data[17 + 3 * i] << 8 |
                                               data[18 + 3 * i]);
    }
    // The scan lines: planes x linebytes decoded bytes each, runs free to cross planes.
    size_t scan = linebytes * static_cast<size_t>(planes);
    std::vector<uint8_t> lines(scan * static_cast<size_t>(height));
    size_t at = PCX_HEADER, got = 0;
    while (got < lines.size()) {
        if (at >= length) {
            reason = "not a PCX that can be read: its pixels are cut off at line " +
                     std::to_string(got / scan + 1);
            return false;
        }
        uint8_t b = data[at++];
        size_t run = 1;
        if (b >= 0xC0) {
            run = b & 0x3F;
            if (at >= length) {
                reason = "not a PCX that can be read: its pixels are cut off at line " +
                         std::to_string(got / scan + 1);
                return false;
            }
            b = data[at++];
        }
        // A run may pass the end of a scan line, as some writers let it; it stops at the last.
        for (; run > 0 && got < lines.size(); --run) lines[got++] = b;
    }
    icon = iconpicture{};
    icon.width = static_cast<int>(width), icon.height = static_cast<int>(height);
    icon.pixels.resize(static_cast<size_t>(width) * height);
    colourmapper mapper;
    mapper.nearest = options.nearest;
    mapper.hint = options.nearesthint;
    for (long y = 0; y < height; ++y) {
        const uint8_t *line = &lines[scan * static_cast<size_t>(y)];
        for (long x = 0; x < width; ++x) {
            uint32_t rgb;
            if (truecolour) {
                rgb = static_cast<uint32_t>(line[x] << 16 | line[linebytes + x] << 8 |
                                            line[2 * linebytes + x]);
            } else {
                unsigned index = 0;
                if (planes == 4) {
                    for (int p = 0; p < 4; ++p)
                        index |= ((line[p * linebytes + x / 8] >> (7 - x % 8)) & 1u) << p;
                } else {
                    size_t bit = static_cast<size_t>(x) * bits;
                    index = (line[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                }
                if (!mapper.mapentry(index, palette[index], static_cast<int>(x),
                                     static_cast<int>(y),
                                     icon.pixels[static_cast<size_t>(y) * width + x], reason))
                    return false;
                continue;
            }
            if (!mapper.map(rgb, static_cast<int>(x), static_cast<int>(y),
                            icon.pixels[static_cast<size_t>(y) * width + x], reason))
                return false;
        }
    }
    note = changednote(mapper.changed);
    return true;
}

bool writepcx(const iconpicture &icon, const convertoptions &, const std::string &,
              std::vector<uint8_t> &out, std::string &) {
    size_t linebytes = (static_cast<size_t>(icon.width) + 15) / 16 * 2;
    out.assign(PCX_HEADER, 0);
    out[0] = 0x0A, out[1] = 5, out[2] = 1, out[3] = 1;
    put16(out, 8, static_cast<unsigned>(icon.width - 1));
    put16(out, 10, static_cast<unsigned>(icon.height - 1));
    put16(out, 12, 75), put16(out, 14, 75);
    for (int c = 0; c < EGA_COLOURS; ++c) {
        out[16 + 3 * c] = egared(c), out[17 + 3 * c] = egagreen(c), out[18 + 3 * c] = egablue(c);
    }
    out[65] = 4;
    put16(out, 66, static_cast<unsigned>(linebytes));
    put16(out, 68, 1);
    // The icon file holds each row as its planes 3 to 0, leftmost pixel in bit 7, as a PCX
    // holds its planes 0 to 3: each plane's bytes are copied, padded to the even line length.
    std::vector<uint8_t> file = encodeicon(icon);
    size_t planebytes = (static_cast<size_t>(icon.width) + 7) / 8;
    std::vector<uint8_t> line(linebytes, 0);
    out.reserve(PCX_HEADER + 8 * linebytes * static_cast<size_t>(icon.height));
    for (int y = 0; y < icon.height; ++y) {
        const uint8_t *row = &file[ICON_HEADER + 4 * planebytes * static_cast<size_t>(y)];
        // Each plane's line encoded alone, as the oldest readers expect.
        for (int p = 0; p < 4; ++p) {
            std::copy(row + (3 - p) * planebytes, row + (4 - p) * planebytes, line.begin());
            encoderuns(line.data(), linebytes, out);
        }
    }
    return true;
}
