// Icon files through the converter's other forms and back, byte for byte: any bytes the editor
// accepts as an icon, set bits past the width and odd tails among them, come back from a PNG
// (at its own size and enlarged) and from the text form unchanged.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "image/iconfile.h"

namespace {

using bytes = std::vector<uint8_t>;

// w x h icon file bytes with every pixel byte random (padding bits included) and a random tail
// of 0 to 3 bytes.
bytes randomicon(int w, int h, std::mt19937 &random) {
    bytes b(iconpixelend(w, h) + random() % 4);
    for (uint8_t &v : b) v = static_cast<uint8_t>(random());
    writeiconheader(b.data(), w, h);
    return b;
}

TEST(roundtrip, everyIconComesBackByteForByte) {
    std::mt19937 random(1234);
    const struct {
        const char *name;
        convertformat format;
        int scale;
        bool aspect;
    } forms[] = {
        {"PNG", FORMAT_PNG, 1, false},
        {"PNG at scale 3, 4:3", FORMAT_PNG, 3, true},
        {"text", FORMAT_TXT, 1, false},
    };
    int padded = 0;
    for (int w = 1; w <= 17; ++w) {
        for (int h : {1, 2, 5}) {
            bytes file = randomicon(w, h, random);
            iconpicture icon;
            std::string reason, note;
            convertoptions options;
            ASSERT_TRUE(
                readicon(FORMAT_ICON, file.data(), file.size(), options, icon, note, reason))
                << reason;
            padded += !icon.padding.empty();
            for (const auto &f : forms) {
                SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(w) + " x " +
                             std::to_string(h));
                options.scale = f.scale;
                options.aspect = f.aspect;
                bytes out;
                ASSERT_TRUE(writeicon(f.format, icon, options, "T", false, out, reason)) << reason;
                iconpicture back;
                ASSERT_TRUE(readicon(f.format, out.data(), out.size(), convertoptions{}, back, note,
                                     reason))
                    << reason;
                EXPECT_EQ(encodeicon(back), file);
            }
        }
    }
    // Widths of 8 and 16 have no padding bits; nearly every other icon has some set.
    EXPECT_GT(padded, 40);
}

// A text form's padding line must fit the icon: one byte a plane row, bits past the width only;
// and no line may be longer than any line of an icon's text.
TEST(roundtrip, aTextLineThatDoesNotFitIsRefused) {
    const struct {
        std::string text;
        const char *fault;  // null: read
    } cases[] = {
        {"FFF\npadding 1F 00 00 00\n", nullptr},
        {"FFF\npadding 1F 00 00\n", "line 2: the padding holds one byte a plane row (4)"},
        {"FFF\npadding 20 00 00 00\n", "line 2: the padding holds one byte a plane row (4)"},
        {"FFF\npadding 1F 00 00 00\nFFF\n", "line 3: rows may not follow the padding"},
        {"FFF\npadding 1\n", "line 2: the padding holds bytes as two hex digits each, apart"},
        {"FFF\npadding 01 00 00 00\ntail 01\n", nullptr},
        {"FFF\n# " + std::string(TEXT_LINE_LIMIT, 'x') + "\n",
         "line 2: longer than 262144 bytes, more than any line of an icon's text holds"},
        {"FFF\n# " + std::string(TEXT_LINE_LIMIT - 2, 'x') + "\n", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        iconpicture icon;
        std::string reason;
        bool read = texttoicon(reinterpret_cast<const uint8_t *>(c.text.data()), c.text.size(),
                               icon, reason);
        EXPECT_EQ(read, c.fault == nullptr) << reason;
        if (c.fault) {
            EXPECT_EQ(reason.rfind(c.fault, 0), 0u) << reason;
        }
    }
}

}  // namespace
