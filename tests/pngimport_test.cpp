// PNG pictures brought in as icons: a palette index past the palette is refused with the
// pixel's place and the index, a picture too large is refused with its size as the file gives
// it, and an animated PNG gives its default image with a note of the frames left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "platform/palette.h"
#include "png/pngfile.h"

namespace {

using bytes = std::vector<uint8_t>;

uint32_t crc32of(const uint8_t *data, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A PNG of w x h palette pixels, all 0 but the one at (x, y), with a palette of the first
// colours EGA colours: written with all sixteen (libpng writes no index past its palette), then
// its palette chunk cut short.
bytes palettepng(int w, int h, int colours, int x, int y, uint8_t index) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h, 0);
    pixels[static_cast<size_t>(y) * w + x] = index;
    std::vector<uint32_t> palette(256, 0);
    std::copy(egapalette, egapalette + EGA_COLOURS, palette.begin());
    bytes png;
    std::string reason;
    EXPECT_TRUE(encodeindexedpng(w, h, pixels.data(), static_cast<size_t>(w), palette.data(),
                                 index < 16 ? 16 : 256, index < 16 ? 4 : 8, {}, png, reason))
        << reason;
    bytes out(png.begin(), png.begin() + 8);
    for (size_t at = 8; at + 12 <= png.size();) {
        size_t size =
            static_cast<size_t>(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        bytes chunk(png.begin() + at + 4, png.begin() + at + 8 + size);
        at += 12 + size;
        if (std::memcmp(chunk.data(), "PLTE", 4) == 0) chunk.resize(4 + 3 * colours);
        size_t data = chunk.size() - 4;
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(data >> shift));
        out.insert(out.end(), chunk.begin(), chunk.end());
        uint32_t crc = crc32of(chunk.data(), chunk.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(crc >> shift));
    }
    return out;
}

TEST(pngimport, aPaletteIndexPastThePaletteIsRefused) {
    const struct {
        int w, h, colours, x, y;
        uint8_t index;
        const char *fault;  // null: read
    } cases[] = {
        {8, 8, 4, 3, 5, 9, "pixel (3, 5) has palette index 9, past the palette's 4 colours"},
        {8, 8, 4, 7, 7, 4, "pixel (7, 7) has palette index 4, past the palette's 4 colours"},
        {16, 2, 1, 15, 1, 1, "pixel (15, 1) has palette index 1, past the palette's 1 colour"},
        {8, 8, 16, 0, 0, 200, "pixel (0, 0) has palette index 200, past the palette's 16 colours"},
        {8, 8, 4, 3, 5, 3, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " of " + std::to_string(c.colours));
        bytes png = palettepng(c.w, c.h, c.colours, c.x, c.y, c.index);
        iconpicture icon;
        long changed = 0;
        std::string reason;
        bool read = pngtoicon(png.data(), png.size(), false, 0, icon, changed, reason);
        EXPECT_EQ(read, c.fault == nullptr) << reason;
        if (c.fault) {
            EXPECT_EQ(reason, c.fault);
        } else {
            EXPECT_EQ(icon.pixels[static_cast<size_t>(c.y) * c.w + c.x], c.index);
        }
    }
}

// The signature and a header chunk of the given size: enough for the size to be judged.
bytes pngheaderonly(uint32_t w, uint32_t h) {
    bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
    for (uint8_t v : {8, 3, 0, 0, 0, 0, 0, 0, 0}) b.push_back(v);
    return b;
}

TEST(pngimport, aTooLargePictureIsRefusedWithItsOwnSize) {
    const struct {
        uint32_t w, h;
    } cases[] = {{100000, 100000}, {65536, 10}, {10, 70000}, {2147483647u, 1}};
    for (const auto &c : cases) {
        bytes png = pngheaderonly(c.w, c.h);
        iconpicture icon;
        long changed = 0;
        std::string reason;
        EXPECT_FALSE(pngtoicon(png.data(), png.size(), false, 0, icon, changed, reason));
        EXPECT_EQ(reason, "the picture is " + std::to_string(c.w) + " x " + std::to_string(c.h) +
                              ": Size too large. Width <= 192, Height <= 174.");
    }
}

// The chunk's bytes as a PNG holds them: length, type and data, CRC.
bytes pngchunkbytes(const std::string &type, const bytes &data) {
    // Sized once and filled in place (gcc 12 at -O3 misreads growing inserts as overreads).
    uint32_t length = static_cast<uint32_t>(data.size());
    bytes out(12 + data.size());
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(length >> (24 - 8 * i));
        out[4 + i] = static_cast<uint8_t>(type[i]);
    }
    std::copy(data.begin(), data.end(), out.begin() + 8);
    uint32_t crc = crc32of(out.data() + 4, 4 + data.size());
    for (int i = 0; i < 4; ++i)
        out[8 + data.size() + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    return out;
}

// An animated PNG is its default image, and the note says what was left out.
TEST(pngimport, anAnimatedPngGivesItsDefaultImageWithANote) {
    iconpicture icon;
    icon.width = 5;
    icon.height = 3;
    for (int i = 0; i < 15; ++i) icon.pixels.push_back(static_cast<uint8_t>(i));
    bytes still;
    std::string reason;
    ASSERT_TRUE(icontopng(icon, 1, false, still, reason)) << reason;
    const struct {
        uint32_t frames;
        bool defaultframe;  // a frame control chunk before the image data
        const char *note;
    } cases[] = {
        {3, true, "an animated PNG: its default image converted, its other 2 frames left out"},
        {2, true, "an animated PNG: its default image converted, its other 1 frame left out"},
        {2, false, "an animated PNG: its default image converted, its other 2 frames left out"},
        {1, true, ""},
        {0, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + (c.defaultframe ? " with" : " without"));
        // acTL (and fcTL) go just before the first IDAT, an fdAT after it.
        size_t at = 8;
        while (std::memcmp(&still[at + 4], "IDAT", 4) != 0)
            at += 12 + (still[at] << 24 | still[at + 1] << 16 | still[at + 2] << 8 | still[at + 3]);
        bytes png(still.begin(), still.begin() + at), frame(26, 0);
        if (c.frames) {
            bytes actl = {0, 0, 0, static_cast<uint8_t>(c.frames), 0, 0, 0, 0};
            bytes a = pngchunkbytes("acTL", actl);
            png.insert(png.end(), a.begin(), a.end());
        }
        if (c.defaultframe) {
            bytes f = pngchunkbytes("fcTL", frame);
            png.insert(png.end(), f.begin(), f.end());
        }
        size_t idat =
            12 + (still[at] << 24 | still[at + 1] << 16 | still[at + 2] << 8 | still[at + 3]);
        png.insert(png.end(), still.begin() + at, still.begin() + at + idat);
        if (c.frames > 1) {
            bytes f = pngchunkbytes("fcTL", frame), d = pngchunkbytes("fdAT", {0, 0, 0, 1, 0});
            png.insert(png.end(), f.begin(), f.end());
            png.insert(png.end(), d.begin(), d.end());
        }
        png.insert(png.end(), still.begin() + at + idat, still.end());
        iconpicture back;
        std::string note;
        ASSERT_TRUE(
            readicon(FORMAT_PNG, png.data(), png.size(), convertoptions{}, back, note, reason))
            << reason;
        EXPECT_EQ(back.pixels, icon.pixels);
        EXPECT_EQ(note, c.note);
    }
}

}  // namespace
