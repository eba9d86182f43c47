// The drawing tools on a headless screen: the cell line rasteriser, rectangle and bar, circle and
// ball, and the flood fill. Shapes are read back from the preview (the icon's pixels) and from
// the grid cells, which must agree with it.
//
// The order in which a line's cells are painted is not visible on the screen afterwards; what
// is visible is that a line has exactly one cell per value of its major coordinate, so the set
// of cells fixes the walk, and the expected sets come from the walk's closed form: the k-th
// cell from the end with the smaller major coordinate has the minor coordinate start + step *
// floor(k * minor difference / major difference). Likewise the flood fill paints all its spans
// in the one fill colour, so the top-row-first order of its painting leaves no trace in the
// final picture and is not tested here.
#include "tools/tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "image/imagestore.h"
#include "platform/extreal.h"
#include "platform/graphics.h"
#include "screen/layout.h"
#include "testutil.h"
#include "tools/modes.h"
#include "tools/patterns.h"

namespace {

using cell = std::pair<int, int>;  // column, row
using cellset = std::set<cell>;

int16_t i16(int v) {
    return static_cast<int16_t>(v);
}

std::vector<uint8_t> snapshot() {
    return std::vector<uint8_t>(&screenbuf[0][0], &screenbuf[0][0] + sizeof screenbuf);
}
bool unchanged(const std::vector<uint8_t> &before) {
    return std::memcmp(before.data(), screenbuf, sizeof screenbuf) == 0;
}
int differences(const std::vector<uint8_t> &want) {
    int n = 0;
    for (size_t i = 0; i < want.size(); ++i) n += want[i] != (&screenbuf[0][0])[i];
    return n;
}

struct box {
    int x0, y0, x1, y1;  // inclusive
};

class tools : public ::testing::Test {
   protected:
    void open(int w, int h) {
        startheadless();
        createimage(i16(w), i16(h));
        drawscreen("T.ICO");
    }
    void close() {
        freeimage();
        stopheadless();
    }
    void TearDown() override { close(); }

    static int pixel(int col, int row) { return screenbuf[144 + row][previewx() + col]; }
    // The colour of a cell on the grid, or -1 when its rectangle is not of one colour.
    static int cellcolour(int col, int row) {
        cellrect r = cellrectangle(i16(col), i16(row));
        int colour = screenbuf[r.top][r.left];
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x)
                if (screenbuf[y][x] != colour) return -1;
        return colour;
    }
    static cellset previewcells(int colour, const box &b) {
        cellset s;
        for (int r = b.y0; r <= b.y1; ++r)
            for (int c = b.x0; c <= b.x1; ++c)
                if (pixel(c, r) == colour) s.insert({c, r});
        return s;
    }
    static cellset gridcells(int colour, const box &b) {
        cellset s;
        for (int r = b.y0; r <= b.y1; ++r)
            for (int c = b.x0; c <= b.x1; ++c)
                if (cellcolour(c, r) == colour) s.insert({c, r});
        return s;
    }
    // Every cell in the box shows its preview pixel.
    static bool mirrored(const box &b) {
        for (int r = b.y0; r <= b.y1; ++r)
            for (int c = b.x0; c <= b.x1; ++c)
                if (cellcolour(c, r) != pixel(c, r)) return false;
        return true;
    }
    static box wholeicon() { return {0, 0, iconw - 1, iconh - 1}; }

    // The screen as it must be after the cells of s change to colour in grid and preview.
    static std::vector<uint8_t> withcells(std::vector<uint8_t> screen, const cellset &s,
                                          int colour) {
        for (const cell &c : s) {
            cellrect r = cellrectangle(i16(c.first), i16(c.second));
            for (int y = r.top; y <= r.bottom; ++y)
                for (int x = r.left; x <= r.right; ++x)
                    screen[y * SCREEN_WIDTH + x] = static_cast<uint8_t>(colour);
            screen[(144 + c.second) * SCREEN_WIDTH + previewx() + c.first] =
                static_cast<uint8_t>(colour);
        }
        return screen;
    }
};

// --- The mode table ---------------------------------------------------------------------------

// Every row of the table, from (2, 1) to (9, 6) on a black 13 x 9 icon: it draws grid and
// preview alike and leaves the capture to the dispatch; a freehand mode changes the one cell, a
// two-point mode stays inside the rectangle of its points and has a band to show while waiting,
// a fill covers the icon.
TEST_F(tools, everyModeDrawsGridAndPreviewAlikeWithoutCapturing) {
    const box points{2, 1, 9, 6};
    for (const drawmode &m : drawmodes) {
        SCOPED_TRACE(m.name);
        open(13, 9);
        std::vector<uint8_t> image(imagebuf, imagebuf + imagelen);
        m.apply(i16(points.x0), i16(points.y0), i16(points.x1), i16(points.y1), 15);
        EXPECT_TRUE(mirrored(wholeicon()));
        EXPECT_EQ(std::vector<uint8_t>(imagebuf, imagebuf + imagelen), image);
        cellset drawn = previewcells(15, wholeicon());
        EXPECT_EQ(m.band != BAND_NONE, m.kind == KIND_TWOPOINT);
        switch (m.kind) {
            case KIND_FREEHAND:
                EXPECT_EQ(drawn, (cellset{{points.x1, points.y1}}));
                break;
            case KIND_TWOPOINT:
                EXPECT_FALSE(drawn.empty());
                for (const cell &c : drawn) {
                    EXPECT_TRUE(c.first >= points.x0 && c.first <= points.x1 &&
                                c.second >= points.y0 && c.second <= points.y1)
                        << c.first << "," << c.second;
                }
                break;
            case KIND_FILL:
                EXPECT_EQ(drawn.size(), 13u * 9u);
                break;
        }
        close();
    }
}

// --- Cell line rasteriser -------------------------------------------------------------------

std::vector<cell> walk(int x1, int y1, int x2, int y2) {
    int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    if (dx == 0 && dy == 0) return {{x1, y1}};
    bool xmajor = dx >= dy;
    if ((xmajor && x1 > x2) || (!xmajor && y1 > y2)) std::swap(x1, x2), std::swap(y1, y2);
    int major = xmajor ? dx : dy, minor = xmajor ? dy : dx;
    int step = (xmajor ? y2 - y1 : x2 - x1) >= 0 ? 1 : -1;
    std::vector<cell> cells;
    for (int k = 0; k <= major; ++k) {
        int m = step * (k * minor / major);
        cells.push_back(xmajor ? cell{x1 + k, y1 + m} : cell{x1 + m, y1 + k});
    }
    return cells;
}

struct linecase {
    int x1, y1, x2, y2;
    std::vector<cell> cells;  // in the order of the walk
};

const linecase linecases[] = {
    {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}}},
    {5, 2, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}}},
    {0, 2, 5, 0, {{0, 2}, {1, 2}, {2, 2}, {3, 1}, {4, 1}, {5, 0}}},
    {0, 0, 2, 5, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {2, 5}}},
    {0, 5, 1, 0, {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {0, 5}}},
    {3, 0, 0, 3, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
    {6, 1, 0, 3, {{0, 3}, {1, 3}, {2, 3}, {3, 2}, {4, 2}, {5, 2}, {6, 1}}},
    {4, 7, 4, 7, {{4, 7}}},
    {8, 3, 2, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}}},
    {1, 6, 1, 2, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}}},
    {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
};

// A preview pattern of colours 1..14, so that 15 marks what a line painted.
int pattern(int col, int row) {
    return 1 + (3 * col + 5 * row) % 14;
}

void fillpattern() {
    for (int r = 0; r < iconh; ++r)
        for (int c = 0; c < iconw; ++c) putpixel(previewx() + c, 144 + r, pattern(c, r));
    refreshgrid();
}

TEST_F(tools, lineDrawsTheWorkedCells) {
    open(9, 8);
    const box all = wholeicon();
    for (const linecase &c : linecases) {
        SCOPED_TRACE(std::string("(") + std::to_string(c.x1) + "," + std::to_string(c.y1) +
                     ") to (" + std::to_string(c.x2) + "," + std::to_string(c.y2) + ")");
        EXPECT_EQ(walk(c.x1, c.y1, c.x2, c.y2), c.cells) << "closed form";
        cellset want(c.cells.begin(), c.cells.end());
        for (bool reversed : {false, true}) {
            int16_t ax = i16(reversed ? c.x2 : c.x1), ay = i16(reversed ? c.y2 : c.y1);
            int16_t bx = i16(reversed ? c.x1 : c.x2), by = i16(reversed ? c.y1 : c.y2);
            fillpattern();
            std::vector<uint8_t> before = snapshot();

            gridline(ax, ay, bx, by, 15);
            EXPECT_EQ(gridcells(15, all), want) << "gridline";
            EXPECT_EQ(previewcells(15, all), cellset{}) << "gridline touches the preview";
            restoreline(ax, ay, bx, by);
            EXPECT_TRUE(unchanged(before)) << "restoreline";

            plotline(ax, ay, bx, by, 15);
            EXPECT_EQ(differences(withcells(before, want, 15)), 0) << "plotline";

            // restoreline paints each cell from its own preview pixel.
            for (const cell &p : want)
                putpixel(previewx() + p.first, 144 + p.second, 2 + p.first % 7);
            restoreline(ax, ay, bx, by);
            for (const cell &p : want) EXPECT_EQ(cellcolour(p.first, p.second), 2 + p.first % 7);
            EXPECT_TRUE(mirrored(all));
        }
    }
}

// Every pair of end points in an 8 x 8 box: the cells follow the closed form and do not depend
// on which end comes first, and a band drawn with gridline and erased with restoreline, in
// either order of the ends, leaves the screen as it was. The cells are read from a 10 x 10 box
// of a 40 x 30 icon (small cells keep this quick); anything painted further away shows in the
// comparison of the whole screen after each erasure.
TEST_F(tools, lineOfEveryPairIsSymmetricAndErasable) {
    open(40, 30);
    fillpattern();
    const std::vector<uint8_t> before = snapshot();
    const box all{0, 0, 9, 9};
    int faults = 0;
    auto fault = [&](int x1, int y1, int x2, int y2, const char *what) {
        if (++faults <= 20)
            ADD_FAILURE() << "(" << x1 << "," << y1 << ") to (" << x2 << "," << y2 << "): " << what;
    };
    for (int a = 0; a < 64; ++a) {
        for (int b = 0; b < 64; ++b) {
            int x1 = a % 8, y1 = a / 8, x2 = b % 8, y2 = b / 8;
            std::vector<cell> path = walk(x1, y1, x2, y2);
            cellset want(path.begin(), path.end());
            for (bool reversed : {false, true}) {
                int16_t ax = i16(reversed ? x2 : x1), ay = i16(reversed ? y2 : y1);
                int16_t bx = i16(reversed ? x1 : x2), by = i16(reversed ? y1 : y2);
                gridline(ax, ay, bx, by, 15);
                if (gridcells(15, all) != want) fault(ax, ay, bx, by, "gridline cells");
                restoreline(bx, by, ax, ay);
                if (!unchanged(before)) fault(ax, ay, bx, by, "band not erased");

                plotline(ax, ay, bx, by, 15);
                if (previewcells(15, all) != want) fault(ax, ay, bx, by, "plotline cells");
                if (!mirrored(all)) fault(ax, ay, bx, by, "grid and preview differ");
                for (const cell &p : want)
                    plotcell(i16(p.first), i16(p.second), i16(pattern(p.first, p.second)));
                if (!unchanged(before)) fault(ax, ay, bx, by, "plotline painted elsewhere");
            }
        }
    }
    EXPECT_EQ(faults, 0);
}

// --- Rectangle and bar ----------------------------------------------------------------------

// The four ways of naming a rectangle by two opposite corners.
struct corners {
    int ax, ay, bx, by;
};
std::vector<corners> cornerorders(int x1, int y1, int x2, int y2) {
    return {{x1, y1, x2, y2}, {x2, y2, x1, y1}, {x1, y2, x2, y1}, {x2, y1, x1, y2}};
}

// Cells are one pixel on a 192 x 174 icon, so many shapes are cheap; the rectangles have their
// corners in 2..11 and the shapes are read back from 0..13, so a stray cell next to the
// rectangle shows.
constexpr int LO = 2, HI = 11;
const box around{0, 0, 13, 13};

template <typename draw>
void everyrectangle(draw f) {
    for (int x1 = LO; x1 <= HI; ++x1)
        for (int x2 = x1; x2 <= HI; ++x2)
            for (int y1 = LO; y1 <= HI; ++y1)
                for (int y2 = y1; y2 <= HI; ++y2) f(x1, y1, x2, y2);
}

TEST_F(tools, rectangleAndBarOfEveryCornerPair) {
    open(192, 174);
    int faults = 0;
    everyrectangle([&](int x1, int y1, int x2, int y2) {
        cellset outline, solid;
        for (int c = x1; c <= x2; ++c) {
            for (int r = y1; r <= y2; ++r) {
                solid.insert({c, r});
                if (c == x1 || c == x2 || r == y1 || r == y2) outline.insert({c, r});
            }
        }
        for (const corners &k : cornerorders(x1, y1, x2, y2)) {
            for (bool filled : {false, true}) {
                if (filled)
                    drawbar(i16(k.ax), i16(k.ay), i16(k.bx), i16(k.by), 9);
                else
                    drawrectangle(i16(k.ax), i16(k.ay), i16(k.bx), i16(k.by), 9);
                if (previewcells(9, around) != (filled ? solid : outline) || !mirrored(around)) {
                    if (++faults <= 20)
                        ADD_FAILURE() << (filled ? "bar" : "rectangle") << " (" << k.ax << ","
                                      << k.ay << ") to (" << k.bx << "," << k.by << ")";
                }
                for (const cell &p : solid) plotcell(i16(p.first), i16(p.second), 0);
            }
        }
    });
    EXPECT_EQ(faults, 0);
}

// --- Circle and ball ------------------------------------------------------------------------

struct ellipsecase {
    bool filled;
    int bx, by;                      // the anchor is (0, 0)
    std::vector<const char *> rows;  // '#' marks a cell of the shape
};

const ellipsecase ellipsecases[] = {
    {false, 4, 2, {".###.", "#...#", ".###."}},
    {true, 4, 2, {".###.", "#####", ".###."}},
    {false, 6, 6, {"..###..", ".#...#.", "#.....#", "#.....#", "#.....#", ".#...#.", "..###.."}},
    {true, 6, 6, {"..###..", ".#####.", "#######", "#######", "#######", ".#####.", "..###.."}},
    {false, 7, 4, {"..####..", "##....##", "#......#", "##....##", "..####.."}},
    {false, 1, 1, {".#", "##"}},
    {true, 1, 1, {".#", "##"}},
    {false, 2, 2, {".#.", "#.#", ".#."}},
    // In the row walk at y = 1.5, t is 2^-66 in extended precision (0 in double), which keeps
    // the corner cells.
    {false, 1, 3, {"##", "##", "##", "##"}},
    {true, 1, 3, {"##", "##", "##", "##"}},
    {false, 5, 0, {"######"}},
    {true, 5, 0, {"######"}},
    {false, 0, 4, {"#", "#", "#", "#", "#"}},
    {true, 0, 4, {"#", "#", "#", "#", "#"}},
    {false, 0, 0, {"."}},
    {true, 0, 0, {"."}},
};

cellset cellsof(const std::vector<const char *> &rows, char mark = '#') {
    cellset s;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; rows[r][c]; ++c)
            if (rows[r][c] == mark) s.insert({static_cast<int>(c), static_cast<int>(r)});
    return s;
}

// Each worked shape with all four namings of its rectangle; nothing else on the screen changes.
TEST_F(tools, ellipseDrawsTheWorkedShapes) {
    open(12, 10);
    const std::vector<uint8_t> blank = snapshot();
    for (const ellipsecase &c : ellipsecases) {
        cellset want = cellsof(c.rows);
        for (const corners &k : cornerorders(0, 0, c.bx, c.by)) {
            SCOPED_TRACE(std::string(c.filled ? "ball" : "circle") + " (" + std::to_string(k.ax) +
                         "," + std::to_string(k.ay) + ") to (" + std::to_string(k.bx) + "," +
                         std::to_string(k.by) + ")");
            drawellipse(i16(k.ax), i16(k.ay), i16(k.bx), i16(k.by), 11, c.filled);
            EXPECT_EQ(previewcells(11, wholeicon()), want);
            EXPECT_EQ(differences(withcells(blank, want, 11)), 0);
            for (const cell &p : want) plotcell(i16(p.first), i16(p.second), 0);
        }
    }
}

// Every rectangle with corners in a 10 x 10 box: the four namings give the same cells, no cell
// lies outside the rectangle, the ball contains the circle, and a rectangle one cell wide or
// high gives the run of its cells in both tools (nothing for a single cell).
TEST_F(tools, ellipseOfEveryRectangleStaysInsideIt) {
    open(192, 174);
    int faults = 0;
    auto fault = [&](int x1, int y1, int x2, int y2, const std::string &what) {
        if (++faults <= 20)
            ADD_FAILURE() << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << "): " << what;
    };
    everyrectangle([&](int x1, int y1, int x2, int y2) {
        cellset rect;
        for (int c = x1; c <= x2; ++c)
            for (int r = y1; r <= y2; ++r) rect.insert({c, r});
        cellset shape[2];
        for (bool filled : {false, true}) {
            bool first = true;
            for (const corners &k : cornerorders(x1, y1, x2, y2)) {
                drawellipse(i16(k.ax), i16(k.ay), i16(k.bx), i16(k.by), 13, filled);
                cellset got = previewcells(13, around);
                if (!mirrored(around)) fault(k.ax, k.ay, k.bx, k.by, "grid and preview differ");
                if (first)
                    shape[filled] = got;
                else if (got != shape[filled])
                    fault(k.ax, k.ay, k.bx, k.by, "other corners give other cells");
                first = false;
                for (const cell &p : rect) plotcell(i16(p.first), i16(p.second), 0);
            }
            if (!std::includes(rect.begin(), rect.end(), shape[filled].begin(),
                               shape[filled].end()))
                fault(x1, y1, x2, y2, "cell outside the rectangle");
            if (x1 == x2 && y1 == y2) {
                if (!shape[filled].empty()) fault(x1, y1, x2, y2, "single cell draws something");
            } else if (x1 == x2 || y1 == y2) {
                if (shape[filled] != rect) fault(x1, y1, x2, y2, "not the run of cells");
            }
        }
        if (!std::includes(shape[1].begin(), shape[1].end(), shape[0].begin(), shape[0].end()))
            fault(x1, y1, x2, y2, "ball misses cells of the circle");
    });
    EXPECT_EQ(faults, 0);
}

// Corners on the icon's border: only cells of the icon and their preview pixels change.
TEST_F(tools, ellipseOnTheBorderChangesOnlyTheIcon) {
    open(13, 9);
    const std::vector<uint8_t> blank = snapshot();
    const corners cases[] = {{0, 0, 12, 8},  {12, 0, 0, 8}, {0, 0, 12, 0},
                             {12, 8, 12, 0}, {0, 0, 1, 8},  {11, 7, 12, 8}};
    for (const corners &k : cases) {
        for (bool filled : {false, true}) {
            SCOPED_TRACE(std::string(filled ? "ball" : "circle") + " (" + std::to_string(k.ax) +
                         "," + std::to_string(k.ay) + ") to (" + std::to_string(k.bx) + "," +
                         std::to_string(k.by) + ")");
            drawellipse(i16(k.ax), i16(k.ay), i16(k.bx), i16(k.by), 15, filled);
            cellset got = previewcells(15, wholeicon());
            EXPECT_FALSE(got.empty());
            EXPECT_EQ(differences(withcells(blank, got, 15)), 0);
            for (const cell &p : got) plotcell(i16(p.first), i16(p.second), 0);
        }
    }
}

// --- Flood fill -----------------------------------------------------------------------------

// Pictures of small icons: '.' colour 0, '#' colour 4, a hexadecimal digit that colour.
int colourof(char c) {
    if (c == '.') return 0;
    if (c == '#') return 4;
    return c <= '9' ? c - '0' : c - 'a' + 10;
}

// Each row of a picture shows the icon before and after the fill, side by side.
struct floodcase {
    const char *name;
    int x, y, colour;
    std::vector<const char *> rows;
};

// clang-format off
const floodcase floodcases[] = {
    {"one pixel", 1, 1, 2,
     {".#... .#...",
      "#.#.. #2#..",
      ".#... .#...",
      "..... ....."}},
    {"one pixel in the corner", 0, 0, 2,
     {".#... 2#...",
      "#.#.. #.#..",
      ".#... .#...",
      "..... ....."}},
    {"corner contact", 1, 1, 3,
     {"..## 33##",
      "..## 33##",
      "##.. ##..",
      "##.. ##.."}},
    {"corner contact, other side", 3, 2, 3,
     {"..## ..##",
      "..## ..##",
      "##.. ##33",
      "##.. ##33"}},
    {"U", 0, 0, 6,
     {".###.# 6###6#",
      ".###.# 6###6#",
      ".....# 66666#",
      "###### ######"}},
    {"U from the other arm", 4, 0, 6,
     {".###.# 6###6#",
      ".###.# 6###6#",
      ".....# 66666#",
      "###### ######"}},
    {"inverted U", 4, 3, 9,
     {"..... 99999",
      ".###. 9###9",
      ".#.#. 9#.#9",
      ".#.#. 9#.#9"}},
    {"serpentine", 0, 6, 1,
     {"........ 11111111",
      "#######. #######1",
      "........ 11111111",
      ".####### 1#######",
      "........ 11111111",
      "#######. #######1",
      "........ 11111111"}},
    {"runs wider than the span", 2, 1, 3,
     {"...... 333333",
      "##.### ##3###",
      "...... 333333"}},
    {"ring around a pocket", 0, 0, 2,
     {"....... 2222222",
      ".#####. 2#####2",
      ".#...#. 2#...#2",
      ".#####. 2#####2",
      "....... 2222222"}},
    {"pocket inside a ring", 3, 2, 2,
     {"....... .......",
      ".#####. .#####.",
      ".#...#. .#222#.",
      ".#####. .#####.",
      "....... ......."}},
    {"ring filled black", 1, 1, 0,
     {"....... .......",
      ".#####. .......",
      ".#...#. .......",
      ".#####. .......",
      "....... ......."}},
    {"own colour", 0, 0, 0,
     {"........ ........",
      "#######. #######.",
      "........ ........",
      ".####### .#######"}},
    {"own colour, walls", 1, 1, 4,
     {"....... .......",
      ".#####. .#####.",
      ".#...#. .#...#.",
      ".#####. .#####.",
      "....... ......."}},
};
// clang-format on

TEST_F(tools, floodFillsTheWorkedPictures) {
    for (const floodcase &c : floodcases) {
        SCOPED_TRACE(c.name);
        int w = static_cast<int>(std::strchr(c.rows[0], ' ') - c.rows[0]);
        int h = static_cast<int>(c.rows.size());
        open(w, h);
        for (int r = 0; r < h; ++r)
            for (int col = 0; col < w; ++col)
                plotcell(i16(col), i16(r), i16(colourof(c.rows[r][col])));
        std::vector<uint8_t> want = snapshot();
        for (int r = 0; r < h; ++r)
            for (int col = 0; col < w; ++col)
                want = withcells(want, {{col, r}}, colourof(c.rows[r][w + 1 + col]));
        fillregion(i16(c.x), i16(c.y), i16(c.colour));
        EXPECT_EQ(differences(want), 0);
        close();
    }
}

// A region that reaches every border of the icon stops there, although the screen around the
// preview has the region's colour (black) too.
TEST_F(tools, floodOfTheWholeIconStopsAtItsBorder) {
    const struct { int w, h; } sizes[] = {{13, 9}, {192, 174}, {1, 1}, {192, 1}, {1, 174}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        open(s.w, s.h);
        cellset all;
        for (int c = 0; c < s.w; ++c)
            for (int r = 0; r < s.h; ++r) all.insert({c, r});
        std::vector<uint8_t> want = withcells(snapshot(), all, 10);
        fillregion(i16(s.w / 2), i16(s.h / 2), 10);
        EXPECT_EQ(differences(want), 0);
        EXPECT_EQ(getcolor(), 10) << "the drawing colour is left at the fill colour";
        close();
    }
}

// A ladder on a 192 x 174 icon: rows 0 and 173 black, between them 96 one-pixel black teeth at
// the even columns separated by walls of colour 4; 96 * 172 + 2 runs, far more than the 1024
// spans the fill can list. Listing runs breadth first from the seed's span: entry 0 is the seed's
// row, and each further row of teeth takes 96 entries in column order, so 1023 entries cover ten
// rows of teeth and the first 63 teeth (columns 0..124) of the eleventh. A second fill, seeded
// on the bottom rail inside the part left unfilled, fills the same pattern upward from there.
TEST_F(tools, floodOfMoreRunsThanItsListStopsAndASecondFillGoesOn) {
    open(192, 174);
    for (int r = 1; r <= 172; ++r)
        for (int c = 1; c < 192; c += 2) plotcell(i16(c), i16(r), 4);

    auto filledby = [](int railrow, int step) {
        cellset s;
        for (int c = 0; c < 192; ++c) s.insert({c, railrow});
        for (int k = 1; k <= 11; ++k)
            for (int c = 0; c < 192; c += 2)
                if (k <= 10 || c <= 124) s.insert({c, railrow + step * k});
        return s;
    };
    cellset first = filledby(0, 1), second = filledby(173, -1);

    std::vector<uint8_t> want = withcells(snapshot(), first, 2);
    fillregion(0, 0, 2);
    EXPECT_EQ(differences(want), 0) << "first fill";

    want = withcells(want, second, 2);
    fillregion(191, 173, 2);
    EXPECT_EQ(differences(want), 0) << "second fill";
}

// The fill against the plain statement of its algorithm, over random pictures of two or three
// colours: small ones, and the largest icon, whose black region has far more runs than the
// table holds.
// The model lists spans exactly as the fill must (breadth first, a pixel counting as listed when
// any entry of its row covers it, nothing listed beyond 1024 entries) and paints the listed
// spans' pixels; the fill must leave exactly that picture.
std::set<cell> modelfill(int w, int h, const std::vector<int> &px, int x, int y) {
    auto at = [&](int c, int r) { return c < 0 || r < 0 || c >= w || r >= h ? 16 : px[r * w + c]; };
    struct entry {
        int start, end, row;
    };
    std::vector<entry> spans;
    int target = at(x, y);
    auto list = [&](int c, int r) {
        int start = c, end = c;
        while (at(start - 1, r) == target) --start;
        while (at(end + 1, r) == target) ++end;
        spans.push_back({start, end, r});
    };
    list(x, y);
    for (size_t j = 0; j < spans.size(); ++j) {
        entry span = spans[j];
        bool open[2] = {true, true};  // above, below: scanned in turn at each column
        for (int c = span.start; c <= span.end; ++c) {
            for (int side = 0; side < 2; ++side) {
                int r = span.row + (side ? 1 : -1);
                bool match = at(c, r) == target;
                if (open[side] && match) {
                    open[side] = false;
                    bool covered = std::any_of(spans.begin(), spans.end(), [&](const entry &e) {
                        return e.row == r && e.start <= c && c <= e.end;
                    });
                    if (!covered && spans.size() < 1024) list(c, r);
                } else if (!match) {
                    open[side] = true;
                }
            }
        }
    }
    std::set<cell> cells;
    for (const entry &e : spans)
        for (int c = e.start; c <= e.end; ++c) cells.insert({c, e.row});
    return cells;
}

TEST_F(tools, floodMatchesItsAlgorithmOnRandomPictures) {
    const struct {
        int w, h, colours, rounds;
    } sizes[] = {{37, 23, 2, 30}, {8, 8, 3, 30}, {192, 174, 2, 4}, {192, 174, 3, 4}};
    unsigned seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (const auto &s : sizes) {
        for (int round = 0; round < s.rounds; ++round) {
            SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h) + " round " +
                         std::to_string(round));
            open(s.w, s.h);
            std::vector<int> px(static_cast<size_t>(s.w * s.h));
            for (int r = 0; r < s.h; ++r)
                for (int c = 0; c < s.w; ++c) {
                    // Seven in ten pixels black: a region spreads over most of the icon.
                    px[r * s.w + c] =
                        next() % 10 < 7 ? 0 : 5 * (1 + static_cast<int>(next() % (s.colours - 1)));
                    plotcell(i16(c), i16(r), i16(px[r * s.w + c]));
                }
            int x = 0, y = 0;
            do {
                x = static_cast<int>(next() % s.w), y = static_cast<int>(next() % s.h);
            } while (px[y * s.w + x] != 0);
            std::vector<uint8_t> want = withcells(snapshot(), modelfill(s.w, s.h, px, x, y), 12);
            fillregion(i16(x), i16(y), 12);
            EXPECT_EQ(differences(want), 0);
            close();
        }
    }
}

// The classic cell-by-cell drawing, as the tools drew before runs of cells were painted in one
// pass and the fill read its rows a word at a time: every cell a bar of its own through the
// graphics surface, every walk a cell at a time, the fill's rows a pixel at a time. The tools
// must leave exactly the screen, the colour and the fill style that this model leaves.
namespace classic {

void paintcell(int16_t col, int16_t row, int16_t colour) {
    cellrect r = cellrectangle(col, row);
    setfillstyle(SOLID_FILL, colour);
    bar(r.left, r.top, r.right, r.bottom);
}

void plotcell(int16_t col, int16_t row, int16_t colour) {
    paintcell(col, row, colour);
    putpixel(previewx() + col, PREVIEW_TOP + row, colour);
}

template <typename visit>
void cellwalk(int16_t x1, int16_t y1, int16_t x2, int16_t y2, visit plot) {
    int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    if (dx == 0 && dy == 0) return plot(x1, y1);
    bool ymajor = dy > dx;
    int u1 = ymajor ? y1 : x1, v1 = ymajor ? x1 : y1, u2 = ymajor ? y2 : x2, v2 = ymajor ? x2 : y2;
    int du = ymajor ? dy : dx, dv = ymajor ? dx : dy;
    if (u1 > u2) std::swap(u1, u2), std::swap(v1, v2);
    int step = v2 - v1 >= 0 ? 1 : -1, acc = 0;
    for (int u = u1, v = v1; u <= u2; ++u, acc += dv) {
        if (acc >= du) acc -= du, v += step;
        ymajor ? plot(i16(v), i16(u)) : plot(i16(u), i16(v));
    }
}

void gridline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    cellwalk(x1, y1, x2, y2, [colour](int16_t x, int16_t y) { paintcell(x, y, colour); });
}
void plotline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    cellwalk(x1, y1, x2, y2, [colour](int16_t x, int16_t y) { plotcell(x, y, colour); });
}
void restoreline(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    cellwalk(x1, y1, x2, y2, [](int16_t x, int16_t y) { paintcell(x, y, previewpixel(x, y)); });
}

void drawrectangle(int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t colour) {
    plotline(ax, ay, ax, by, colour);
    plotline(ax, by, bx, by, colour);
    plotline(bx, by, bx, ay, colour);
    plotline(bx, ay, ax, ay, colour);
}

void drawbar(int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t colour) {
    for (int row = std::min(ay, by); row <= std::max(ay, by); ++row)
        plotline(ax, i16(row), bx, i16(row), colour);
}

int16_t roundcell(extreal v) {
    return i16(static_cast<int>(exttrunc(v + extreal(0.5))));
}

void plotellipse4(double a, double b, double cx, double cy, int16_t colour) {
    int16_t right = roundcell(extreal(cx) + extreal(a)), left = roundcell(extreal(cx) - extreal(a));
    int16_t lower = roundcell(extreal(cy) + extreal(b)),
            upper = roundcell(extreal(cy) - extreal(b));
    const int16_t cols[4] = {right, left, right, left}, rows[4] = {lower, lower, upper, upper};
    for (int i = 0; i < 4; ++i) paintcell(cols[i], rows[i], colour);
    for (int i = 0; i < 4; ++i) putpixel(previewx() + cols[i], PREVIEW_TOP + rows[i], colour);
}

void drawellipse(int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t colour, bool filled) {
    double cx = todouble(extreal(ax + bx) / extreal(2)),
           cy = todouble(extreal(ay + by) / extreal(2));
    extreal drx = extreal(cx) - extreal(ax), dry = extreal(cy) - extreal(ay);
    double rx = todouble(drx < extreal(0) ? extreal(0) - drx : drx);
    double ry = todouble(dry < extreal(0) ? extreal(0) - dry : dry);
    double rx2 = todouble(extreal(rx) * extreal(rx)), ry2 = todouble(extreal(ry) * extreal(ry));
    if (rx != 0)
        for (double x = rx; x >= 0; x = todouble(extreal(x) - extreal(1))) {
            double t =
                todouble(extreal(ry2) - ((extreal(ry2) / extreal(rx2)) * extreal(x)) * extreal(x));
            if (t >= 0) plotellipse4(x, todouble(extsqrt(extreal(t))), cx, cy, colour);
        }
    if (ry != 0)
        for (double y = ry; y >= 0; y = todouble(extreal(y) - extreal(1))) {
            double t =
                todouble(extreal(rx2) - ((extreal(rx2) / extreal(ry2)) * extreal(y)) * extreal(y));
            if (t < 0) continue;
            double x = todouble(extsqrt(extreal(t)));
            if (!filled) {
                plotellipse4(x, y, cx, cy, colour);
                continue;
            }
            int16_t left = roundcell(extreal(cx) - extreal(x)),
                    right = roundcell(extreal(cx) + extreal(x));
            int16_t upper = roundcell(extreal(cy) - extreal(y)),
                    lower = roundcell(extreal(cy) + extreal(y));
            plotline(left, upper, right, upper, colour);
            plotline(left, lower, right, lower, colour);
        }
}

// The fill's two phases with a plain table: spans listed breadth first, each neighbouring
// row scanned a pixel at a time, above then below at each column; then painted by rows, top
// first, each row's in the order listed, each span on the grid and then in the preview.
void fillregion(int16_t x, int16_t y, int16_t colour) {
    struct span {
        int16_t start, end, row;
    };
    std::vector<span> spans;
    int16_t target = previewpixel(x, y);
    auto list = [&](int16_t c, int16_t r) {
        int16_t start = c, end = c;
        while (previewpixel(i16(start - 1), r) == target) --start;
        while (previewpixel(i16(end + 1), r) == target) ++end;
        spans.push_back({start, end, r});
    };
    auto listed = [&](int16_t c, int16_t r) {
        return std::any_of(spans.begin(), spans.end(),
                           [&](const span &e) { return e.row == r && e.start <= c && c <= e.end; });
    };
    list(x, y);
    for (size_t j = 0; j < spans.size(); ++j) {
        bool open[2] = {true, true};
        span s = spans[j];
        for (int16_t c = s.start; previewpixel(c, s.row) == target; ++c)
            for (int side = 0; side < 2; ++side) {
                int16_t r = i16(s.row + (side ? 1 : -1));
                bool match = previewpixel(c, r) == target;
                if (open[side] && match) {
                    open[side] = false;
                    if (!listed(c, r) && spans.size() < 1024) list(c, r);
                } else if (!match) {
                    open[side] = true;
                }
            }
    }
    std::stable_sort(spans.begin(), spans.end(),
                     [](const span &a, const span &b) { return a.row < b.row; });
    for (const span &e : spans) {
        gridline(e.start, e.row, e.end, e.row, colour);
        setcolor(colour);
        line(previewx() + e.start, PREVIEW_TOP + e.row, previewx() + e.end, PREVIEW_TOP + e.row);
    }
}

}  // namespace classic

// What a drawing leaves: the screen, the drawing colour, the fill style (read back from a bar
// drawn after the screen was taken) and the range of rows reported as changed.
struct drawn {
    std::vector<uint8_t> screen;
    int colour, fill, changedtop, changedbottom;
    bool operator==(const drawn &) const = default;
};

// Every tool, the rubber bands and their erasing, against the classic drawing, on random
// pictures of blocks and noise in every size class of cell (the 8 x 8 icon's wide cells down
// to the largest icon's cells of one pixel, and icons bound by the grid's width or by its
// height), at random corners and seeds; the fills also on pictures with more runs than their
// table holds.
TEST_F(tools, everyToolPaintsAsTheClassicCellByCellDrawing) {
    const struct {
        int w, h;
    } sizes[] = {{1, 1}, {8, 8}, {37, 23}, {23, 37}, {64, 64}, {150, 20}, {173, 174}, {192, 174}};
    using tool = void (*)(int16_t, int16_t, int16_t, int16_t, int16_t);
    const struct {
        const char *name;
        tool now, before;
    } tools[] = {
        {"line", plotline, classic::plotline},
        {"rectangle", drawrectangle, classic::drawrectangle},
        {"bar", drawbar, classic::drawbar},
        {"circle",
         [](int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t c) {
             drawellipse(ax, ay, bx, by, c, false);
         },
         [](int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t c) {
             classic::drawellipse(ax, ay, bx, by, c, false);
         }},
        {"ball",
         [](int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t c) {
             drawellipse(ax, ay, bx, by, c, true);
         },
         [](int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t c) {
             classic::drawellipse(ax, ay, bx, by, c, true);
         }},
        {"flood", [](int16_t, int16_t, int16_t x, int16_t y, int16_t c) { fillregion(x, y, c); },
         [](int16_t, int16_t, int16_t x, int16_t y, int16_t c) { classic::fillregion(x, y, c); }},
        {"line band", gridline, classic::gridline},
        {"line band erased",
         [](int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t) {
             restoreline(ax, ay, bx, by);
         },
         [](int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t) {
             classic::restoreline(ax, ay, bx, by);
         }},
        {"rectangle band",
         [](int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t c) {
             gridline(ax, ay, bx, ay, c), gridline(bx, ay, bx, by, c);
             gridline(bx, by, ax, by, c), gridline(ax, by, ax, ay, c);
         },
         [](int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t c) {
             classic::gridline(ax, ay, bx, ay, c), classic::gridline(bx, ay, bx, by, c);
             classic::gridline(bx, by, ax, by, c), classic::gridline(ax, by, ax, ay, c);
         }},
        {"rectangle band erased",
         [](int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t) {
             restoreline(ax, ay, ax, by), restoreline(ax, by, bx, by);
             restoreline(bx, by, bx, ay), restoreline(bx, ay, ax, ay);
         },
         [](int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t) {
             classic::restoreline(ax, ay, ax, by), classic::restoreline(ax, by, bx, by);
             classic::restoreline(bx, by, bx, ay), classic::restoreline(bx, ay, ax, ay);
         }},
    };
    unsigned seed = 11;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    };
    auto run = [](tool f, const std::vector<uint8_t> &start, int16_t ax, int16_t ay, int16_t bx,
                  int16_t by, int16_t colour) {
        std::memcpy(screenbuf, start.data(), sizeof screenbuf);
        setcolor(3);
        setfillstyle(SOLID_FILL, 9);
        screenshown();
        f(ax, ay, bx, by, colour);
        drawn d{snapshot(), getcolor(), 0, changedtop, changedbottom};
        bar(0, 0, 0, 0);
        d.fill = getpixel(0, 0);
        return d;
    };
    for (const auto &size : sizes) {
        open(size.w, size.h);
        for (int round = 0; round < 12; ++round) {
            // Blocks of a few colours, then noise: most of the icon in a few large regions,
            // or, every third round, in as many runs as the noise makes.
            int colours = 2 + next(3);
            for (int k = 0; k < 6; ++k) {
                int16_t x1 = i16(next(size.w)), y1 = i16(next(size.h));
                drawbar(x1, y1, i16(next(size.w)), i16(next(size.h)), i16(next(colours) * 5));
            }
            int noise = round % 3 == 0 ? 40 : 3;
            for (int16_t r = 0; r < size.h; ++r)
                for (int16_t c = 0; c < size.w; ++c)
                    if (next(100) < noise) plotcell(c, r, i16(next(colours) * 5));
            std::vector<uint8_t> start = snapshot();
            for (const auto &t : tools) {
                int16_t ax = i16(next(size.w)), ay = i16(next(size.h));
                int16_t bx = i16(next(size.w)), by = i16(next(size.h));
                // Every fourth shape is one row or one column, the runs painted in one pass.
                if (next(4) == 0) next(2) ? ay = by : ax = bx;
                int16_t colour = i16(next(16));
                SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h) + " round " +
                             std::to_string(round) + " " + t.name + " from " + std::to_string(ax) +
                             "," + std::to_string(ay) + " to " + std::to_string(bx) + "," +
                             std::to_string(by));
                drawn before = run(t.before, start, ax, ay, bx, by, colour);
                drawn now = run(t.now, start, ax, ay, bx, by, colour);
                EXPECT_EQ(std::mismatch(now.screen.begin(), now.screen.end(), before.screen.begin())
                                  .first -
                              now.screen.begin(),
                          static_cast<std::ptrdiff_t>(now.screen.size()))
                    << "the first differing pixel";
                EXPECT_EQ(now.colour, before.colour);
                EXPECT_EQ(now.fill, before.fill);
                EXPECT_EQ(now.changedtop, before.changedtop);
                EXPECT_EQ(now.changedbottom, before.changedbottom);
            }
            std::memcpy(screenbuf, start.data(), sizeof screenbuf);
        }
        close();
    }
}

}  // namespace

// --- Fill patterns ----------------------------------------------------------------------------

namespace {

// Every pattern as a picture of its repeat, '#' on and '.' off, the first row and column at the
// icon's top-left pixel.
struct patternpicture {
    int16_t pattern;
    std::vector<const char *> rows;
};

const patternpicture patternpictures[] = {
    {PATTERN_SOLID, {"#"}},
    {PATTERN_LINES,
     {"########", "########", "........", "........", "########", "########", "........",
      "........"}},
    {PATTERN_LIGHTSLASH,
     {".......#", "......#.", ".....#..", "....#...", "...#....", "..#.....", ".#......",
      "#......."}},
    {PATTERN_SLASH,
     {"......##", ".....##.", "....##..", "...##...", "..##....", ".##.....", "##......",
      "#......#"}},
    {PATTERN_BACKSLASH,
     {"##......", ".##.....", "..##....", "...##...", "....##..", ".....##.", "......##",
      "#......#"}},
    {PATTERN_LIGHTBACKSLASH,
     {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.",
      ".......#"}},
    {PATTERN_HATCH,
     {"########", "#...#...", "#...#...", "#...#...", "########", "#...#...", "#...#...",
      "#...#..."}},
    {PATTERN_CROSSHATCH,
     {"#......#", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.",
      "#......#"}},
    {PATTERN_INTERLEAVE,
     {"##..##..", "..##..##", "##..##..", "..##..##", "##..##..", "..##..##", "##..##..",
      "..##..##"}},
    {PATTERN_WIDEDOTS,
     {"#.......", "........", "........", "........", "....#...", "........", "........",
      "........"}},
    {PATTERN_CLOSEDOTS,
     {"#...#...", "........", "..#...#.", "........", "#...#...", "........", "..#...#.",
      "........"}},
    {PATTERN_DITHER12, {"#...", "....", "..#.", "...."}},
    {PATTERN_DITHER25, {"#.#.", "....", "#.#.", "...."}},
    {PATTERN_DITHER50, {"#.#.", ".#.#", "#.#.", ".#.#"}},
    {PATTERN_DITHER75, {"####", ".#.#", "####", ".#.#"}},
};

bool modelon(const patternpicture &p, int x, int y) {
    const char *row = p.rows[static_cast<size_t>(y) % p.rows.size()];
    return row[static_cast<size_t>(x) % std::strlen(row)] == '#';
}

}  // namespace

TEST(patterns, everyPictureIsAPatternAndTheDithersTurnOnTheirShare) {
    EXPECT_EQ(std::size(patternpictures), static_cast<size_t>(PATTERN_USER));
    const int share[] = {2, 4, 8, 12};
    for (int d = 0; d < 4; ++d) {
        int on = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) on += patternon(i16(PATTERN_DITHER12 + d), x, y);
        EXPECT_EQ(on, share[d]) << patternname(i16(PATTERN_DITHER12 + d));
    }
}

// Each pattern fills bar, ball and flood of odd sizes at odd places: every cell the solid shape
// covers takes the model's colour at its icon position, on the grid and in the preview alike,
// and nothing else changes.
TEST_F(tools, patternFillsPaintEachCellAsTheModelSays) {
    struct shape {
        const char *name;
        std::function<void(int16_t colour)> draw;
    };
    const shape shapes[] = {
        {"bar", [](int16_t c) { drawbar(3, 2, 11, 8, c); }},
        {"bar backwards", [](int16_t c) { drawbar(12, 9, 1, 1, c); }},
        {"ball", [](int16_t c) { drawellipse(1, 0, 11, 10, c, true); }},
        {"thin ball", [](int16_t c) { drawellipse(4, 1, 6, 9, c, true); }},
        {"flood", [](int16_t c) { fillregion(5, 5, c); }},
    };
    open(13, 11);
    // A wall of colour 2 for the flood to stop at.
    for (int16_t row = 0; row < 11; ++row) plotcell(9, row, 2);
    const std::vector<uint8_t> start = snapshot();
    for (const shape &s : shapes) {
        resetpatterns();
        s.draw(14);
        const cellset covered = previewcells(14, wholeicon());
        std::memcpy(screenbuf, start.data(), start.size());
        for (const patternpicture &p : patternpictures) {
            SCOPED_TRACE(std::string(s.name) + ", " + patternname(p.pattern));
            ::fillpattern = p.pattern;
            secondcolor = 5;
            s.draw(14);
            int faults = 0;
            for (int row = 0; row < iconh; ++row)
                for (int col = 0; col < iconw; ++col) {
                    int want = start[(144 + row) * SCREEN_WIDTH + previewx() + col];
                    if (covered.count({col, row})) want = modelon(p, col, row) ? 14 : 5;
                    faults += pixel(col, row) != want || cellcolour(col, row) != want;
                }
            EXPECT_EQ(faults, 0);
            std::memcpy(screenbuf, start.data(), start.size());
        }
    }
    resetpatterns();
}

TEST(patterns, aUserPatternRepeatsTheSelectionAndTooLargeOrEmptyIsRefused) {
    const uint8_t picture[] = {5, 1, 1, 5, 5, 5};  // 3 x 2, colour 5 off
    std::string reason;
    ASSERT_TRUE(takeuserpattern(picture, 3, 2, 5, reason));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(patternon(PATTERN_USER, x, y), picture[(y % 2) * 3 + x % 3] != 5) << x << y;
    const uint8_t big[9 * 2] = {};
    EXPECT_FALSE(takeuserpattern(big, 9, 2, 0, reason));
    EXPECT_NE(reason.find("more than 8 x 8"), std::string::npos) << reason;
    EXPECT_FALSE(takeuserpattern(big, 0, 0, 0, reason));
    EXPECT_NE(reason.find("empty"), std::string::npos) << reason;
    // A refused pattern leaves the one taken before.
    EXPECT_TRUE(patternon(PATTERN_USER, 1, 0));
    EXPECT_FALSE(patternon(PATTERN_USER, 0, 0));
    resetpatterns();
}
