// The editor screen: the grid geometry (worked sizes, then every icon size), the screen that the
// set-up draws for a new icon, and the cell primitives that keep the grid and the preview in
// step.
//
// Expected positions come from a model of the geometry computed exactly in integers. The cell
// size s is a double m * 2^-k with a 53-bit m and 44 <= k <= 51 (2 <= s <= 348); every product
// i * s (i <= 192) and every sum with one of the grid's small integers then needs at most 62
// significant bits, so in the editor's 64-bit-significand arithmetic these are exact, and
// trunc(gridx + i * s) is gridx + floor(i * m / 2^k). The cell size itself is the correctly
// rounded quotient, which a plain double division gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/iconfile.h"
#include "image/imagestore.h"
#include "platform/extreal.h"
#include "platform/graphics.h"
#include "screen/layout.h"
#include "testutil.h"

namespace {

struct gridmodel {
    double s = 0;
    int gx = 1, gy = 1;
    uint64_t m = 0;  // s = m / 2^k exactly
    int k = 0;

    // origin + floor(n * s / 2^extra), exactly
    int scaled(int origin, int n, int extra = 0) const {
        return origin + static_cast<int>((static_cast<uint64_t>(n) * m) >> (k + extra));
    }
    // trunc(gridx + i * s) and trunc(gridy + j * s)
    int linex(int i) const { return scaled(gx, i); }
    int liney(int j) const { return scaled(gy, j); }
    // trunc((gridx + c * s) + s / 2): (2c + 1) * s / 2 is exact too
    int centrex(int c) const { return scaled(gx, 2 * c + 1, 1); }
    int centrey(int r) const { return scaled(gy, 2 * r + 1, 1); }
    // i * s is a whole number.
    bool whole(int i) const {
        return ((static_cast<uint64_t>(i) * m) & ((uint64_t{1} << k) - 1)) == 0;
    }
};

// floor((extent - n * s) / 2 + 1), exactly.
int centredorigin(int extent, int n, uint64_t m, int k) {
    int64_t scale = int64_t{1} << k;
    int64_t numerator = (extent + 2) * scale - static_cast<int64_t>(n) * static_cast<int64_t>(m);
    return static_cast<int>(numerator / (2 * scale));
}

gridmodel modelof(int w, int h) {
    gridmodel g;
    double sw = 440.0 / w, sh = 348.0 / h;
    g.s = sw >= sh ? sh : sw;
    int e = 0;
    double f = std::frexp(g.s, &e);
    g.m = static_cast<uint64_t>(std::ldexp(f, 53));
    g.k = 53 - e;
    if (sw >= sh)
        g.gx = centredorigin(440, w, g.m, g.k);
    else
        g.gy = centredorigin(348, h, g.m, g.k);
    return g;
}

void setsize(int w, int h) {
    iconw = static_cast<int16_t>(w);
    iconh = static_cast<int16_t>(h);
    computegeometry();
}

constexpr int NONE = -1;

// --- Worked sizes ---------------------------------------------------------------------------

struct indexed {
    int index, value;
};
struct span {
    int index, lo, hi;
};
struct centrecase {
    int col, row, x, y;
};
struct workedsize {
    int w, h;
    double s;
    int gx, gy, previewx;
    std::vector<indexed> xlines, ylines;  // line number, screen position
    std::vector<span> xspans, yspans;     // cell column (row), first and last pixel
    centrecase centre;
};

// clang-format off
const workedsize workedsizes[] = {
    {32, 32, 10.875, 47, 1, 528,
     {{0, 47}, {1, 57}, {2, 68}, {3, 79}, {4, 90}, {30, 373}, {31, 384}, {32, 395}},
     {{0, 1}, {1, 11}, {2, 22}, {3, 33}, {4, 44}, {30, 327}, {31, 338}, {32, 349}},
     {{0, 48, 56}, {1, 58, 67}, {31, 385, 394}},
     {{0, 2, 10}, {31, 339, 348}},
     {0, 0, 52, 6}},
    {192, 174, 2.0, 29, 1, 448,
     {{0, 29}, {1, 31}, {2, 33}, {191, 411}, {192, 413}},
     {{0, 1}, {1, 3}, {173, 347}, {174, 349}},
     {{0, 30, 30}, {1, 32, 32}, {191, 412, 412}},
     {{0, 2, 2}, {1, 4, 4}, {173, 348, 348}},
     {191, 173, 412, 348}},
    {7, 7, 348.0 / 7, 46, 1, 540,
     {{0, 46}, {1, 95}, {2, 145}, {3, 195}, {4, 244}, {5, 294}, {6, 344}, {7, 394}},
     {{0, 1}, {1, 50}, {2, 100}, {3, 150}, {4, 199}, {5, 249}, {6, 299}, {7, 349}},
     {{0, 47, 94}, {3, 196, 243}, {6, 345, 393}},
     {{0, 2, 49}, {3, 151, 198}, {6, 300, 348}},
     {0, 0, 70, 25}},
    {100, 50, 4.4, 1, 64, 494,
     {{0, 1}, {1, 5}, {2, 9}, {3, 14}, {4, 18}, {5, 23},
      {97, 427}, {98, 432}, {99, 436}, {100, 441}},
     {{0, 64}, {1, 68}, {2, 72}, {3, 77}, {4, 81}, {5, 86},
      {47, 270}, {48, 275}, {49, 279}, {50, 284}},
     {{0, 2, 4}, {99, 437, 440}},
     {{0, 65, 67}, {49, 280, 283}},
     {0, 0, 3, 66}},
    {110, 87, 4.0, 1, 1, 489,
     {{0, 1}, {1, 5}, {2, 9}, {109, 437}, {110, 441}},
     {{0, 1}, {1, 5}, {86, 345}, {87, 349}},
     {{0, 2, 4}, {1, 6, 8}, {109, 438, 440}},
     {{0, 2, 4}, {86, 346, 348}},
     {1, 1, 7, 7}},
    {90, 75, 4.64, 12, 1, 499,
     {{0, 12}, {25, 127}, {26, 132}},
     {{0, 1}},
     {{25, 128, 131}},
     {},
     {25, 0, 130, 3}},
    {1, 1, 348.0, 47, 1, 543,
     {{0, 47}, {1, 395}},
     {{0, 1}, {1, 349}},
     {{0, 48, 394}},
     {{0, 2, 348}},
     {0, 0, 221, 175}},
    {1, 174, 2.0, 220, 1, 543,
     {{0, 220}, {1, 222}},
     {{0, 1}, {174, 349}},
     {{0, 221, 221}},
     {{0, 2, 2}, {173, 348, 348}},
     {0, 173, 221, 348}},
    {192, 1, 440.0 / 192, 1, 173, 448,
     {{0, 1}, {1, 3}, {2, 5}, {3, 7}, {4, 10}, {5, 12}, {6, 14}, {7, 17}},
     {{0, 173}, {1, 175}},
     {{0, 2, 2}, {1, 4, 4}, {2, 6, 6}, {3, 8, 9}, {4, 11, 11}, {5, 13, 13}, {6, 15, 16}},
     {{0, 174, 174}},
     {3, 0, 9, 174}},
};
// clang-format on

TEST(gridgeometry, workedSizesGiveTheirGeometry) {
    for (const workedsize &c : workedsizes) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        setsize(c.w, c.h);
        EXPECT_EQ(cellw, c.s);
        EXPECT_EQ(cellh, c.s);
        EXPECT_EQ(gridx, c.gx);
        EXPECT_EQ(gridy, c.gy);
        for (const indexed &l : c.xlines)
            EXPECT_EQ(gridlinex(l.index), l.value) << "line " << l.index;
        for (const indexed &l : c.ylines)
            EXPECT_EQ(gridliney(l.index), l.value) << "line " << l.index;
        for (const span &p : c.xspans) {
            cellrect r = cellrectangle(static_cast<int16_t>(p.index), 0);
            EXPECT_EQ(r.left, p.lo) << "column " << p.index;
            EXPECT_EQ(r.right, p.hi) << "column " << p.index;
        }
        for (const span &p : c.yspans) {
            cellrect r = cellrectangle(0, static_cast<int16_t>(p.index));
            EXPECT_EQ(r.top, p.lo) << "row " << p.index;
            EXPECT_EQ(r.bottom, p.hi) << "row " << p.index;
        }
        screenpos centre =
            cellcentre(static_cast<int16_t>(c.centre.col), static_cast<int16_t>(c.centre.row));
        EXPECT_EQ(centre.x, c.centre.x);
        EXPECT_EQ(centre.y, c.centre.y);
        EXPECT_EQ(previewx(), c.previewx);
    }
}

struct pointcase {
    int w, h, x, y, col, row;  // col and row NONE: the point gives no cell
};

const pointcase pointcases[] = {
    {32, 32, 47, 6, NONE, NONE}, {32, 32, 48, 6, 0, 0},         {32, 32, 57, 6, 0, 0},
    {32, 32, 58, 6, 1, 0},       {32, 32, 394, 6, 31, 0},       {32, 32, 395, 6, NONE, NONE},
    {32, 32, 52, 1, NONE, NONE}, {32, 32, 52, 2, 0, 0},         {32, 32, 52, 11, 0, 0},
    {32, 32, 52, 12, 0, 1},      {32, 32, 52, 348, 0, 31},      {32, 32, 52, 349, NONE, NONE},
    {110, 87, 5, 3, 1, 0},       {110, 87, 441, 3, NONE, NONE}, {100, 50, 3, 284, 0, 49},
    {100, 50, 441, 66, 99, 0},
};

TEST(gridgeometry, screenToCellGivesTheWorkedCells) {
    for (const pointcase &c : pointcases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " at (" +
                     std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        setsize(c.w, c.h);
        cellpos cell{-7, -7};
        bool found = screentocell(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), cell);
        EXPECT_EQ(found, c.col != NONE);
        if (found && c.col != NONE) {
            EXPECT_EQ(cell.col, c.col);
            EXPECT_EQ(cell.row, c.row);
        }
    }
}

// --- Every icon size ------------------------------------------------------------------------

// The cell that screentocell must give for each screen position along one axis: a pixel
// strictly inside a cell gives that cell; the first line gives none; a line between two cells
// belongs to the cell after it when i * s is whole, else to the one before; the last line gives
// none when n * s is whole, else the last cell; positions off the lattice give none.
std::vector<int> expectedcells(const std::vector<int> &lines, int n, const gridmodel &g,
                               int extent) {
    std::vector<int> cells(static_cast<size_t>(extent), NONE);
    for (int i = 0; i < n; ++i)
        for (int p = lines[i] + 1; p < lines[i + 1]; ++p) cells[p] = i;
    for (int i = 1; i < n; ++i) cells[lines[i]] = g.whole(i) ? i : i - 1;
    cells[lines[n]] = g.whole(n) ? NONE : n - 1;
    return cells;
}

// Every cell of every size would be 282 million cells, over a minute even in an optimised
// build, so every cell is checked on the first and last row and column of every size, and on
// every row and column of a sample of sizes (every 16th width with every 13th height, and the
// extremes). Along each axis the pixel mapping is checked at every screen position for every
// size.
bool everycell(int w, int h) {
    return (w % 16 == 1 && h % 13 == 1) || (w == 192 && h == 174) || (w == 1 && h == 1) ||
           (w == 192 && h == 1) || (w == 1 && h == 174);
}
bool edge(int i, int n) {
    return i == 0 || i == n - 1;
}

TEST(gridgeometry, everySizeKeepsTheGridInvariants) {
    int faults = 0;
    auto fault = [&](int w, int h, const std::string &what) {
        if (++faults <= 20) ADD_FAILURE() << w << " x " << h << ": " << what;
    };
    for (int w = 1; w <= 192; ++w) {
        for (int h = 1; h <= 174; ++h) {
            setsize(w, h);
            gridmodel g = modelof(w, h);
            if (cellw != g.s || cellh != g.s || gridx != g.gx || gridy != g.gy) {
                fault(w, h,
                      "cell size " + std::to_string(cellw) + "/" + std::to_string(cellh) +
                          " origin " + std::to_string(gridx) + ", " + std::to_string(gridy) +
                          " expected " + std::to_string(g.s) + " origin " + std::to_string(g.gx) +
                          ", " + std::to_string(g.gy));
                continue;
            }
            std::vector<int> lx(w + 1), ly(h + 1);
            for (int i = 0; i <= w; ++i) {
                lx[i] = g.linex(i);
                if (gridlinex(i) != lx[i]) fault(w, h, "vertical line " + std::to_string(i));
            }
            for (int j = 0; j <= h; ++j) {
                ly[j] = g.liney(j);
                if (gridliney(j) != ly[j]) fault(w, h, "horizontal line " + std::to_string(j));
            }
            if (lx[0] < 1 || lx[w] > 441 || ly[0] < 1 || ly[h] > 349)
                fault(w, h, "lattice leaves the frame");

            bool all = everycell(w, h);
            for (int c = 0; c < w; ++c) {
                for (int r = 0; r < h; ++r) {
                    if (!all && !edge(c, w) && !edge(r, h)) continue;
                    int16_t col = static_cast<int16_t>(c), row = static_cast<int16_t>(r);
                    cellrect rect = cellrectangle(col, row);
                    if (rect.left != lx[c] + 1 || rect.right != lx[c + 1] - 1 ||
                        rect.top != ly[r] + 1 || rect.bottom != ly[r + 1] - 1 ||
                        rect.left > rect.right || rect.top > rect.bottom)
                        fault(w, h,
                              "rectangle of cell " + std::to_string(c) + ", " + std::to_string(r));
                    screenpos p = cellcentre(col, row);
                    if (p.x != g.centrex(c) || p.y != g.centrey(r))
                        fault(w, h,
                              "centre of cell " + std::to_string(c) + ", " + std::to_string(r));
                    cellpos back{-1, -1};
                    if (!screentocell(p.x, p.y, back) || back.col != c || back.row != r)
                        fault(w, h,
                              "centre of cell " + std::to_string(c) + ", " + std::to_string(r) +
                                  " maps elsewhere");
                }
            }

            std::vector<int> cols = expectedcells(lx, w, g, 442),
                             rows = expectedcells(ly, h, g, 350);
            int16_t insidex = static_cast<int16_t>(lx[0] + 1),
                    insidey = static_cast<int16_t>(ly[0] + 1);
            for (int x = 0; x < 442; ++x) {
                cellpos cell{-1, -1};
                bool found = screentocell(static_cast<int16_t>(x), insidey, cell);
                if (found != (cols[x] != NONE) || (found && (cell.col != cols[x] || cell.row != 0)))
                    fault(w, h, "screen x " + std::to_string(x));
            }
            for (int y = 0; y < 350; ++y) {
                cellpos cell{-1, -1};
                bool found = screentocell(insidex, static_cast<int16_t>(y), cell);
                if (found != (rows[y] != NONE) || (found && (cell.row != rows[y] || cell.col != 0)))
                    fault(w, h, "screen y " + std::to_string(y));
            }
        }
    }
    EXPECT_EQ(faults, 0);
}

// The tables that computegeometry fills, entry by entry, against the formulas evaluated here in
// the grid's extended-precision arithmetic, for every icon size.
TEST(gridgeometry, tablesMatchTheFormulasAtEverySize) {
    int faults = 0;
    auto check = [&](int w, int h, const char *table, int i, int got, extreal formula) {
        int want = static_cast<int16_t>(exttrunc(formula));
        if (got != want && ++faults <= 20)
            ADD_FAILURE() << w << " x " << h << ": " << table << "[" << i << "] is " << got
                          << ", the formula gives " << want;
    };
    for (int w = 1; w <= 192; ++w) {
        for (int h = 1; h <= 174; ++h) {
            setsize(w, h);
            extreal gx = gridx, gy = gridy, cw = cellw, ch = cellh, one = 1;
            for (int i = 0; i <= w; ++i) check(w, h, "linex", i, linex[i], gx + extreal(i) * cw);
            for (int j = 0; j <= h; ++j) check(w, h, "liney", j, liney[j], gy + extreal(j) * ch);
            for (int c = 0; c < w; ++c) {
                check(w, h, "cellleft", c, cellleft[c], (gx + extreal(c) * cw) + one);
                check(w, h, "cellright", c, cellright[c], (gx + extreal(c + 1) * cw) - one);
            }
            for (int r = 0; r < h; ++r) {
                check(w, h, "celltop", r, celltop[r], (gy + extreal(r) * ch) + one);
                check(w, h, "cellbottom", r, cellbottom[r], (gy + extreal(r + 1) * ch) - one);
            }
        }
    }
    EXPECT_EQ(faults, 0);
}

// --- The screen of a new icon ---------------------------------------------------------------

// What the set-up must leave on the screen: a colour 0..15, or MAYBE + k for a pixel that may
// be 0 or k: the title lines, whose wording is free beyond "PIXOMAT 1.10".
constexpr int MAYBE = 100;

struct screenmodel {
    std::vector<int> px = std::vector<int>(SCREEN_WIDTH * SCREEN_HEIGHT, 0);
    int &at(int x, int y) { return px[static_cast<size_t>(y) * SCREEN_WIDTH + x]; }

    void hline(int x1, int x2, int y, int colour) {
        for (int x = x1; x <= x2; ++x) at(x, y) = colour;
    }
    void vline(int x, int y1, int y2, int colour) {
        for (int y = y1; y <= y2; ++y) at(x, y) = colour;
    }
    void block(int x1, int y1, int x2, int y2, int colour) {
        for (int y = y1; y <= y2; ++y) hline(x1, x2, y, colour);
    }
    // Text in the 8 x 8 font on black; characters not wholly on the screen are skipped.
    void text(int x, int y, const std::string &s, int colour) {
        for (size_t i = 0; i < s.size(); ++i, x += 8) {
            if (x < 0 || x + 7 >= SCREEN_WIDTH) continue;
            const auto &glyph = font8x8[static_cast<unsigned char>(s[i])];
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    at(x + c, y + r) = (glyph[r] & (0x80 >> c)) ? colour : 0;
        }
    }
};

screenmodel fromscreen() {
    screenmodel e;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) e.at(x, y) = screenbuf[y][x];
    return e;
}

screenmodel newiconscreen(int w, int h, const std::string &shownname, int namex) {
    screenmodel e;
    e.hline(0, 441, 0, 8);
    e.hline(0, 441, 349, 8);
    e.vline(0, 0, 349, 8);
    e.vline(441, 0, 349, 8);

    gridmodel g = modelof(w, h);
    for (int i = 0; i <= w; ++i) e.vline(g.linex(i), g.liney(0), g.liney(h), 8);
    for (int j = 0; j <= h; ++j) e.hline(g.linex(0), g.linex(w), g.liney(j), 8);

    e.text(448, 0, "PIXOMAT 1.10", 9);
    e.block(448 + 8 * 12, 0, 639, 7, MAYBE + 9);
    e.block(448, 8, 639, 15, MAYBE + 9);
    const char *help[] = {
        "[Arrows]/Mouse = move", "[Space]/Left   = plot", "[C]/Right      = color",
        "[ALT-S]        = save", "[ALT-L]        = load", "[ALT-C]        = clear",
        "[ALT-M]        = mode", "[ALT-X]        = quit",
    };
    for (size_t i = 0; i < std::size(help); ++i)
        e.text(448, 24 + 8 * static_cast<int>(i), help[i], 15);
    e.text(448, 96, "Color: ", 15);
    e.block(504, 96, 511, 103, 15);  // the swatch: solid, whatever the font's glyph shapes
    e.text(512, 96, "  Mode: Paint", 15);
    e.text(namex, 112, shownname, 14);
    char label[24];
    std::snprintf(label, sizeof label, "Width:  %3d", w);
    e.text(500, 120, label, 6);
    std::snprintf(label, sizeof label, "Height: %3d", h);
    e.text(500, 128, label, 6);

    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 8; ++j)
            e.block(448 + 24 * j, 326 + 12 * i, 470 + 24 * j, 336 + 12 * i, 8 * i + j);
    return e;
}

// Compares the screen with the model; on a difference writes the actual screen and a picture
// of the differences (marked 255) to the test's temporary directory.
// Compares the model with the framebuffer, or with a shot when one is given.
void expectscreen(screenmodel &e, const std::string &label, const picture *shot = nullptr) {
    picture actual, diff;
    actual.width = diff.width = SCREEN_WIDTH;
    actual.height = diff.height = SCREEN_HEIGHT;
    actual.pixels.resize(SCREEN_WIDTH * SCREEN_HEIGHT);
    diff.pixels.resize(SCREEN_WIDTH * SCREEN_HEIGHT);
    int differences = 0;
    std::string first;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            int want = e.at(x, y), got = shot ? shot->at(x, y) : screenbuf[y][x];
            bool ok = want >= MAYBE ? (got == 0 || got == want - MAYBE) : got == want;
            size_t i = static_cast<size_t>(y) * SCREEN_WIDTH + x;
            actual.pixels[i] = static_cast<uint8_t>(got);
            diff.pixels[i] = ok ? static_cast<uint8_t>(want >= MAYBE ? 0 : want) : 255;
            if (!ok && ++differences <= 5)
                first += " (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                         std::to_string(got) + " not " +
                         std::to_string(want >= MAYBE ? want - MAYBE : want) + ";";
        }
    }
    if (differences) {
        std::string base = ::testing::TempDir() + "screen-" + label;
        writepicture(base + "-actual.png", actual);
        writepicture(base + "-diff.png", diff);
        ADD_FAILURE() << label << ": " << differences << " pixels differ:" << first
                      << " pictures at " << base << "-*.png";
    }
}

class newicon : public ::testing::Test {
   protected:
    void open(int w, int h, std::string name = "T.ICO") {
        startheadless();
        createimage(static_cast<int16_t>(w), static_cast<int16_t>(h));
        drawscreen(name.data());
    }
    void close() {
        freeimage();
        stopheadless();
    }
    void TearDown() override { close(); }
    // Every cell rectangle of the icon shows the colour of its preview pixel, and the lattice
    // around the cells is untouched.
    void expectmirror() {
        screenmodel e = fromscreen();
        gridmodel g = modelof(iconw, iconh);
        for (int i = 0; i <= iconw; ++i) e.vline(g.linex(i), g.liney(0), g.liney(iconh), 8);
        for (int j = 0; j <= iconh; ++j) e.hline(g.linex(0), g.linex(iconw), g.liney(j), 8);
        for (int c = 0; c < iconw; ++c)
            for (int r = 0; r < iconh; ++r)
                e.block(g.linex(c) + 1, g.liney(r) + 1, g.linex(c + 1) - 1, g.liney(r + 1) - 1,
                        screenbuf[144 + r][previewx() + c]);
        expectscreen(e, "mirror-" + std::to_string(iconw) + "x" + std::to_string(iconh));
    }
};

struct sizecase {
    int w, h;
};
const sizecase screensizes[] = {{32, 32}, {7, 7},    {192, 174}, {1, 1},
                                {13, 9},  {100, 50}, {192, 1},   {1, 174}};

TEST_F(newicon, screenLayoutOfEverySize) {
    for (const sizecase &c : screensizes) {
        std::string label = std::to_string(c.w) + "x" + std::to_string(c.h);
        SCOPED_TRACE(label);
        open(c.w, c.h, "NAME.ICO");
        screenmodel e = newiconscreen(c.w, c.h, "NAME.ICO", 448 + (192 - 8 * 8) / 2);
        expectscreen(e, label);
        close();
    }
}

TEST(newiconshot, headlessShotMatchesTheLayout) {
    // The real binary under the event-script host: the shot shows the screen the set-up drew,
    // with the cursor blinking in colour 7 on the cell the pointer was moved to.
    for (const sizecase &c : screensizes) {
        std::string label = "shot-" + std::to_string(c.w) + "x" + std::to_string(c.h);
        SCOPED_TRACE(label);
        gridmodel g = modelof(c.w, c.h);
        tempdir dir;
        std::string script = "move " + std::to_string(g.linex(0) + 1) + " " +
                             std::to_string(g.liney(0) + 1) + "\nshot s.png\nkey alt+x\n";
        runresult r = runpixomat(dir.path, {"name.ico", std::to_string(c.w), std::to_string(c.h)},
                                 script.c_str());
        ASSERT_EQ(r.status, 0) << r.err;
        picture shot = readpicture(dir.file("s.png"));
        ASSERT_EQ(shot.width, SCREEN_WIDTH);
        ASSERT_EQ(shot.height, SCREEN_HEIGHT);
        screenmodel e = newiconscreen(c.w, c.h, "NAME.ICO", 448 + (192 - 8 * 8) / 2);
        e.block(g.linex(0) + 1, g.liney(0) + 1, g.linex(1) - 1, g.liney(1) - 1, 7);
        expectscreen(e, label, &shot);
    }
}

// Sets the pixels of the image buffer to colour(x, y) through the icon codec.
template <typename rule>
void setimagepixels(rule colour) {
    iconpicture icon;
    std::string reason;
    ASSERT_TRUE(decodeicon(imagebuf, imagelen, icon, reason)) << reason;
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x)
            icon.pixels[static_cast<size_t>(y) * icon.width + x] =
                static_cast<uint8_t>(colour(x, y));
    std::vector<uint8_t> file = encodeicon(icon);
    std::memcpy(imagebuf, file.data(), imagelen);
}

// The set-up shows the image in the preview before it paints the cells, so the cells show the
// image's colours.
TEST_F(newicon, setUpShowsTheImageInPreviewAndCells) {
    for (const sizecase &c : {sizecase{13, 9}, sizecase{192, 174}, sizecase{1, 1}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        startheadless();
        createimage(static_cast<int16_t>(c.w), static_cast<int16_t>(c.h));
        setimagepixels([](int x, int y) { return (5 * x + 3 * y + 7) % 16; });
        drawscreen("T.ICO");
        int wrong = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                wrong += screenbuf[144 + y][previewx() + x] != (5 * x + 3 * y + 7) % 16;
        EXPECT_EQ(wrong, 0) << "preview pixels differ from the image";
        expectmirror();
        close();
    }
}

struct namecase {
    const char *given, *shown;
    int x;
};
const namecase namecases[] = {
    {"abc.ico", "ABC.ICO", 448 + (192 - 8 * 7) / 2},
    {"ABC.ICO", "ABC.ICO", 448 + (192 - 8 * 7) / 2},
    {"z0_a-9~q.Ico", "Z0_A-9~Q.ICO", 496},
    {"\xe4\x84{`|@[}.xyz", "\xe4\x84{`|@[}.XYZ", 448 + (192 - 8 * 12) / 2},
    {"abcdefghijklmnopqrstuvwx", "ABCDEFGHIJKLMNOPQRSTUVWX", 448},
    {"y", "Y", 448 + 92},
    // Longer than the panel: the last 24 characters, from the panel's left edge.
    {"c:\\work\\icons\\editor\\toolbar.ico", "ICONS\\EDITOR\\TOOLBAR.ICO", 448},
    {"abcdefghijklmnopqrstuvwxyz", "CDEFGHIJKLMNOPQRSTUVWXYZ", 448},
};

TEST_F(newicon, fileNameIsShownInCapitalsAndCentred) {
    for (const namecase &c : namecases) {
        SCOPED_TRACE(c.given);
        open(13, 9, c.given);
        screenmodel e = newiconscreen(13, 9, c.shown, c.x);
        expectscreen(e, "name");
        close();
    }
}

// --- Cell primitives ------------------------------------------------------------------------

TEST_F(newicon, previewPixelOutsideTheIconIsOutside) {
    open(13, 9);
    // The screen around the preview is not black, so a read that strayed would not give 16.
    for (int x = previewx() - 1; x <= previewx() + iconw; ++x)
        putpixel(x, 143, 5), putpixel(x, 144 + iconh, 5);
    for (int y = 143; y <= 144 + iconh; ++y)
        putpixel(previewx() - 1, y, 5), putpixel(previewx() + iconw, y, 5);
    putpixel(previewx() + iconw - 1, 144 + iconh - 1, 13);
    putpixel(previewx(), 144, 3);
    const struct {
        int col, row, colour;
    } cases[] = {
        {-1, 0, 16},   {0, -1, 16},  {13, 0, 16}, {0, 9, 16},  {-1, -1, 16}, {13, 9, 16},
        {-200, 4, 16}, {4, 300, 16}, {0, 0, 3},   {12, 8, 13}, {6, 4, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(previewpixel(static_cast<int16_t>(c.col), static_cast<int16_t>(c.row)), c.colour)
            << c.col << ", " << c.row;
}

struct plotcase {
    int w, h, col, row, colour, shown;
};
const plotcase plotcases[] = {
    {32, 32, 0, 0, 12, 12},   {32, 32, 31, 31, 9, 9},  {7, 7, 6, 6, 14, 14},
    {90, 75, 25, 10, 10, 10}, {100, 50, 99, 49, 5, 5}, {192, 174, 191, 173, 7, 7},
    {1, 1, 0, 0, 15, 15},     {13, 9, 4, 7, 17, 1},    {192, 1, 3, 0, 33, 1},
};

// plotcell changes exactly the cell rectangle and the one preview pixel; the lattice around the
// cell keeps colour 8. Colours above 15 are drawn as their low four bits in both places.
TEST_F(newicon, plotCellChangesOnlyItsCellAndPreviewPixel) {
    for (const plotcase &c : plotcases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " cell " +
                     std::to_string(c.col) + ", " + std::to_string(c.row) + " colour " +
                     std::to_string(c.colour));
        open(c.w, c.h);
        screenmodel e = fromscreen();
        gridmodel g = modelof(c.w, c.h);
        e.block(g.linex(c.col) + 1, g.liney(c.row) + 1, g.linex(c.col + 1) - 1,
                g.liney(c.row + 1) - 1, c.shown);
        e.at(previewx() + c.col, 144 + c.row) = c.shown;

        plotcell(static_cast<int16_t>(c.col), static_cast<int16_t>(c.row),
                 static_cast<int16_t>(c.colour));
        EXPECT_EQ(previewpixel(static_cast<int16_t>(c.col), static_cast<int16_t>(c.row)), c.shown);
        expectscreen(e, "plotcell");
        close();
    }
}

// With cells of 2.0 pixels every cell is the single pixel between its four lines.
TEST_F(newicon, cellsOfTwoPixelsPaintOnePixel) {
    open(192, 174);
    screenmodel e = fromscreen();
    for (int c = 0; c < 192; ++c) {
        for (int r = 0; r < 174; ++r) {
            int colour = 1 + (c * 7 + r * 3) % 15;
            paintcell(static_cast<int16_t>(c), static_cast<int16_t>(r),
                      static_cast<int16_t>(colour));
            e.at(30 + 2 * c, 2 + 2 * r) = colour;
        }
    }
    // The preview is untouched: paintcell paints the grid only.
    expectscreen(e, "paintcell");
}

// refreshgrid repaints every cell from the preview, including cells that showed something else.
TEST_F(newicon, refreshGridRepaintsEveryCellFromThePreview) {
    for (const sizecase &c :
         {sizecase{13, 9}, sizecase{192, 174}, sizecase{1, 1}, sizecase{100, 50}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        open(c.w, c.h);
        for (int col = 0; col < c.w; ++col) {
            for (int row = 0; row < c.h; ++row) {
                putpixel(previewx() + col, 144 + row, (col * 5 + row * 11 + 1) % 16);
                if ((col + row) % 3 == 0)
                    paintcell(static_cast<int16_t>(col), static_cast<int16_t>(row), 14);
            }
        }
        refreshgrid();
        expectmirror();
        // The fill style is left as the last cell painted, the bottom-right one, left it.
        bar(0, 0, 0, 0);
        EXPECT_EQ(getpixel(0, 0), getpixel(previewx() + c.w - 1, 143 + c.h));
        close();
    }
}

// Marking a cell on the grid alone and repainting it from the preview restores it; the preview
// never changes.
TEST_F(newicon, cursorCellIsRestoredFromThePreview) {
    open(13, 9);
    plotcell(5, 3, 10);
    std::vector<uint8_t> before(&screenbuf[0][0], &screenbuf[0][0] + sizeof screenbuf);
    for (int colour : {0, 4, 15, 10}) {
        paintcell(5, 3, static_cast<int16_t>(colour));
        EXPECT_EQ(previewpixel(5, 3), 10);
        paintcell(5, 3, previewpixel(5, 3));
        EXPECT_EQ(0, std::memcmp(before.data(), screenbuf, sizeof screenbuf))
            << "after colour " << colour;
    }
}

// The capture after each step of a random mix of drawing (cells, preview pixels, bars, images
// put with each operator, the whole image shown again) and of changes made to the buffer behind
// the screen's back must leave the buffer exactly as a whole getimage of the preview does, with
// the bytes after the pixel rows untouched.
TEST_F(newicon, captureEqualsAWholeGetimageAfterAnyChange) {
    unsigned seed = 99;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    for (const sizecase &c :
         {sizecase{13, 9}, sizecase{192, 174}, sizecase{1, 1}, sizecase{9, 2}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        open(c.w, c.h);
        int px = previewx();
        size_t end = 4 + 4 * static_cast<size_t>((c.w + 7) / 8) * c.h;
        for (int step = 0; step < 400; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            int col = next(c.w), row = next(c.h), colour = next(16);
            switch (next(7)) {
                case 0:
                    plotcell(static_cast<int16_t>(col), static_cast<int16_t>(row),
                             static_cast<int16_t>(colour));
                    break;
                case 1:
                    paintcell(static_cast<int16_t>(col), static_cast<int16_t>(row),
                              static_cast<int16_t>(colour));
                    putpixel(px + col, 144 + row, colour);
                    break;
                case 2:
                    setfillstyle(SOLID_FILL, colour);
                    bar(px + col, 144 + row, px + next(c.w), 144 + next(c.h));
                    break;
                case 3: {
                    uint8_t image[4 + 4 * 3 * 4] = {static_cast<uint8_t>(next(17)), 0,
                                                    static_cast<uint8_t>(next(4)), 0};
                    for (size_t i = 4; i < sizeof image; ++i)
                        image[i] = static_cast<uint8_t>(next(256));
                    putimage(px + col, 144 + row, image, next(5));
                    break;
                }
                case 4: {
                    // A byte of the buffer changed without the screen, its row marked as every
                    // writer of the buffer marks it: the capture must put back what the preview
                    // shows.
                    auto flip = static_cast<uint8_t>(1 + next(255));
                    int at = next(static_cast<int>(end) - 4);
                    imagebuf[4 + at] ^= flip;
                    markimagerows(at / (4 * ((c.w + 7) / 8)), at / (4 * ((c.w + 7) / 8)));
                    break;
                }
                case 5:
                    // The buffer replaced and shown, as a reload does, with junk in the unused
                    // low bits of the rows' last bytes, which a capture clears.
                    for (size_t i = 4; i < end; ++i) imagebuf[i] = static_cast<uint8_t>(next(256));
                    showimage();
                    break;
                default:
                    break;  // nothing changed since the last capture
            }
            std::vector<uint8_t> want(imagebuf, imagebuf + imagelen);
            getimage(px, 144, px + c.w - 1, 143 + c.h, want.data());
            captureimage();
            ASSERT_EQ(std::vector<uint8_t>(imagebuf, imagebuf + imagelen), want);
        }
        close();
    }
}

}  // namespace
