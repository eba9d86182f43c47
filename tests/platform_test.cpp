// The graphics surface, the mouse driver and the keyboard queue, in process on the headless
// host. Drawings are checked over the whole screen: the pixels an operation must set have its
// colour and every other pixel keeps the background it had, so clipping that wraps into the next
// row or spills past an edge shows. Image buffers are built with the icon codec, which the image
// tests check against the layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "image/iconfile.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/tickclock.h"
#include "testutil.h"

namespace {

using screenshot = std::vector<uint8_t>;
using pixelrule = std::function<bool(int x, int y)>;

// The rows of screenbuf lie one after another, so the copy is a flat array in which pixel (x, y)
// sits at y * SCREEN_WIDTH + x. Every comparison below indexes a screenshot that way.
screenshot snap() {
    return screenshot(&screenbuf[0][0], &screenbuf[0][0] + SCREEN_WIDTH * SCREEN_HEIGHT);
}

// Sets the whole screen to one colour without going through the operations under test.
void paper(int colour) {
    // screenbuf has one byte per pixel, so a single memset sets them all. The colour is stored
    // unmasked, which is why callers pass 0 to 15.
    std::memset(screenbuf, colour, sizeof screenbuf);
}

// The pixels for which drawn(x, y) holds have colour; all others are as in before.
::testing::AssertionResult drawnexactly(const screenshot &before, const pixelrule &drawn,
                                        int colour) {
    // The rule is asked about screen pixels alone, so a rule for a clipped shape can leave out the
    // far bound: "x >= 630" already means 630 to 639. The scan stops at the first wrong pixel in
    // row order and names it.
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            int want = drawn(x, y) ? colour : before[static_cast<size_t>(y) * SCREEN_WIDTH + x];
            if (screenbuf[y][x] != want)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is "
                                                     << int(screenbuf[y][x]) << ", not " << want;
        }
    }
    return ::testing::AssertionSuccess();
}

// Unlike drawnexactly this gives no position. It suits checks that nothing at all was drawn, or
// that a drawing was undone.
bool unchanged(const screenshot &before) {
    return std::memcmp(before.data(), screenbuf, before.size()) == 0;
}

// An image in the planar buffer layout, from colours given row by row.
std::vector<uint8_t> encode(int w, int h, const std::function<int(int, int)> &colour,
                            size_t trailer = 2, uint8_t trailerbyte = 0) {
    // The pixels go in row by row, as the icon picture holds them, and the tail becomes the bytes
    // after the planes. A 3 x 2 image with the default trailer comes to 4 header bytes, 4 planes *
    // 1 byte * 2 rows and 2 trailer bytes, 14 in all.
    iconpicture icon;
    icon.width = w;
    icon.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) icon.pixels.push_back(static_cast<uint8_t>(colour(x, y)));
    icon.tail.assign(trailer, trailerbyte);
    return encodeicon(icon);
}

// A pattern in which neighbouring pixels differ in several planes and every colour occurs.
int pattern(int x, int y) {
    // A step right adds 7 and a step down adds 11, modulo 16. As 7 is odd, any 16 pixels in a row
    // go through all sixteen colours. The first two are 3 (0011) and 10 (1010), which differ in
    // two planes. Narrow images hold fewer colours: a 1 x 1 image is just colour 3.
    return (x * 7 + y * 11 + 3) & 15;
}

// Each test gets its own headless host, started before its body and stopped after it, also when an
// ASSERT leaves the body early. Drawing tests still call paper() first, so that the background is
// one they chose.
class surface : public ::testing::Test {
   protected:
    void SetUp() override { startheadless(); }
    void TearDown() override { stopheadless(); }
};

// ---- line, rectangle, bar: inclusive ends and clipping ----

struct segment {
    // The label goes into the failure trace, and drawn is the expected result worked out
    // independently of line(): a condition on x and y, not a list of pixels.
    const char *what;
    int x1, y1, x2, y2;
    pixelrule drawn;
};

TEST_F(surface, straightLinesIncludeBothEndsAndAreClippedToTheScreen) {
    // Reversed segments must give the same pixels as forward ones. For clipped ones the part on
    // the screen has to stay where the whole line would put it: from -3,-3 to 3,3 the four pixels
    // 0,0 to 3,3 remain. In the reversed anti-diagonal x + y stays 310 from 110,200 to 100,210.
    const segment cases[] = {
        {"horizontal", 10, 20, 30, 20, [](int x, int y) { return y == 20 && x >= 10 && x <= 30; }},
        {"horizontal, right to left", 30, 21, 10, 21,
         [](int x, int y) { return y == 21 && x >= 10 && x <= 30; }},
        {"vertical", 5, 40, 5, 60, [](int x, int y) { return x == 5 && y >= 40 && y <= 60; }},
        {"vertical, bottom to top", 6, 60, 6, 40,
         [](int x, int y) { return x == 6 && y >= 40 && y <= 60; }},
        {"one pixel", 7, 7, 7, 7, [](int x, int y) { return x == 7 && y == 7; }},
        {"diagonal", 100, 100, 110, 110,
         [](int x, int y) { return x - y == 0 && x >= 100 && x <= 110; }},
        {"anti-diagonal, reversed", 110, 200, 100, 210,
         [](int x, int y) { return x + y == 310 && x >= 100 && x <= 110; }},
        {"past the left edge", -5, 3, 5, 3, [](int x, int y) { return y == 3 && x <= 5; }},
        {"past the right edge", 630, 10, 700, 10, [](int x, int y) { return y == 10 && x >= 630; }},
        {"past the top", 9, -4, 9, 2, [](int x, int y) { return x == 9 && y <= 2; }},
        {"past the bottom", 3, 345, 3, 360, [](int x, int y) { return x == 3 && y >= 345; }},
        {"diagonal through the corner", -3, -3, 3, 3,
         [](int x, int y) { return x == y && x <= 3; }},
        {"wholly off the screen", -10, -10, -1, -1, [](int, int) { return false; }},
        {"along the right edge below", 639, 340, 639, 400,
         [](int x, int y) { return x == 639 && y >= 340; }},
    };
    for (const segment &c : cases) {
        SCOPED_TRACE(c.what);
        // The background has to be painted and copied before the line is drawn, since the copy
        // says what the untouched pixels must be. Colours 2 and 14 differ, so both a missing pixel
        // and a stray one show.
        paper(2);
        screenshot before = snap();
        setcolor(14);
        line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_TRUE(drawnexactly(before, c.drawn, 14));
    }
}

// Any other slope: both ends, one pixel per step along the longer axis, each within a pixel of
// the ideal line, and nothing else.
TEST_F(surface, slopedLinesAreSolidAndOnePixelWide) {
    // The lines run from the centre to the border of a square of 19 x 19 pixels in the middle of
    // the screen, well away from the edges, so clipping plays no part here.
    const int cx = 320, cy = 175, r = 9;
    for (int dx = -r; dx <= r; ++dx) {
        for (int dy = -r; dy <= r; ++dy) {
            // Keeps the end points on the border of the square, where at least one offset is 9 or
            // -9. That gives 19 * 19 - 17 * 17 = 72 directions, each with a longer axis of 9
            // steps.
            if (std::abs(dx) != r && std::abs(dy) != r) continue;
            SCOPED_TRACE("to " + std::to_string(dx) + "," + std::to_string(dy));
            paper(0);
            setcolor(9);
            line(cx, cy, cx + dx, cy + dy);
            EXPECT_EQ(getpixel(cx, cy), 9);
            EXPECT_EQ(getpixel(cx + dx, cy + dy), 9);
            // The longer axis is the one that advances by one pixel per step. Exact diagonals
            // count as x-major, which makes no difference as both axes then move together.
            bool xmajor = std::abs(dx) >= std::abs(dy);
            int steps = xmajor ? std::abs(dx) : std::abs(dy);
            int count = 0;
            for (int y = 0; y < SCREEN_HEIGHT; ++y)
                for (int x = 0; x < SCREEN_WIDTH; ++x) count += screenbuf[y][x] == 9;
            // The count covers the whole screen, while the loop below looks only near the line.
            // With ten pixels in total and one found at each of the ten steps, no pixel is left
            // over to be elsewhere.
            EXPECT_EQ(count, steps + 1);
            for (int s = 0; s <= steps; ++s) {
                int hits = 0;
                // Walks across the line at this step, from 10 pixels on one side of the start to
                // 10 on the other. The line can be at most 9 away, so a second pixel beside either
                // extreme would also be met.
                for (int t = -r - 1; t <= r + 1; ++t) {
                    int x = xmajor ? cx + (dx < 0 ? -s : s) : cx + t;
                    int y = xmajor ? cy + t : cy + (dy < 0 ? -s : s);
                    if (getpixel(x, y) != 9) continue;
                    ++hits;
                    // The double keeps the division from being cut to whole pixels. For dx = 9, dy
                    // = 4 and x = cx + 3 the ideal y is cy + 12 / 9 = cy + 1.33, so cy + 1 and cy
                    // + 2 both pass. The divisor is the longer offset, 9 or -9, and so never zero.
                    double ideal =
                        xmajor ? cy + dy * double(x - cx) / dx : cx + dx * double(y - cy) / dy;
                    EXPECT_LT(std::fabs((xmajor ? y : x) - ideal), 1.0) << "step " << s;
                }
                // No hit would be a gap in the line, two a place where it is thicker than one
                // pixel.
                EXPECT_EQ(hits, 1) << "step " << s;
            }
        }
    }
}

struct box {
    // The corners are passed to rectangle() and bar() just as they stand here, so they may be
    // reversed or off the screen. The rules below sort them, not the table.
    const char *what;
    int left, top, right, bottom;
};

// The closed rectangle with the given corners in any order; only screen pixels are asked.
bool inside(const box &b, int x, int y) {
    // Sorting each axis on its own makes every corner order the same rectangle: 30,25 to 10,20
    // becomes x 10 to 30 and y 20 to 25.
    int l = std::min(b.left, b.right), r = std::max(b.left, b.right);
    int t = std::min(b.top, b.bottom), d = std::max(b.top, b.bottom);
    return x >= l && x <= r && y >= t && y <= d;
}
bool onoutline(const box &b, int x, int y) {
    int l = std::min(b.left, b.right), r = std::max(b.left, b.right);
    int t = std::min(b.top, b.bottom), d = std::max(b.top, b.bottom);
    // The edges are those of the unclipped box. For -5,-5 to 10,10 the left and top edges are off
    // the screen, so just the right and bottom ones are expected, and no line along the screen's
    // border where the box is cut. Without inside() an edge would run on over the whole screen.
    return inside(b, x, y) && (x == l || x == r || y == t || y == d);
}

// Shared by the outline and the fill test, so both face the same corner orders, degenerate boxes
// and overlaps with the edges. A box of one row or one column is all outline, so there the two
// tests expect the same shape.
const box boxes[] = {
    {"ordinary", 10, 20, 30, 25},
    {"corners reversed", 30, 25, 10, 20},
    {"one pixel", 5, 5, 5, 5},
    {"one row", 5, 9, 12, 9},
    {"one column", 50, 9, 50, 19},
    {"past the top left", -5, -5, 10, 10},
    {"past the right edge", 630, 100, 700, 110},
    {"past the bottom right", 630, 340, 700, 400},
    {"the whole screen", 0, 0, 639, 349},
};

TEST_F(surface, rectangleDrawsTheOutlineWithItsCornersAndClips) {
    // Besides the outline this checks the interior: drawnexactly wants the background colour 4
    // there, so a rectangle that was filled would fail for every box that has an inside.
    for (const box &b : boxes) {
        SCOPED_TRACE(b.what);
        paper(4);
        screenshot before = snap();
        setcolor(11);
        rectangle(b.left, b.top, b.right, b.bottom);
        EXPECT_TRUE(drawnexactly(
            before, [&](int x, int y) { return onoutline(b, x, y); }, 11));
    }
}

TEST_F(surface, barFillsAllFourEdgesWithoutOutlineAndClips) {
    for (const box &b : boxes) {
        SCOPED_TRACE(b.what);
        paper(4);
        screenshot before = snap();
        setcolor(14);  // the drawing colour plays no part in a bar
        // The fill colour differs from the drawing colour just set. An edge painted in 14, or a
        // fill that took its colour from setcolor, is therefore reported.
        setfillstyle(SOLID_FILL, 10);
        bar(b.left, b.top, b.right, b.bottom);
        EXPECT_TRUE(drawnexactly(
            before, [&](int x, int y) { return inside(b, x, y); }, 10));
    }
}

// ---- pixels and colours ----

TEST_F(surface, onlyTheLowFourBitsOfAColourCount) {
    // The expected colour is given & 15: 0x2A is 32 + 10 and gives 10, 0x108 is 256 + 8 and gives
    // 8, and -1 has all bits set and gives 15.
    const struct {
        int given, drawn;
    } colours[] = {{16, 0}, {17, 1}, {31, 15}, {0x2A, 10}, {-1, 15}, {0x108, 8}};
    for (const auto &c : colours) {
        SCOPED_TRACE("colour " + std::to_string(c.given));
        // None of the expected colours is 7, so an operation that draws nothing cannot pass by
        // leaving the paper in place.
        paper(7);
        putpixel(1, 1, c.given);
        EXPECT_EQ(getpixel(1, 1), c.drawn) << "putpixel";
        // This one setting serves the line, the outline and the text. The shapes stand side by
        // side in separate columns, so each pixel read below comes from the operation named with
        // it.
        setcolor(c.given);
        line(10, 1, 12, 1);
        EXPECT_EQ(getpixel(11, 1), c.drawn) << "line";
        rectangle(20, 1, 22, 3);
        EXPECT_EQ(getpixel(20, 3), c.drawn) << "rectangle";
        // Character 0xDB is a solid 8 x 8 block, so 33,4 is certain to be set. With a letter the
        // check would depend on its shape.
        outtextxy(30, 1, "\xDB");
        EXPECT_EQ(getpixel(33, 4), c.drawn) << "outtextxy";
        setfillstyle(SOLID_FILL, c.given);
        bar(40, 1, 42, 3);
        EXPECT_EQ(getpixel(41, 2), c.drawn) << "bar";
    }
}

TEST_F(surface, pixelsOffTheScreenAreNeitherWrittenNorReadFromTheNextRow) {
    // In a buffer addressed as y * 640 + x, the point -1,1 would land on 639,0 and the point 640,0
    // on 0,1. Others, such as 0,350 and -1,0, would fall after or before the buffer.
    const struct {
        int x, y;
    } outside[] = {{-1, 0},    {640, 0},  {0, -1},    {0, 350},
                   {639, 350}, {-1, 349}, {640, 349}, {-1, 1}};
    paper(0);
    screenshot black = snap();
    for (const auto &p : outside) putpixel(p.x, p.y, 9);
    EXPECT_TRUE(unchanged(black));
    // With every screen pixel at 9, an off-screen read that reached a neighbouring row gives 9.
    paper(9);
    // The value for an off-screen pixel is left open here except that it must be a colour from 0
    // to 15 and not the 9 that fills the screen.
    for (const auto &p : outside) {
        int c = getpixel(p.x, p.y);
        EXPECT_TRUE(c >= 0 && c <= 15) << p.x << "," << p.y;
        EXPECT_NE(c, 9) << p.x << "," << p.y;
    }
    // The first and the last pixel of the screen must still work, so that a bounds test which is
    // one too strict is noticed as well.
    putpixel(639, 349, 3);
    EXPECT_EQ(getpixel(639, 349), 3);
    putpixel(0, 0, 5);
    EXPECT_EQ(getpixel(0, 0), 5);
}

// ---- text ----

bool glyphbit(unsigned char code, int col, int row) {
    // The highest bit is the leftmost column: column 0 tests 0x80 and column 7 tests 0x01. The
    // code is unsigned so that 0xDB indexes entry 219 and not a negative one.
    return font8x8[code][row] & (0x80 >> col);
}

TEST_F(surface, textDrawsOnlyTheGlyphPixelsOfEachCharacter) {
    std::vector<unsigned char> codes;
    for (int c = 32; c < 127; ++c) codes.push_back(static_cast<unsigned char>(c));
    // The block is added to the 95 printable characters because its code is above 127. Where char
    // is signed it reaches outtextxy as a negative value and must still find its glyph.
    codes.push_back(0xDB);
    for (unsigned char code : codes) {
        SCOPED_TRACE("code " + std::to_string(code));
        paper(4);
        screenshot before = snap();
        setcolor(15);
        char text[2] = {static_cast<char>(code), 0};
        outtextxy(101, 50, text);
        // An ASSERT, as a fault in the text drawing would otherwise be repeated for each of the 96
        // codes.
        ASSERT_TRUE(drawnexactly(
            before,
            [&](int x, int y) {
                return x >= 101 && x < 109 && y >= 50 && y < 58 && glyphbit(code, x - 101, y - 50);
            },
            15));
    }
}

TEST(font, printableGlyphsAreVisibleAndDistinctAndTheBlockIsSolid) {
    // Other tests count on these two shapes: they draw the block where each pixel of a cell must
    // be set.
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(font8x8[' '][row], 0) << "space, row " << row;
        EXPECT_EQ(font8x8[0xDB][row], 0xFF) << "block, row " << row;
    }
    auto blank = [](int c) {
        for (uint8_t bits : font8x8[c])
            if (bits) return false;
        return true;
    };
    // Starts after the space, which is blank and was checked above. The inner loop starts at a +
    // 1, so each pair of characters is compared once.
    for (int a = 33; a < 127; ++a) {
        EXPECT_FALSE(blank(a)) << "'" << char(a) << "' has no pixels";
        for (int b = a + 1; b < 127; ++b)
            EXPECT_NE(font8x8[a], font8x8[b])
                << "'" << char(a) << "' and '" << char(b) << "' look alike";
    }
}

TEST_F(surface, characterNotWhollyOnScreenIsSkipped) {
    // A cell covers x to x + 7. At 576 the eighth character ends at 576 + 63 = 639 and the ninth
    // would start at 640. At 633 the only cell would end at 640, so nothing is drawn. Downwards,
    // 342 + 7 = 349 still fits and 343 does not.
    const struct {
        const char *what;
        int x, y, length;
    } cases[] = {
        {"nine characters at x = 576 show eight", 576, 100, 9},
        {"ends on the last column", 632, 0, 1},
        {"one pixel past the right edge", 633, 0, 1},
        {"one pixel left of the screen, the next one shown", -1, 10, 2},
        {"a whole cell left of the screen", -8, 20, 2},
        {"one pixel above the screen", 100, -1, 3},
        {"ends on the last row", 100, 342, 3},
        {"one pixel below the screen", 100, 343, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        paper(1);
        screenshot before = snap();
        setcolor(13);
        // Solid blocks set every pixel of their cells, so a character drawn in part cannot go
        // unnoticed the way the empty margin of a letter could.
        std::string blocks(static_cast<size_t>(c.length), '\xDB');
        outtextxy(c.x, c.y, blocks.c_str());
        EXPECT_TRUE(drawnexactly(
            before,
            [&](int x, int y) {
                // A skipped character still takes up its place: cell i starts at x + 8 * i
                // whatever happened to those before it. With x = -1 the first cell is dropped and
                // the second covers 7 to 14.
                for (int i = 0; i < c.length; ++i) {
                    int cx = c.x + 8 * i;
                    bool whole = cx >= 0 && cx + 7 <= 639 && c.y >= 0 && c.y + 7 <= 349;
                    if (whole && x >= cx && x <= cx + 7 && y >= c.y && y <= c.y + 7) return true;
                }
                return false;
            },
            13));
    }
}

TEST_F(surface, textRedrawnInColourZeroErasesItFromBlack) {
    paper(0);
    screenshot black = snap();
    const char *text = "Pixomat {~} 0123 @#$% WMgjy";
    setcolor(15);
    outtextxy(13, 300, text);
    // Without this, text that drew nothing at all would pass the last check, as the screen would
    // be black from start to finish.
    ASSERT_FALSE(unchanged(black));
    setcolor(0);
    outtextxy(13, 300, text);
    EXPECT_TRUE(unchanged(black));
}

// ---- image buffers ----

TEST_F(surface, imagesizeGivesTheBufferLengthAndFailsAt64K) {
    // The rectangle starts at 1,1, so right and bottom are also its width and height. The length
    // is 4 + 4 * B * height + 2, where B = (width + 7) / 8 is the bytes of one plane row. For the
    // largest icon that is 4 + 4 * 24 * 174 + 2 = 16710.
    const struct {
        int right, bottom;
        long length;
    } sizes[] = {
        {1, 1, 10},         // B = 1
        {8, 1, 10},         // a full byte
        {9, 2, 22},         // B = 2, the second byte holds one pixel
        {192, 174, 16710},  // the largest icon
        {8, 16382, 65534},  // the longest buffer below 64 KB
        {8, 16383, -1},     // 65538
        {640, 205, -1},     // 4 * 80 * 205 + 6 = 65606
        {640, 350, -1},     // the whole screen
    };
    for (const auto &s : sizes) {
        SCOPED_TRACE(std::to_string(s.right) + " x " + std::to_string(s.bottom));
        // This discarded call takes any error left from an earlier step, so the check at the end
        // of the round sees the outcome of this imagesize alone.
        graphresult();
        EXPECT_EQ(imagesize(1, 1, s.right, s.bottom), s.length);
        EXPECT_EQ(graphresult(), s.length < 0 ? grError : grOk);
    }
}

// Top row 15, 1, 0; bottom row 4, 12, 9.
int example(int x, int y) {
    // Valid for x from 0 to 2 and y from 0 to 1 only. The callers test that a pixel is in the
    // image before they ask.
    static const int colours[2][3] = {{15, 1, 0}, {4, 12, 9}};
    return colours[y][x];
}
// Two little-endian words, width - 1 = 2 and height - 1 = 1, then for each row one byte per plane,
// bit 3 of the colour first. In the top row 15, 1, 0 the planes of 8, 4 and 2 have just the first
// pixel (0x80) and the plane of 1 has two (0xC0). In the bottom row 4, 12, 9 the plane of 8 has
// the last two pixels, 0x60.
const std::vector<uint8_t> examplebytes = {0x02, 0x00, 0x01, 0x00, 0x80, 0x80,
                                           0x80, 0xC0, 0x60, 0xC0, 0x00, 0x20};

TEST_F(surface, getimageFillsTheWorkedExampleAndLeavesTheTrailer) {
    paper(15);  // the pixels right of the rectangle share its bytes and must not show
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) putpixel(100 + x, 50 + y, example(x, y));
    // The expected buffer is the 12 bytes of header and planes followed by the filler, because
    // getimage must leave the two trailer bytes as it found them.
    std::vector<uint8_t> want = examplebytes;
    want.push_back(0xEE), want.push_back(0xEE);
    std::vector<uint8_t> buf(14, 0xEE);
    getimage(100, 50, 102, 51, buf.data());
    EXPECT_EQ(buf, want);
    std::vector<uint8_t> reversed(14, 0xEE);
    getimage(102, 51, 100, 50, reversed.data());
    EXPECT_EQ(reversed, want) << "corners given right-bottom first";
    // A buffer that ends with the pixel data is enough: nothing is written after it.
    std::vector<uint8_t> exact(12, 0xEE);
    getimage(100, 50, 102, 51, exact.data());
    EXPECT_EQ(exact, examplebytes);
}

TEST_F(surface, everyColourSetsExactlyItsPlaneBits) {
    for (int colour = 0; colour < 16; ++colour) {
        SCOPED_TRACE("colour " + std::to_string(colour));
        // The paper has the opposite value in each plane, so a neighbour's bits let into the byte
        // would show for every colour, 0 and 15 included.
        paper(colour ^ 15);
        putpixel(321, 7, colour);
        std::vector<uint8_t> buf(10, 0x55);
        // Column 321 is bit 6 of its byte on a planar screen, but a buffer starts at its own left
        // edge: the pixel must arrive as 0x80. The header is four zeros, as width - 1 and height -
        // 1 are both 0.
        getimage(321, 7, 321, 7, buf.data());
        const uint8_t want[10] = {0,
                                  0,
                                  0,
                                  0,
                                  uint8_t(colour & 8 ? 0x80 : 0),
                                  uint8_t(colour & 4 ? 0x80 : 0),
                                  uint8_t(colour & 2 ? 0x80 : 0),
                                  uint8_t(colour & 1 ? 0x80 : 0),
                                  0x55,
                                  0x55};
        EXPECT_EQ(buf, std::vector<uint8_t>(want, want + 10));
    }
}

TEST_F(surface, putimageDrawsTheWorkedExampleIgnoringBitsBeyondTheWidth) {
    std::vector<uint8_t> clean = examplebytes;  // no trailer at all: it is never read
    std::vector<uint8_t> junk = examplebytes;
    // Three pixels use the top three bits of each plane byte, so 0x1F sets just the five bits that
    // belong to no pixel. The loop starts at 4 to leave the size words alone.
    for (size_t i = 4; i < junk.size(); ++i) junk[i] |= 0x1F;
    junk.push_back(0xFF), junk.push_back(0xFF);
    for (const std::vector<uint8_t> *buf : {&clean, &junk}) {
        SCOPED_TRACE(buf == &clean ? "clean buffer" : "low bits set beyond the width");
        paper(6);
        screenshot before = snap();
        putimage(203, 60, buf->data(), COPY_PUT);
        // Written out instead of using drawnexactly, because that expects a single colour and an
        // image has many.
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                bool in = x >= 203 && x < 206 && y >= 60 && y < 62;
                int want = in ? example(x - 203, y - 60) : before[static_cast<size_t>(y) * 640 + x];
                ASSERT_EQ(screenbuf[y][x], want) << x << "," << y;
            }
    }
}

TEST_F(surface, putimageThenGetimageRoundTripsAtAnyWidth) {
    // The widths lie below, on and just above a multiple of 8, where the number of bytes in a
    // plane row changes. The last image ends exactly on column 639.
    const struct {
        int w, h, x, y;
    } cases[] = {
        {1, 1, 0, 0},   {8, 1, 5, 7},     {9, 2, 100, 30},      {13, 3, 626, 346},
        {16, 2, 3, 50}, {17, 4, 333, 90}, {192, 174, 448, 144},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        // The trailer is filled with 0xA5 and the buffer read back starts as 0xFF, so a getimage
        // that wrote a trailer, or a putimage that drew it, can be told apart.
        std::vector<uint8_t> image = encode(c.w, c.h, pattern, 2, 0xA5);
        paper(0);
        screenshot before = snap();
        putimage(c.x, c.y, image.data(), COPY_PUT);
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                bool in = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                int want =
                    in ? pattern(x - c.x, y - c.y) : before[static_cast<size_t>(y) * 640 + x];
                ASSERT_EQ(screenbuf[y][x], want) << x << "," << y;
            }
        std::vector<uint8_t> back(image.size(), 0xFF);
        getimage(c.x, c.y, c.x + c.w - 1, c.y + c.h - 1, back.data());
        std::vector<uint8_t> want = image;
        // All bytes must come back as they went in, apart from the two of the trailer, which keep
        // the 0xFF of the receiving buffer.
        want[want.size() - 2] = want[want.size() - 1] = 0xFF;
        EXPECT_EQ(back, want);
    }
}

TEST_F(surface, putimageClipsAtTheEdgesOfTheScreen) {
    std::vector<uint8_t> image = examplebytes;
    const struct {
        const char *what;
        int x, y;
    } cases[] = {
        {"ends on the last column", 637, 10},
        {"would pass the right edge by one", 638, 10},
        {"starts left of the screen", -1, 10},
        {"starts above the screen", 10, -1},
        {"ends on the last row", 10, 348},
        {"bottom row below the screen", 10, 349},
        {"starts below the screen", 10, 350},
        {"bottom right corner, bottom row dropped", 637, 349},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        paper(8);
        screenshot before = snap();
        putimage(c.x, c.y, image.data(), COPY_PUT);
        // An image is dropped whole if it starts left of or above the screen or would pass the
        // right edge, but past the bottom just the lower rows are lost. At 637,349 the columns end
        // at 639, so the top row appears. At y = 350 this is still true, yet no screen row lies in
        // the image.
        bool drawn = c.x >= 0 && c.y >= 0 && c.x + 2 <= 639;
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                bool in = drawn && x >= c.x && x < c.x + 3 && y >= c.y && y < c.y + 2;
                int want =
                    in ? example(x - c.x, y - c.y) : before[static_cast<size_t>(y) * 640 + x];
                ASSERT_EQ(screenbuf[y][x], want) << x << "," << y;
            }
    }
}

// ---- the block operations against their pixel-by-pixel definition ----

// Random rectangles of 1 to 17 pixels across (every offset within a plane byte and across one
// or two byte boundaries, and now and then a wide one) at random places, a third of them
// against one of the edges of the screen or past it, over a random screen. Each fast operation
// is compared with its definition written one pixel at a time from the layout's rule, over the
// whole screen; the changed-row range and the row marks must cover every row that changed.
class blockops : public surface {
   protected:
    // The seed is fixed, so with the same standard library each run makes the same choices and a
    // failing round can be repeated. An extra draw anywhere shifts all the choices after it in
    // that test.
    std::mt19937 random{20260101};
    screenshot noise;
    void SetUp() override {
        // The host must be running before the screen is used, so the base class comes first. The
        // noise is then made once per test.
        surface::SetUp();
        noise.resize(SCREEN_WIDTH * SCREEN_HEIGHT);
        for (uint8_t &px : noise) px = static_cast<uint8_t>(uniform(0, 15));
    }
    // Both ends are included. The callers must keep lo <= hi, as the distribution is undefined
    // otherwise.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
    // The noise from a random place on, as a fresh screen with nothing marked changed.
    screenshot randomscreen() {
        // Turning one noise picture by a random distance gives a new screen without drawing
        // 224,000 random pixels in each round.
        size_t shift = static_cast<size_t>(uniform(0, SCREEN_WIDTH * SCREEN_HEIGHT - 1));
        std::rotate_copy(noise.begin(), noise.begin() + static_cast<long>(shift), noise.end(),
                         &screenbuf[0][0]);
        // Both kinds of change record are reset after the screen is filled and before the
        // operation under test runs, so the marks screenis() looks at come from that operation.
        screenshown();
        clearrowmarks(0, SCREEN_HEIGHT - 1);
        return snap();
    }
    // One time in ten a wide block, otherwise 1 to 17 pixels.
    int width() { return uniform(0, 9) == 0 ? uniform(18, 200) : uniform(1, 17); }
    // A start for an extent of n along an axis of the given length: anywhere, or against or
    // past either end.
    int start(int n, int length) {
        // Two cases in six go to the ends. For n = 10 on 640 columns the second one starts at 628
        // to 633, so the block ends between 637 and 642, inside, on or past the edge. The max in
        // the last case keeps the range from turning upside down if n were greater than the
        // length.
        switch (uniform(0, 5)) {
            case 0:
                return uniform(-3, 0);
            case 1:
                return length - n + uniform(-2, 3);
            default:
                return uniform(0, std::max(0, length - n));
        }
    }
    ::testing::AssertionResult screenis(const screenshot &want, const screenshot &before) {
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            const uint8_t *row = &want[static_cast<size_t>(y) * SCREEN_WIDTH];
            // Comparing whole rows first keeps thousands of rounds quick. The pixels are gone
            // through just to name the one that is wrong.
            if (std::memcmp(row, screenbuf[y], SCREEN_WIDTH) == 0) continue;
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                if (screenbuf[y][x] != row[x])
                    return ::testing::AssertionFailure()
                           << "pixel " << x << "," << y << " is " << int(screenbuf[y][x])
                           << ", not " << int(row[x]);
        }
        // Reached when the picture is right. A changed row needs both its own mark and a place
        // between changedtop and changedbottom. Rows marked without need are accepted, since that
        // costs a redraw but loses nothing.
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            if (std::memcmp(&before[static_cast<size_t>(y) * SCREEN_WIDTH], screenbuf[y],
                            SCREEN_WIDTH) != 0 &&
                (y < changedtop || y > changedbottom || !rowmarked(y)))
                return ::testing::AssertionFailure() << "row " << y << " changed unmarked";
        return ::testing::AssertionSuccess();
    }
};

std::string where(int w, int h, int x, int y) {
    return std::to_string(w) + " x " + std::to_string(h) + " at " + std::to_string(x) + "," +
           std::to_string(y);
}

TEST_F(blockops, getimageMatchesThePixelDefinitionAndReadsZeroOffTheScreen) {
    for (int round = 0; round < 3000; ++round) {
        screenshot before = randomscreen();
        // Corners left of or above the screen are a case of their own (below): here the
        // rectangle starts on the screen and may run past its right and bottom edges.
        int w = width(), h = uniform(1, 6);
        // The max moves the few negative starts to 0 and leaves the size as it is. The far edges
        // may still lie beyond 639 and 349.
        int l = std::max(0, start(w, SCREEN_WIDTH)), t = std::max(0, start(h, SCREEN_HEIGHT));
        int r = l + w - 1, b = t + h - 1;
        bool swapped = round % 2;
        SCOPED_TRACE(where(w, h, l, t) + (swapped ? ", corners swapped" : ""));
        int bytes = (w + 7) / 8;
        // All of the buffer starts as 0xC3, then the planes are zeroed and the header filled in.
        // The last two bytes keep 0xC3 and so show whether the trailer was touched.
        std::vector<uint8_t> want(4 + 4 * static_cast<size_t>(bytes) * h + 2, 0xC3);
        std::fill(want.begin() + 4, want.end() - 2, 0);
        want[0] = static_cast<uint8_t>(w - 1), want[1] = static_cast<uint8_t>((w - 1) >> 8);
        want[2] = static_cast<uint8_t>(h - 1), want[3] = static_cast<uint8_t>((h - 1) >> 8);
        // Sets the bits one by one. In a 13-pixel-wide image (2 bytes per plane row) colour 9 at
        // column 10 of row 1 sets 0x20 in byte 4 + 2 * 4 + 1 = 13 for plane 3 and in byte 4 + 2 *
        // 7 + 1 = 19 for plane 0. Pixels past the edges come from getpixel too, so the two
        // functions must agree on them.
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                for (int p = 0; p < 4; ++p)
                    if (getpixel(l + col, t + row) & (1 << p))
                        want[4 + bytes * (4 * row + 3 - p) + col / 8] |= 0x80 >> (col % 8);
        std::vector<uint8_t> got(want.size(), 0xC3);
        if (swapped)
            getimage(r, b, l, t, got.data());
        else
            getimage(l, t, r, b, got.data());
        ASSERT_EQ(got, want);
        // Reading an image must not alter the screen.
        ASSERT_TRUE(unchanged(before));
    }
}

TEST_F(blockops, getimageOfACornerLeftOfTheScreenWrapsAndReadsZero) {
    // -2 is 65534 as the driver orders corners: the rectangle runs from x = 5 to 65534.
    randomscreen();
    // That is 65530 columns and 8192 bytes in each plane row, so the buffer has 4 + 4 * 8192 + 2 =
    // 32774 bytes. A buffer sized for the few visible pixels would be overrun.
    int w = 65534 - 5 + 1, bytes = (w + 7) / 8;
    std::vector<uint8_t> got(4 + 4 * static_cast<size_t>(bytes) + 2, 0xC3);
    getimage(-2, 7, 5, 7, got.data());
    // The size word holds w - 1 = 65529, which fits 16 bits only if it is read back as unsigned.
    // The height is one row, stored as 0.
    EXPECT_EQ(got[0] | (got[1] << 8), w - 1);
    EXPECT_EQ(got[2] | (got[3] << 8), 0);
    for (int col = 0; col < w; ++col)
        for (int p = 0; p < 4; ++p) {
            bool bit = got[4 + bytes * (3 - p) + col / 8] & (0x80 >> (col % 8));
            // Only the first 635 columns are on the screen. The width is tested first so that
            // screenbuf is not read past the end of the row.
            bool want = col + 5 < SCREEN_WIDTH && (screenbuf[7][col + 5] & (1 << p));
            ASSERT_EQ(bit, want) << "column " << col << " plane " << p;
        }
    EXPECT_EQ(got[got.size() - 1], 0xC3);
}

TEST_F(blockops, putimageMatchesThePixelDefinition) {
    for (int round = 0; round < 3000; ++round) {
        screenshot before = randomscreen();
        int w = width(), h = uniform(1, 6);
        // The starts are not raised to 0 as they are for getimage, because an image that begins
        // off the screen has to be left out whole.
        int x = start(w, SCREEN_WIDTH), y = start(h, SCREEN_HEIGHT);
        SCOPED_TRACE(where(w, h, x, y));
        std::vector<int> colours(static_cast<size_t>(w * h));
        for (int &c : colours) c = uniform(0, 15);
        std::vector<uint8_t> image =
            encode(w, h, [&](int cx, int cy) { return colours[static_cast<size_t>(cy * w + cx)]; });
        // Bits beyond the width are set at random: they must be ignored.
        int bytes = (w + 7) / 8;
        // The last byte of each plane row has 8 - w % 8 spare low bits, and the shift leaves
        // random bits in just those. For w = 13 the value is shifted by 5 and fills the lowest
        // three. At a multiple of 8 there are no spare bits, and setting any would change pixels,
        // so that case is skipped.
        if (w % 8)
            for (int i = 0; i < 4 * h; ++i)
                image[4 + bytes * (i + 1) - 1] |= static_cast<uint8_t>(uniform(0, 255) >> (w % 8));
        screenshot want = before;
        // The same clipping rule as in the table test: nothing unless the left, top and right
        // edges fit, and otherwise the rows down to the bottom of the screen.
        if (x >= 0 && y >= 0 && x + w - 1 < SCREEN_WIDTH)
            for (int py = y; py < std::min(y + h, SCREEN_HEIGHT); ++py)
                for (int px = x; px < x + w; ++px) {
                    want[static_cast<size_t>(py) * SCREEN_WIDTH + px] =
                        static_cast<uint8_t>(colours[static_cast<size_t>((py - y) * w + px - x)]);
                }
        putimage(x, y, image.data(), COPY_PUT);
        ASSERT_TRUE(screenis(want, before));
    }
}

TEST_F(blockops, barAndBarspansMatchThePixelDefinition) {
    for (int round = 0; round < 3000; ++round) {
        screenshot before = randomscreen();
        int w = width(), h = uniform(1, 6);
        int x = start(w, SCREEN_WIDTH), y = start(h, SCREEN_HEIGHT);
        // Values up to 255, so masking to four bits is part of what is compared.
        int colour = uniform(0, 255);
        SCOPED_TRACE(where(w, h, x, y));
        screenshot want = before;
        // Unlike an image, a bar is cut at all four edges: the max and min keep the part on the
        // screen wherever the bar starts.
        for (int py = std::max(y, 0); py < std::min(y + h, SCREEN_HEIGHT); ++py)
            for (int px = std::max(x, 0); px < std::min(x + w, SCREEN_WIDTH); ++px)
                want[static_cast<size_t>(py) * SCREEN_WIDTH + px] = colour & 15;
        setfillstyle(SOLID_FILL, colour);
        // In odd rounds the corners are given bottom right first, which must fill the same
        // rectangle.
        if (round % 2)
            bar(x + w - 1, y + h - 1, x, y);
        else
            bar(x, y, x + w - 1, y + h - 1);
        ASSERT_TRUE(screenis(want, before));

        // Up to eight spans side by side with gaps, some empty, each in its own colour.
        before = randomscreen();
        int16_t lefts[8], rights[8];
        uint8_t colours[8];
        // The run of spans may begin a few pixels left of the screen, anywhere on it, or so far
        // right that some or all of the spans are off it.
        int count = uniform(1, 8), at = start(0, SCREEN_WIDTH) - 2;
        for (int i = 0; i < count; ++i) {
            lefts[i] = static_cast<int16_t>(at + uniform(0, 2));
            // A right end one less than the left makes an empty span that must draw nothing. The
            // longest has 18 pixels.
            rights[i] = static_cast<int16_t>(lefts[i] + uniform(-1, 17));
            colours[i] = static_cast<uint8_t>(uniform(0, 255));
            // The next span starts after this one, 0 to 2 pixels further on, so spans never
            // overlap and the order of drawing cannot matter. After an empty span, say left 10 and
            // right 9, the max gives 10 and the next one starts at 11 or later.
            at = std::max<int>(lefts[i], rights[i]) + 1;
        }
        want = before;
        for (int i = 0; i < count; ++i)
            for (int py = std::max(y, 0); py < std::min(y + h, SCREEN_HEIGHT); ++py)
                for (int px = std::max<int>(lefts[i], 0);
                     px <= std::min<int>(rights[i], SCREEN_WIDTH - 1); ++px)
                    want[static_cast<size_t>(py) * SCREEN_WIDTH + px] = colours[i] & 15;
        setfillstyle(SOLID_FILL, 5);
        // The rows are passed with the larger one first. Each span has its own colour, so the fill
        // colour 5 must not appear anywhere on the screen it draws.
        barspans(lefts, rights, colours, count, y + h - 1, y);
        ASSERT_TRUE(screenis(want, before));
        // A bar of one pixel reveals the current fill colour. If barspans had left the colour of
        // one of its spans set, that would be painted here in place of 5.
        bar(0, 0, 0, 0);
        ASSERT_EQ(getpixel(0, 0), 5) << "the fill style stays";
    }
}

// ---- mouse ----

TEST_F(surface, mouseresetTellsWhetherAMouseIsThereAndHidesThePointer) {
    // The pointer is then shown before the second reset, so the hidden state after it is the work
    // of the reset and not just how things began.
    EXPECT_NE(mousereset(), 0);
    EXPECT_FALSE(mousevisible());
    mouseshow();
    ASSERT_TRUE(mousevisible());
    EXPECT_NE(mousereset(), 0);
    EXPECT_FALSE(mousevisible()) << "reset leaves the pointer hidden";
    mouseattach(false);
    EXPECT_EQ(mousereset(), 0);
}

TEST_F(surface, pointerVisibilityIsALevelCappedAtVisible) {
    // With 0 as visible, the level goes to -1 at the reset, then 0, -1, -2 and -1, still hidden,
    // and 0 again. Two more shows leave it at 0, so the one hide that follows gives -1 and hides
    // the pointer.
    mousereset();
    mouseshow();
    EXPECT_TRUE(mousevisible());
    mousehide();
    mousehide();
    mouseshow();
    EXPECT_FALSE(mousevisible()) << "two hides need two shows";
    mouseshow();
    EXPECT_TRUE(mousevisible());
    mouseshow();
    mouseshow();
    EXPECT_TRUE(mousevisible());
    mousehide();
    EXPECT_FALSE(mousevisible()) << "shows beyond visible do not count: one hide hides";
    mouseshow();
    EXPECT_TRUE(mousevisible());
}

TEST_F(surface, mousereadReportsTheLatestEventAndSetpos) {
    mousereset();
    // Values that no event here sends, so a mouseread that leaves one of its results unwritten is
    // seen at the first check.
    int16_t x = -1, y = -1, buttons = -1;
    mouseevent(100, 200, 1);
    mouseread(&x, &y, &buttons);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    EXPECT_EQ(buttons, 1);
    mouseevent(639, 349, 3);
    mouseread(&x, &y, &buttons);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 349);
    EXPECT_EQ(buttons, 3);
    mousesetpos(50, 60);
    mouseread(&x, &y, &buttons);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
    EXPECT_EQ(buttons, 3) << "moving the pointer leaves the buttons";
    // Position and buttons all go to zero in one event, which shows that zeros are taken as values
    // and not as "no change".
    mouseevent(0, 0, 0);
    mouseread(&x, &y, &buttons);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(buttons, 0);
}

// ---- keyboard ----

TEST_F(surface, keysComeOutInOrderExtendedOnesAsZeroAndScanCode) {
    // A, the up arrow, Alt+S, Enter.
    const std::vector<int> typed = {'a', 0, 72, 0, 31, 13};
    // Four keys are six codes, because the up arrow and Alt+S are each queued as a zero followed
    // by the scan code.
    for (int code : typed) keyevent(code);
    // The loop asks kbhit before each getch, since getch waits for a key when there is none. It
    // stops at the expected number of codes, and the check after it finds any that are left over.
    std::vector<int> got;
    while (got.size() < typed.size() && kbhit()) got.push_back(getch());
    EXPECT_EQ(got, typed);
    EXPECT_EQ(kbhit(), 0);
    keyevent(27);
    EXPECT_NE(kbhit(), 0);
    EXPECT_NE(kbhit(), 0) << "testing does not take the key";
    EXPECT_EQ(getch(), 27);
}

TEST(keyboard, altscancodeGivesThePcScanCodeByKeyPosition) {
    // Letters give the same code in either case. The digits follow the keyboard row, with 0 after
    // 9: 1 is 120, 9 is 128 and 0 is 129. Characters without an Alt code, the zero character among
    // them, give 0.
    const struct {
        char key;
        int scan;
    } keys[] = {{'S', 31},  {'s', 31},  {'L', 38},  {'l', 38}, {'X', 45}, {'x', 45}, {'C', 46},
                {'c', 46},  {'M', 50},  {'m', 50},  {'Q', 16}, {'P', 25}, {'A', 30}, {'Z', 44},
                {'1', 120}, {'9', 128}, {'0', 129}, {'!', 0},  {' ', 0},  {'\0', 0}};
    for (const auto &k : keys) EXPECT_EQ(altscancode(k.key), k.scan) << "Alt+" << k.key;
}

// Key names as event scripts write them, and the codes each puts into the key queue.
TEST(keyboard, namesGiveTheirKeysCodes) {
    // Key names are matched by case, so "Up" is unknown, but the letter after ctrl+ may be either:
    // "ctrl+A" gives 1 and "ctrl+z" gives 26. The last two names hold a zero byte and are built
    // with an explicit length. Read as C strings they would shrink to "a" and "ctrl+".
    const struct {
        std::string name;
        std::vector<int> bytes;  // empty: no key has the name
    } cases[] = {
        {"a", {'a'}},
        {"Z", {'Z'}},
        {"~", {'~'}},
        {"space", {32}},
        {"enter", {13}},
        {"esc", {27}},
        {"tab", {9}},
        {"backspace", {8}},
        {"up", {0, 72}},
        {"left", {0, 75}},
        {"pgdn", {0, 81}},
        {"del", {0, 83}},
        {"f1", {0, 59}},
        {"f10", {0, 68}},
        {"shift+f1", {0, 84}},
        {"shift+f10", {0, 93}},
        {"shift+f11", {}},
        {"ctrl+left", {0, 115}},
        {"ctrl+right", {0, 116}},
        {"ctrl+up", {0, 141}},
        {"ctrl+down", {0, 145}},
        {"ctrl+home", {0, 119}},
        {"ctrl+end", {0, 117}},
        {"ctrl+pgup", {0, 132}},
        {"ctrl+pgdn", {0, 118}},
        {"ctrl+z", {26}},
        {"ctrl+A", {1}},
        {"alt+x", {0, 45}},
        {"alt+1", {0, 120}},
        {"alt+9", {0, 128}},
        {"alt+0", {0, 129}},
        {"f11", {}},
        {"f0", {}},
        {"ctrl+1", {}},
        {"alt+!", {}},
        {"Up", {}},
        {"", {}},
        {"ctrl+", {}},
        {std::string("a\0b", 3), {}},
        {std::string("ctrl+\0", 6), {}},
    };
    for (const auto &c : cases) {
        // keynamed gives 0 for an unknown name, and got then stays empty like the expected list.
        // Otherwise keybytes writes one or two codes and returns how many, so just those are
        // copied and a leftover -1 is not.
        int key = keynamed(c.name), bytes[2] = {-1, -1};
        std::vector<int> got;
        if (key) got.assign(bytes, bytes + keybytes(key, bytes));
        EXPECT_EQ(got, c.bytes) << '"' << c.name << "\" (" << c.name.size() << " bytes)";
    }
    // Every name in the table is found as itself, and no two name one key.
    for (size_t i = 0; i < NAMED_KEYS; ++i) {
        EXPECT_EQ(keynamed(namedkeys[i].name), namedkeys[i].key) << namedkeys[i].name;
        for (size_t j = 0; j < i; ++j) EXPECT_NE(namedkeys[i].key, namedkeys[j].key);
    }
}

// The cursor keys with Ctrl held have codes of their own; other keys stay as they are.
TEST(keyboard, ctrlGivesTheCursorKeysTheirOwnCodes) {
    // The eight cursor keys change. Letters do not: withctrl leaves 'c' alone, while the control
    // codes of letters, such as 26 for "ctrl+z", come from the name lookup.
    const struct {
        int key, ctrl;
    } cases[] = {{KEY_LEFT, KEY_CTRL_LEFT},
                 {KEY_RIGHT, KEY_CTRL_RIGHT},
                 {KEY_UP, KEY_CTRL_UP},
                 {KEY_DOWN, KEY_CTRL_DOWN},
                 {KEY_HOME, KEY_CTRL_HOME},
                 {KEY_END, KEY_CTRL_END},
                 {KEY_PGUP, KEY_CTRL_PGUP},
                 {KEY_PGDN, KEY_CTRL_PGDN},
                 {KEY_DEL, KEY_DEL},
                 {KEY_ENTER, KEY_ENTER},
                 {'c', 'c'},
                 {KEY_F1, KEY_F1}};
    for (const auto &c : cases) EXPECT_EQ(withctrl(c.key), c.ctrl) << c.key;
}

// Shift gives the F-keys codes of their own, in a row; other keys stay as they are.
TEST(keyboard, shiftGivesTheFKeysTheirOwnCodes) {
    // The values just before F1 and just after F10 are included because the ten keys are shifted
    // as a range, where an end that is one off would change a neighbour.
    const struct {
        int key, shifted;
    } cases[] = {{KEY_F1, KEY_SHIFT_F1},
                 {KEY_F1 + 9, KEY_SHIFT_F1 + 9},
                 {KEY_F1 - 1, KEY_F1 - 1},
                 {KEY_F1 + 10, KEY_F1 + 10},
                 {KEY_LEFT, KEY_LEFT},
                 {KEY_TAB, KEY_TAB},
                 {'c', 'c'}};
    for (const auto &c : cases) EXPECT_EQ(withshift(c.key), c.shifted) << c.key;
    // An extended key is EXTENDED plus its scan code. Shift+F1 is 84, so Shift+F10 is 93, as in
    // the table of names above.
    EXPECT_EQ(KEY_SHIFT_F1, EXTENDED + 84);
    EXPECT_EQ(KEY_ALT_1, altkey('1'));
    // The tenth Alt digit is 0 and not 10, since the codes follow the keyboard row from 1 to 9 and
    // then 0.
    EXPECT_EQ(KEY_ALT_1 + 9, altkey('0'));
}

}  // namespace

namespace {

// The clock's arithmetic: 91 ticks in every 5 s, each tick starting at the first nanosecond
// that falls in it.
// Paths are shown tidy where the tidy form names the same file: lexically normalised, and
// relative to the working folder where shorter; a folder that is a link keeps its "..".
TEST(files, tidypathNamesTheSameFileShorter) {
    namespace fs = std::filesystem;
    // The tree has a working folder with icons/deep in it, a folder beside it, and a link in the
    // working folder that leads two levels down. The link is what makes "link/.." differ from the
    // working folder.
    tempdir top;
    const std::string work = top.file("work");
    fs::create_directories(work + "/icons/deep");
    fs::create_directories(top.file("other"));
    fs::create_directory_symlink(work + "/icons/deep", work + "/link");
    // The working folder belongs to the whole process, so it is kept here and set back at the end
    // for the tests that run later. The checks between are EXPECTs, so a failed one does not skip
    // that step.
    const fs::path was = fs::current_path();
    fs::current_path(work);
    const struct {
        std::string given, shown;
    } cases[] = {
        {"icons/../my star.ico", "my star.ico"},
        {"./icons/./S.ICO", "icons/S.ICO"},
        {"icons//S.ICO", "icons/S.ICO"},
        {work + "/icons/S.ICO", "icons/S.ICO"},
        {top.file("other/T.ICO"), "../other/T.ICO"},
        {"icons/../nosuch/inner.ico", "nosuch/inner.ico"},
        {"S.ICO", "S.ICO"},
        {"../work/S.ICO", "S.ICO"},
        // link/.. is icons, not the working folder: only the path as given names that file.
        {"link/../T.ICO", "link/../T.ICO"},
        {"", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(tidypath(c.given), c.shown) << c.given;
    fs::current_path(was);
}

// The parts of a path, taken apart and put together as strings, as the editor has always read
// them: each case is checked against its expected form and against the C++ library's, so that
// the editor's names (the icon beside a picture, a copy's name, the browser's folder above)
// come out as they did.
TEST(files, pathsSplitJoinAndNormaliseAsTheSystemReadsThem) {
    namespace fs = std::filesystem;
    // Each row gives the path and then the five results for it. Notable are names that begin with
    // a dot, which have no extension, a name ending in a dot, whose extension is ".", and a
    // trailing slash, after which the final name is empty.
    const struct {
        std::string path, name, stem, extension, folder, normal;
    } parts[] = {
        {"icons/STAR.ICO", "STAR.ICO", "STAR", ".ICO", "icons", "icons/STAR.ICO"},
        {"icons/", "", "", "", "icons", "icons/"},
        {"/STAR.ICO", "STAR.ICO", "STAR", ".ICO", "/", "/STAR.ICO"},
        {"STAR.ICO", "STAR.ICO", "STAR", ".ICO", "", "STAR.ICO"},
        {"/", "", "", "", "/", "/"},
        {"", "", "", "", "", ""},
        {"a//b/.hidden", ".hidden", ".hidden", "", "a//b", "a/b/.hidden"},
        {"dir/name.", "name.", "name", ".", "dir", "dir/name."},
        {"walk.2.ico", "walk.2.ico", "walk.2", ".ico", "", "walk.2.ico"},
        {"a/..", "..", "..", "", "a", "."},
        {"./icons/./S.ICO", "S.ICO", "S", ".ICO", "./icons/.", "icons/S.ICO"},
        {"icons/.", ".", ".", "", "icons", "icons/"},
        {"a/b/../c/..", "..", "..", "", "a/b/../c", "a/"},
        {"../a/..", "..", "..", "", "../a", ".."},
        {"../../x", "x", "x", "", "../..", "../../x"},
        {"/../a/../..", "..", "..", "", "/../a/..", "/"},
        {"a/../../b/", "", "", "", "a/../../b", "../b/"},
    };
    for (const auto &c : parts) {
        const fs::path p(c.path);
        EXPECT_EQ(finalname(c.path), c.name) << c.path;
        EXPECT_EQ(namestem(c.path), c.stem) << c.path;
        EXPECT_EQ(nameextension(c.path), c.extension) << c.path;
        EXPECT_EQ(folderpart(c.path), c.folder) << c.path;
        EXPECT_EQ(normalpath(c.path), c.normal) << c.path;
        // Compares the expected strings themselves with std::filesystem, so a mistake in the table
        // is found even if the function under test makes the same one.
        EXPECT_EQ(c.name + c.stem + c.extension + c.folder + c.normal,
                  p.filename().string() + p.stem().string() + p.extension().string() +
                      p.parent_path().string() + p.lexically_normal().string())
            << c.path;
    }
    // The two results use the pair differently: joined is b placed below a, while relative is the
    // way to a starting from b. It is empty where the text alone gives no way, as between a
    // relative and an absolute path or from a base that climbs with "..".
    const struct {
        std::string a, b, joined, relative;
    } pairs[] = {
        {"/w/icons/S.ICO", "/w", "/w", "icons/S.ICO"},
        {"/o/T.ICO", "/w/icons", "/w/icons", "../../o/T.ICO"},
        {"/w", "/w/", "/w/", "."},
        {"/w/", "/w", "/w", "."},
        {"/w/a/../x", "/w", "/w", "a/../x"},
        {"/w/b", "/w/a/.", "/w/a/.", "../b"},
        {"/w/x", "/w/..", "/w/..", ""},
        {"icons", "S.ICO", "icons/S.ICO", "../icons"},
        {"icons/", "S.ICO", "icons/S.ICO", "../icons/"},
        {"", "S.ICO", "S.ICO", ".."},
        {"/", "S.ICO", "/S.ICO", ""},
        {"icons", "", "icons/", "icons"},
        {"icons", "/abs/S.ICO", "/abs/S.ICO", ""},
    };
    for (const auto &c : pairs) {
        EXPECT_EQ(joinpath(c.a, c.b), c.joined) << c.a << " + " << c.b;
        EXPECT_EQ(relativepath(c.a, c.b), c.relative) << c.a << " from " << c.b;
        // The bar keeps the two strings apart, so characters moved from the end of one to the
        // start of the other cannot compare equal.
        EXPECT_EQ(c.joined + "|" + c.relative, (fs::path(c.a) / c.b).string() + "|" +
                                                   fs::path(c.a).lexically_relative(c.b).string())
            << c.a << ", " << c.b;
    }
}

// Where a name leads, on a folder with links: the part that exists resolved, links before
// "..", the rest as written; lookups that fail give the lexical form, said unresolved. The
// same folder is then read for its entries, and its links checked as names of one file.
TEST(files, pathsLeadWhereTheirLinksLead) {
    namespace fs = std::filesystem;
    tempdir top;
    // fullpath resolves links in the whole path, and the temporary folder may itself lie behind
    // one. The expected paths are therefore built on its resolved name.
    const std::string real = fs::canonical(top.path).string();
    fs::create_directories(top.file("icons/deep"));
    std::FILE *f = std::fopen(top.file("icons/S.ICO").c_str(), "w");
    // Four bytes, which the listing below must report as the size of S.ICO and of the link to it.
    std::fputs("four", f);
    std::fclose(f);
    std::fclose(std::fopen(top.file("icons/.hidden").c_str(), "w"));
    std::fclose(std::fopen(top.file("icons/T.ICO").c_str(), "w"));
    fs::create_directory_symlink(top.file("icons/deep"), top.file("link"));
    // The target of a link is read from the folder the link is in, so "S.ICO" here means
    // icons/S.ICO.
    fs::create_symlink("S.ICO", top.file("icons/same.ico"));
    fs::create_symlink("nowhere", top.file("icons/dangling"));
    // A link to itself can never be resolved. It provides the lookup that fails, where "dangling"
    // merely leads to a name that does not exist.
    fs::create_symlink("loop", top.file("loop"));
    fs::create_symlink("deep", top.file("icons/deeplink"));
    const fs::path was = fs::current_path();
    fs::current_path(top.path);
    // link/../NEW.ICO must follow the link first: it leads to icons/deep, whose parent is icons.
    // After a missing part, as in icons/nosuch/../inner.ico, the ".." just drops the name before
    // it. A final slash goes when the folder exists and stays when the name is missing or is a
    // file.
    const struct {
        std::string path, full;
        bool resolved;
    } cases[] = {
        {"icons/S.ICO", real + "/icons/S.ICO", true},
        {"icons/same.ico", real + "/icons/S.ICO", true},
        {top.path + "/./icons//deep/", real + "/icons/deep", true},
        {"link/NEW.ICO", real + "/icons/deep/NEW.ICO", true},
        {"link/../NEW.ICO", real + "/icons/NEW.ICO", true},
        {"icons/nosuch/../inner.ico", real + "/icons/inner.ico", true},
        {"icons/new/", real + "/icons/new/", true},
        {"icons/S.ICO/", real + "/icons/S.ICO/", true},
        {"icons/dangling", real + "/icons/dangling", true},
        {"loop/x.ico", real + "/loop/x.ico", false},
        {"/", "/", true},
    };
    for (const auto &c : cases) {
        // Starts as the opposite of the expected value, so a fullpath that does not set it fails
        // the check.
        bool resolved = !c.resolved;
        EXPECT_EQ(fullpath(c.path, &resolved), c.full) << c.path;
        EXPECT_EQ(resolved, c.resolved) << c.path;
    }
    // absolutepath just puts the working folder in front of a relative path. It neither tidies
    // "./" nor touches a path that is already absolute.
    EXPECT_EQ(absolutepath("icons/./S.ICO"), workingfolder() + "/icons/./S.ICO");
    EXPECT_EQ(absolutepath("/x/../y"), "/x/../y");

    // Links are followed, so a link to a folder counts as a folder, also when it is reached
    // through another folder. One that leads nowhere does not.
    EXPECT_TRUE(isfolder("link"));
    EXPECT_TRUE(isfolder("icons/deeplink"));
    EXPECT_FALSE(isfolder("icons/S.ICO"));
    EXPECT_FALSE(isfolder("icons/dangling"));
    EXPECT_TRUE(samefile("icons/same.ico", (real + "/icons/S.ICO").c_str()));
    EXPECT_TRUE(samefile("icons/S.ICO", "link/../S.ICO"));
    EXPECT_FALSE(samefile("icons/S.ICO", "icons/T.ICO"));
    // The same name twice, but with no file behind it, so there is nothing that could be the same
    // file.
    EXPECT_FALSE(samefile("icons/NEW.ICO", "icons/NEW.ICO"));

    std::vector<folderentry> entries;
    std::string reason;
    bool opened = false;
    ASSERT_TRUE(folderentries("icons", entries, reason, &opened)) << reason;
    EXPECT_TRUE(opened);
    // Sorted here so that the comparison does not depend on the order in which the entries are
    // read. Strings compare by byte, so capitals come before small letters in the expected list.
    std::sort(entries.begin(), entries.end(),
              [](const folderentry &a, const folderentry &b) { return a.name < b.name; });
    std::vector<std::string> seen;
    // Each entry becomes one string with its kind and, for a regular file, its size. The dangling
    // link is neither folder nor file and shows as a bare name, and .hidden must not be listed at
    // all.
    for (const auto &e : entries)
        seen.push_back(e.name + (e.folder ? " folder" : "") + (e.regular ? " file " : "") +
                       (e.regular ? std::to_string(e.size) : ""));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"S.ICO file 4", "T.ICO file 0", "dangling", "deep folder",
                                        "deeplink folder", "same.ico file 4"}));
    std::vector<std::string> files;
    // The list of files leaves out folders and the dangling link, and its order ignores case:
    // same.ico stands between S.ICO and T.ICO.
    ASSERT_TRUE(folderfiles("icons", files, reason));
    EXPECT_EQ(files, (std::vector<std::string>{"S.ICO", "same.ico", "T.ICO"}));
    // opened is still true from the successful call, so this also checks that a failure sets it to
    // false.
    EXPECT_FALSE(folderentries("nosuch", entries, reason, &opened));
    EXPECT_FALSE(opened);
    EXPECT_EQ(reason, std::strerror(ENOENT));

    // The last part of the path is taken as a file name: the folders before it are made, and the
    // file itself is not.
    ASSERT_TRUE(makefoldersabove("made/a//b/c.ico", reason)) << reason;
    EXPECT_TRUE(fs::is_directory("made/a/b"));
    EXPECT_FALSE(fs::exists("made/a/b/c.ico"));
    // S.ICO is a regular file, so no folder can be made below it, and the system's reason has to
    // reach the caller.
    EXPECT_FALSE(makefoldersabove("icons/S.ICO/x/y", reason));
    EXPECT_EQ(reason, std::strerror(ENOTDIR));
    fs::current_path(was);
}

TEST(tickclock, ticksAreNinetyOneInFiveSeconds) {
    // A tick lasts 5,000,000,000 / 91 = 54,945,054.9 ns, so tick 1 begins at 54,945,055 and the
    // nanosecond before it is still tick 0. One second is 18.2 ticks and gives 18, as the fraction
    // is dropped.
    const struct {
        int64_t ns;
        int32_t tick;
    } cases[] = {{0, 0},
                 {54'945'054, 0},
                 {54'945'055, 1},
                 {1'000'000'000, 18},
                 {4'999'999'999, 90},
                 {5'000'000'000, 91},
                 {60'000'000'000, 1092},
                 {3'600'000'000'000, 65520}};
    for (const auto &c : cases) EXPECT_EQ(tickat(c.ns), c.tick) << c.ns << " ns";
    // tickstartns must be the exact inverse: its result lies in tick t and one nanosecond less
    // lies in tick t - 1. The loop starts at 1 because before tick 0 the time would be negative.
    for (int32_t t = 1; t < 5000; ++t) {
        ASSERT_EQ(tickat(tickstartns(t)), t) << t;
        ASSERT_EQ(tickat(tickstartns(t) - 1), t - 1) << t;
    }
}

// ---- the choice among registered hosts ----

std::vector<int> wanting;  // the trial hosts that want to run now
// Globals, as the table of a host holds plain function pointers that can carry no state of their
// own. The template number tells the functions which host they are.
std::vector<int> started;  // the trial hosts initgraph tried to start, in order

template <int N>
bool trialwanted() {
    return std::find(wanting.begin(), wanting.end(), N) != wanting.end();
}
template <int N, bool STARTS>
bool trialstart(std::string &reason) {
    // Noted before the outcome is known, so hosts that fail to start are in the list as well.
    started.push_back(N);
    if (!STARTS) reason = "host " + std::to_string(N) + " cannot start";
    return STARTS;
}
void trialstop() {}
void trialread(bool) {}
int32_t trialticks() {
    return 0;
}
template <int N, bool STARTS, bool ALONE = false>
const hostprocs trialhost = {.name = "trial",
                             .wanted = trialwanted<N>,
                             .alone = ALONE,
                             .start = trialstart<N, STARTS>,
                             .stop = trialstop,
                             .read = trialread,
                             .ticks = trialticks};

// initgraph walks every registered host in order, however many there are: the first that
// wants to run and starts is taken; when none can, the reasons of all that were tried are
// given; a host that must run alone ends the walk when it cannot start.
TEST(hosts, initgraphTakesTheFirstHostThatStarts) {
    // Taken out of the environment of this process so that the result does not depend on the shell
    // the tests were started from. It stays out for the tests that follow.
    unsetenv("PIXOMAT_SCRIPT");
    // The order of these calls is the order in which the hosts are tried. Registration is done
    // once, ahead of all cases, and the list of wanting hosts then decides what each case
    // exercises.
    registerhost(&trialhost<1, false>);
    registerhost(&trialhost<2, false>);
    registerhost(&trialhost<3, false>);
    registerhost(&trialhost<4, false>);
    registerhost(&trialhost<5, false>);
    registerhost(&trialhost<6, false>);
    registerhost(&trialhost<7, false>);
    registerhost(&trialhost<8, false>);
    registerhost(&trialhost<9, true>);
    registerhost(&trialhost<10, true>);
    registerhost(&trialhost<11, false, true>);
    registerhost(&trialhost<12, true>);
    registerhost(&trialhost<1, false>);  // twice: still tried once, in its first place
    // With 1 to 10 wanting, 1 to 8 fail, 9 starts and 10 is never reached. With 11 and 12 wanting,
    // 11 must run alone and cannot start, so 12 is not tried although it would have started.
    const struct {
        std::vector<int> wanting, started;
        const hostprocs *chosen;
        std::string reason;
    } cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, &trialhost<9, true>, ""},
        {{2, 10}, {2, 10}, &trialhost<10, true>, ""},
        {{1, 2}, {1, 2}, nullptr, "host 1 cannot start; host 2 cannot start"},
        {{11, 12}, {11}, nullptr, "host 11 cannot start"},
        {{}, {}, nullptr, "no host of this program can run"},
    };
    for (const auto &c : cases) {
        wanting = c.wanting;
        // Emptied before initgraph, or the hosts tried in the case before would be counted again.
        started.clear();
        int driver = EGA, mode = EGAHI;
        initgraph(&driver, &mode, "");
        // Read once and kept, because both the check and the message need it and graphresult in
        // the Borland interface resets the error when it is read.
        const int result = graphresult();
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(activehost, c.chosen);
        EXPECT_EQ(result, c.chosen ? grOk : grNotDetected);
        if (!c.chosen) {
            // Searching backwards from position 0 can match at the very start only, so this asks
            // whether the message begins with the reasons and allows further text after them.
            EXPECT_EQ(std::string(grapherrormsg(result)).rfind(c.reason, 0), 0u);
        }
        // Called after failures too, so that each case begins without an active host.
        closegraph();
    }
    // The trial hosts stay registered after this test. With the list empty none of them wants to
    // run, so they cannot be chosen by a later initgraph.
    wanting.clear();
}

}  // namespace

TEST(files, namesSortWithTheirNumbersAsNumbers) {
    // Each name comes before the next one, and no name before itself.
    const std::vector<std::string> ordered = {
        "",         "01",       "1",   "2",      "10",         "A.ICO",   "a1.ico",  "a2.ico",
        "A10.ICO",  "a10b.ico", "b",   "WALK-1", "WALK-2.ICO", "walk-09", "WALK-10", "WALK-10.ICO",
        "walk-100", "WALK.ICO", "x9y", "x9y0",   "x10",        "\xC3\xA9"};
    // All pairs are compared in both directions, not just neighbours, since an order could be
    // right step by step and still go wrong over a distance.
    for (size_t i = 0; i < ordered.size(); ++i) {
        // std::sort requires that no element comes before itself. An order that breaks this can
        // make it run out of the range.
        EXPECT_FALSE(namebefore(ordered[i], ordered[i])) << ordered[i];
        for (size_t j = i + 1; j < ordered.size(); ++j) {
            EXPECT_TRUE(namebefore(ordered[i], ordered[j])) << ordered[i] << " < " << ordered[j];
            EXPECT_FALSE(namebefore(ordered[j], ordered[i])) << ordered[j] << " > " << ordered[i];
        }
    }
    // Byte by byte F-10 would come before F-9, because '1' is less than '9'. Compared as numbers 9
    // is less than 10, and 100 comes last.
    std::vector<std::string> names = {"F-10.ICO", "F-9.ICO", "F-1.ICO", "F-100.ICO"};
    std::sort(names.begin(), names.end(), namebefore);
    EXPECT_EQ(names, (std::vector<std::string>{"F-1.ICO", "F-9.ICO", "F-10.ICO", "F-100.ICO"}));
}
