// The input feeder that every host pushes its input into, without any host: what goes in
// after how many reads, when the host may sleep and until which tick, the walk of a stroke,
// and the real editor fed a whole batch at once (no key lost, no two keys read as one
// extended code, no click lost, strokes continuous whatever the pointer's speed). Also the
// palette as a host's pixels, the modifier rule of key presses, the choice among registered
// hosts, and presenting: which screen pixel a window pixel shows through scaling and the black
// bars, the picture's place and shape in the window, the starting size and the presenting of
// changes against a plain full redraw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/startup.h"
#include "hosts/common/pacing.h"
#include "hosts/common/pixels.h"
#include "hosts/common/present.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "screen/layout.h"
#include "testutil.h"

namespace {

// Pacing with the keyboard and the mouse driver only: what goes in after how many reads.
TEST(pacing, oneFeedAfterEachQuietRun) {
    keyflush();
    mouseattach(true);
    pacingreset();
    auto quietreads = [](int n) {
        int fed = 0;
        for (int i = 0; i < n; ++i) fed += pacingread(true);
        return fed;
    };
    queuekey(1, 'a', 0);
    queuekey(2, 0, 72);
    queuekey(1, 'b', 0);
    queuebuttons(1);
    EXPECT_EQ(quietreads(QUIET_READS - 1), 0);
    EXPECT_FALSE(pacingmaysleep(true));
    EXPECT_EQ(quietreads(1), 1);
    EXPECT_EQ(getch(), 'a');
    // A read that found something starts the count again.
    EXPECT_EQ(quietreads(QUIET_READS - 1), 0);
    EXPECT_FALSE(pacingread(false));
    EXPECT_EQ(quietreads(QUIET_READS), 1);
    // The extended key went in whole; while it waits, no other key goes in, but the button
    // does (the program reads only the mouse).
    EXPECT_TRUE(keywaiting());
    int x, y, b;
    mouseposition(&x, &y, &b);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(quietreads(QUIET_READS), 1);
    mouseposition(&x, &y, &b);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(quietreads(3 * QUIET_READS), 0);
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 72);
    EXPECT_FALSE(keywaiting());
    EXPECT_EQ(quietreads(QUIET_READS), 1);
    EXPECT_EQ(getch(), 'b');
    EXPECT_FALSE(inputwaiting());
    // Nothing left: settled after a quiet run; sleeping needs a look at the clock, or twice
    // the run from a program that never looks.
    EXPECT_FALSE(pacingsettled());
    quietreads(QUIET_READS);
    EXPECT_TRUE(pacingsettled());
    EXPECT_TRUE(pacingmaysleep(true));
    EXPECT_FALSE(pacingmaysleep(false));
    quietreads(QUIET_READS);
    EXPECT_TRUE(pacingmaysleep(false));
    queuemotion(5, 5);
    EXPECT_FALSE(pacingsettled());
    EXPECT_FALSE(pacingmaysleep(true));
}

// Waking for the clock: every tick until a change every few ticks with nothing between has
// been seen, then only at the ticks of the changes; a change that does not come, or input,
// goes back to every tick. Each case is the changes the program makes at the ticks it is woken
// for (from tick 1 on), and the ticks the host wakes for.
TEST(pacing, wakesOnlyForTheChanges) {
    const struct {
        const char *what;
        std::vector<int> changes;  // the ticks at which the program changes the screen
        std::vector<int> woken;    // the ticks the host wakes for, in order
    } cases[] = {
        {"a blink every second tick", {2, 4, 6, 8, 10}, {1, 2, 3, 4, 6, 8, 10}},
        {"every third tick", {1, 4, 7, 10}, {1, 2, 3, 4, 7, 10}},
        {"every tick", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"nothing", {}, {1, 2, 3, 4, 5, 6}},
        {"the blink stops", {2, 4, 6}, {1, 2, 3, 4, 6, 8, 9, 10}},
        {"the period changes", {2, 4, 7, 10, 13}, {1, 2, 3, 4, 6, 7, 8, 9, 10, 13}},
    };
    for (const auto &c : cases) {
        clockreset();
        std::vector<int> woken;
        for (int32_t tick = clockwaketick(0); tick <= c.woken.back(); tick = clockwaketick(tick)) {
            woken.push_back(tick);
            clockwoke(tick, std::find(c.changes.begin(), c.changes.end(), tick) != c.changes.end());
        }
        EXPECT_EQ(woken, c.woken) << c.what;
    }
    // Input starts afresh.
    clockreset();
    for (int32_t tick : {2, 3, 4}) clockwoke(tick, tick % 2 == 0);
    EXPECT_EQ(clockwaketick(4), 6);
    clockreset();
    EXPECT_EQ(clockwaketick(4), 5);
}

// With a button held every report reaches the driver, and between reports further apart than
// a pixel the walk steps one pixel at a time along the straight line.
TEST(pacing, walksBetweenReports) {
    const std::vector<std::vector<std::pair<int, int>>> strokes = {
        {{100, 100}, {101, 100}, {160, 100}},
        {{10, 300}, {639, 0}},
        {{320, 175}, {322, 250}, {200, 251}, {199, 10}},
        {{0, 0}, {0, 0}, {3, 1}, {639, 349}},
    };
    for (const auto &stroke : strokes) {
        keyflush();
        mouseattach(true);
        pacingreset();
        // A stroke: the first report, the button, then the rest.
        queuemotion(stroke[0].first, stroke[0].second);
        queuebuttons(1);
        for (auto [x, y] : stroke) queuemotion(x, y);
        std::vector<std::pair<int, int>> fed;
        int held = 0;
        while (inputwaiting()) {
            if (!pacingread(true)) continue;
            int x, y, b;
            mouseposition(&x, &y, &b);
            if (b == held) fed.push_back({x, y});  // a motion, not the button's change
            held = b;
        }
        ASSERT_FALSE(fed.empty());
        EXPECT_EQ(fed.front(), stroke.front());
        EXPECT_EQ(fed.back(), stroke.back());
        size_t next = 1;
        for (size_t i = 1; i < fed.size(); ++i) {
            EXPECT_LE(std::abs(fed[i].first - fed[i - 1].first), 1) << i;
            EXPECT_LE(std::abs(fed[i].second - fed[i - 1].second), 1) << i;
            EXPECT_NE(fed[i], fed[i - 1]) << i;
            if (next < stroke.size() && fed[i] == stroke[next]) ++next;
            while (next < stroke.size() && stroke[next] == stroke[next - 1]) ++next;
        }
        EXPECT_EQ(next, stroke.size()) << "a report was never fed";
        // Straight: no fed position lies further than a pixel from the segment it walks.
        for (size_t s = 1, i = 0; s < stroke.size(); ++s) {
            auto [x0, y0] = stroke[s - 1];
            auto [x1, y1] = stroke[s];
            for (; i < fed.size() && fed[i] != stroke[s]; ++i) {
                double cross = static_cast<double>(x1 - x0) * (fed[i].second - y0) -
                               static_cast<double>(y1 - y0) * (fed[i].first - x0);
                double length = std::hypot(x1 - x0, y1 - y0);
                if (length > 0) {
                    EXPECT_LE(std::abs(cross) / length, 1.0) << i;
                }
            }
        }
    }
}

// The real editor with a host that hands it a whole batch of input at once, as the window
// host does when the program is slower than the hand: the pacing must feed it so that no key
// is lost, no two keys are read as one extended code, and no click is lost.
struct scripted {
    enum { KEY, MOVE, BUTTONS } kind;
    int a, b;
};
std::vector<scripted> batch;
bool batchqueued;

bool fakestart(std::string &) {
    pacingreset();
    keyflush();
    mouseattach(true);
    batchqueued = false;
    return true;
}

void fakestop() {}

void fakeread(bool idle) {
    if (!batchqueued) {
        // The grid is set up by the first read; the batch arrives at once.
        batchqueued = true;
        for (const scripted &s : batch) {
            if (s.kind == scripted::KEY) {
                int bytes[2];
                int count = keybytes(s.a, bytes);
                queuekey(count, bytes[0], bytes[1]);
            } else if (s.kind == scripted::MOVE) {
                screenpos p = cellcentre(static_cast<int16_t>(s.a), static_cast<int16_t>(s.b));
                queuemotion(p.x, p.y);
            } else {
                queuebuttons(s.a);
            }
        }
    }
    pacingread(idle);
    // The batch ends with the quit command; a program that never takes it hangs the test.
    static long reads;
    if (++reads > 50'000'000) std::abort();
}

int32_t faketicks() {
    return 0;
}

void fakewarp(int x, int y) {
    pacingwarp(x, y);
}

// The titles the host was handed, as a window shows them.
std::vector<std::string> titles;

void faketitle(const char *name, bool unsaved, const char *status) {
    titles.push_back(windowtitle(name, unsaved, status));
}

const hostprocs fakehost = {.name = "fake",
                            .start = fakestart,
                            .stop = fakestop,
                            .read = fakeread,
                            .ticks = faketicks,
                            .warp = fakewarp,
                            .title = faketitle};

// Runs the editor on a new icon of w x h with the batch; returns the icon's pixels as the
// preview shows them at the end, row by row.
std::vector<int> runbatch(int w, int h, const std::vector<scripted> &input) {
    registerhost(&fakehost);
    batch = input;
    titles.clear();
    tempdir dir;
    std::string file = dir.file("T.ICO"), ws = std::to_string(w), hs = std::to_string(h);
    char *argv[] = {const_cast<char *>("pixomat"), file.data(), ws.data(), hs.data()};
    EXPECT_EQ(pixomatmain(4, argv), 0);
    std::vector<int> pixels;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) pixels.push_back(screenbuf[144 + row][previewx() + col]);
    return pixels;
}

constexpr int ALT_M = altkey('m'), ALT_X = altkey('x');

scripted key(int code) {
    return {scripted::KEY, code, 0};
}
scripted move(int col, int row) {
    return {scripted::MOVE, col, row};
}
scripted buttons(int held) {
    return {scripted::BUTTONS, held, 0};
}

TEST(pacing, aBatchReachesTheEditorWhole) {
    std::vector<int> got =
        runbatch(8, 8,
                 {key('C'), key('C'),                              // white -> black -> blue
                  move(7, 0), buttons(1), buttons(0),              // paint (7, 0) blue
                  key('C'), key('C'), key('C'),                    // -> red
                  move(2, 5), buttons(1), buttons(0),              // paint (2, 5) red
                  buttons(2), buttons(0),                          // right click: light magenta
                  move(4, 4), buttons(1), buttons(0), key(ALT_M),  // paint (4, 4), then Line
                  move(0, 7), buttons(1), key('C'), key('C'), buttons(0),  // the anchor, and keys
                                                                           // while Line waits
                  move(5, 7), buttons(1), buttons(0),                      // the line in light grey
                  key(ALT_X)});
    std::vector<int> want(64, 0);
    want[0 * 8 + 7] = 1;
    want[5 * 8 + 2] = 4;
    want[4 * 8 + 4] = 5;
    for (int c = 0; c <= 5; ++c) want[7 * 8 + c] = 7;
    EXPECT_EQ(got, want);
}

// The host hears of the title only when it changed, and it follows the cursor, the colour under
// it, the unsaved mark and the mode.
TEST(pacing, theTitleIsHandedOverOnlyWhenItChanges) {
    runbatch(8, 8, {move(3, 5), key('C'), key('C'), key(' '), key(ALT_M), key('C'), key(ALT_X)});
    ASSERT_FALSE(titles.empty());
    for (size_t i = 1; i < titles.size(); ++i) EXPECT_NE(titles[i], titles[i - 1]) << i;
    std::vector<std::string> tails;
    for (const std::string &t : titles) {
        size_t at = t.find("T.ICO");
        tails.push_back((t[0] == '*' ? "*" : "") + (at == std::string::npos ? t : t.substr(at)));
    }
    std::vector<std::string> want = {"T.ICO (8 x 8) 3, 5 colour 0 - Paint - Pixomat",
                                     "*T.ICO (8 x 8) 3, 5 colour 1 - Paint - Pixomat",
                                     "*T.ICO (8 x 8) 3, 5 colour 1 - Line - Pixomat"};
    auto from = std::find(tails.begin(), tails.end(), want[0]);
    ASSERT_NE(from, tails.end()) << ::testing::PrintToString(tails);
    EXPECT_EQ(std::vector<std::string>(from, tails.end()), want) << ::testing::PrintToString(tails);
}

// A fast freehand stroke: the pointer reports only the two ends of each straight stretch;
// every cell between them is painted.
TEST(pacing, aStrokeCoversEveryCellItCrosses) {
    std::vector<int> got = runbatch(
        192, 174, {move(0, 100), buttons(1), move(191, 100), move(191, 0), buttons(0), key(ALT_X)});
    for (int row = 0; row < 174; ++row) {
        for (int col = 0; col < 192; ++col) {
            bool onstroke = row == 100 || (col == 191 && row <= 100);
            ASSERT_EQ(got[row * 192 + col], onstroke ? 15 : 0) << col << "," << row;
        }
    }
    got = runbatch(8, 8, {move(0, 0), buttons(1), move(7, 7), buttons(0), key(ALT_X)});
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
            if (row == col) {
                EXPECT_EQ(got[row * 8 + col], 15) << col << "," << row;
            } else if (std::abs(row - col) > 1) {
                EXPECT_EQ(got[row * 8 + col], 0) << col << "," << row;
            }
        }
    }
}

// With no button held a far report is a jump: the program sees the reports alone.
TEST(pacing, aPointerWithoutButtonsJumps) {
    keyflush();
    mouseattach(true);
    pacingreset();
    const std::vector<std::pair<int, int>> reports = {{10, 10}, {300, 200}, {301, 200}, {5, 340}};
    for (auto [x, y] : reports) queuemotion(x, y);
    std::vector<std::pair<int, int>> fed;
    while (inputwaiting()) {
        if (!pacingread(true)) continue;
        int x, y, b;
        mouseposition(&x, &y, &b);
        fed.push_back({x, y});
    }
    EXPECT_EQ(fed, reports);
}

// A drag along a row at any speed: the pointer reports the row's cells in as many steps as a
// hand gives, from one report for the whole way to one a cell; every cell is painted, and
// nothing off the row.
TEST(pacing, aStrokeIsContinuousAtAnySpeed) {
    constexpr int CELLS = 26, ROW = 3;
    for (int steps : {1, 2, 4, 7, 13, 25}) {
        std::vector<scripted> input = {move(0, ROW), buttons(1)};
        for (int i = 1; i <= steps; ++i) input.push_back(move((CELLS - 1) * i / steps, ROW));
        input.push_back(buttons(0));
        input.push_back(key(ALT_X));
        std::vector<int> got = runbatch(CELLS, 8, input);
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < CELLS; ++col)
                ASSERT_EQ(got[row * CELLS + col], row == ROW ? 15 : 0)
                    << steps << " steps: cell " << col << "," << row;
    }
}

// Sleeping: a host that woke at the tick it asked for, with the program changing the screen
// every second tick, learns to sleep from change to change; input starts afresh.
TEST(pacing, sleepsFromChangeToChange) {
    pacingreset();
    std::vector<int32_t> asked;
    int32_t tick = 0;
    for (int i = 0; i < 8; ++i) {
        tick = pacingsleeptick(tick);
        asked.push_back(tick);
        pacingslept(tick, true);
        if (tick % 2 == 0) pacingchanged();
    }
    EXPECT_EQ(asked, (std::vector<int32_t>{1, 2, 3, 4, 6, 8, 10, 12}));
    queuekey(1, 'a', 0);
    pacingslept(tick, false);
    EXPECT_EQ(pacingsleeptick(tick), tick + 1);
}

// The palette as 32-bit pixels in the two layouts the hosts use: the window's XRGB and the
// page's bytes R, G, B, A.
TEST(pixels, paletteInEachLayout) {
    uint32_t xrgb[EGA_COLOURS], rgba[EGA_COLOURS];
    palettepixels(xrgb, 16, 8, 0, 0);
    palettepixels(rgba, 0, 8, 16, 0xFF000000u);
    const struct {
        int colour;
        uint32_t xrgb, rgba;
    } cases[] = {{0, 0x000000, 0xFF000000}, {1, 0x0000AA, 0xFFAA0000},  {6, 0xAA5500, 0xFF0055AA},
                 {9, 0x5555FF, 0xFFFF5555}, {14, 0xFFFF55, 0xFF55FFFF}, {15, 0xFFFFFF, 0xFFFFFFFF}};
    for (const auto &c : cases) {
        EXPECT_EQ(xrgb[c.colour], c.xrgb) << c.colour;
        EXPECT_EQ(rgba[c.colour], c.rgba) << c.colour;
    }
}

TEST(present, startScaleGivesTheWorkedScales) {
    const struct {
        int w, h;
        bool square;
        int scale;
        const char *what;
    } cases[] = {
        {1920, 1032, false, 2, "4:3 at 1280 x 960"},
        {1920, 1032, true, 2, "square pixels: 1920 x 1050 is too tall"},
        {1280, 976, false, 2, "exactly wide enough"},
        {1279, 976, false, 1, "a column short"},
        {1280, 959, false, 1, "a row short"},
        {3840, 2112, false, 4, "4:3 on a large desktop"},
        {3840, 2112, true, 6, "square pixels on a large desktop"},
        {320, 200, false, 1, "never below 1"},
    };
    for (const auto &c : cases) EXPECT_EQ(startscale(c.w, c.h, c.square), c.scale) << c.what;
}

std::string show(const viewport &v) {
    return std::to_string(v.x) + "," + std::to_string(v.y) + " " + std::to_string(v.w) + "x" +
           std::to_string(v.h);
}

TEST(present, pictureFitsTheWindowInItsShape) {
    const struct {
        int w, h;
        bool square;
        const char *fit, *what;
    } cases[] = {
        {1280, 960, false, "0,0 1280x960", "the starting window at scale 2"},
        {640, 350, true, "0,0 640x350", "square pixels at scale 1"},
        {1600, 960, false, "160,0 1280x960", "too wide: bars left and right"},
        {1280, 1200, false, "0,120 1280x960", "too tall: bars above and below"},
        {1280, 960, true, "0,130 1280x700", "square pixels in a 4:3 window"},
        {1920, 1080, false, "240,0 1440x1080", "a 16:9 full screen"},
        {1000, 1000, false, "0,125 1000x750", "a fractional scale"},
        {641, 481, false, "0,0 641x481", "rounded to the nearest row"},
        {320, 175, true, "0,0 320x175", "smaller than the screen"},
    };
    for (const auto &c : cases) EXPECT_EQ(show(fitpicture(c.w, c.h, c.square)), c.fit) << c.what;
}

// Window pictures of every kind: whole and fractional scales, the 4:3 stretch, pictures
// smaller than the screen, and bars on either side.
const viewport views[] = {
    {0, 0, 640, 350},     {0, 0, 1280, 700},   {0, 0, 1280, 960},
    {160, 0, 1280, 960},  {0, 120, 1280, 960}, {7, 3, 1000, 750},
    {240, 0, 1440, 1080}, {0, 0, 320, 175},    {5, 9, 333, 250},
};

// The window pixel shows the screen pixel whose span holds it, so the pointer lands on what
// the user sees there.
TEST(present, windowToScreenMatchesThePicture) {
    for (const viewport &v : views) {
        for (int py = v.y; py < v.y + v.h; ++py) {
            for (int px = v.x; px < v.x + v.w; ++px) {
                int x, y;
                windowtoscreen(v, px, py, x, y);
                ASSERT_TRUE(columnstart(v, x) <= px && px < columnstart(v, x + 1))
                    << show(v) << " px " << px << " -> " << x;
                ASSERT_TRUE(rowstart(v, y) <= py && py < rowstart(v, y + 1))
                    << show(v) << " py " << py << " -> " << y;
            }
        }
    }
}

TEST(present, windowToScreenClampsAtTheEdges) {
    for (const viewport &v : views) {
        const struct {
            int px, py, x, y;
        } cases[] = {
            {v.x - 1, v.y - 1, 0, 0},         {-1000, -1000, 0, 0},
            {v.x + v.w, v.y + v.h, 639, 349}, {v.x + v.w + 500, v.y + 10 * v.h, 639, 349},
            {v.x - 1, v.y + v.h, 0, 349},     {v.x + v.w, v.y - 1, 639, 0},
        };
        for (const auto &c : cases) {
            int x, y;
            windowtoscreen(v, c.px, c.py, x, y);
            EXPECT_EQ(x, c.x) << show(v) << " at " << c.px << "," << c.py;
            EXPECT_EQ(y, c.y) << show(v) << " at " << c.px << "," << c.py;
        }
    }
}

TEST(present, spansSpreadEvenly) {
    for (const viewport &v : views) {
        EXPECT_EQ(columnstart(v, 0), v.x);
        EXPECT_EQ(columnstart(v, 640), v.x + v.w);
        EXPECT_EQ(rowstart(v, 0), v.y);
        EXPECT_EQ(rowstart(v, 350), v.y + v.h);
        const int wide = v.w / 640, high = v.h / 350;
        for (int x = 0; x < 640; ++x) {
            int span = columnstart(v, x + 1) - columnstart(v, x);
            ASSERT_TRUE(span == wide || span == wide + 1) << show(v) << " column " << x;
        }
        for (int y = 0; y < 350; ++y) {
            int span = rowstart(v, y + 1) - rowstart(v, y);
            ASSERT_TRUE(span == high || span == high + 1) << show(v) << " row " << y;
        }
    }
}

// A warp puts the real pointer where the window shows the screen pixel, so the motion it
// causes reports that pixel again.
TEST(present, screenToWindowRoundTrips) {
    for (const viewport &v : views) {
        for (int y = 0; y < 350; ++y) {
            for (int x = 0; x < 640; ++x) {
                bool shown = columnstart(v, x + 1) > columnstart(v, x) &&
                             rowstart(v, y + 1) > rowstart(v, y);
                if (!shown) continue;
                int px, py, bx, by;
                screentowindow(v, x, y, px, py);
                windowtoscreen(v, px, py, bx, by);
                ASSERT_EQ(bx, x) << show(v) << " " << x << "," << y;
                ASSERT_EQ(by, y) << show(v) << " " << x << "," << y;
            }
        }
    }
}

TEST(present, startWindowFitsTheDesktop) {
    const struct {
        int w, h;
        bool square;
        int asked;
        const char *size;
        bool clamped;
        const char *what;
    } cases[] = {
        {1280, 976, false, 0, "1280x960", false, "scale 2 fits"},
        {1920, 1032, false, 0, "1280x960", false, "whole scales where they fit"},
        {3840, 2112, false, 0, "2560x1920", false, "a 4K desktop"},
        {1366, 720, false, 0, "960x720", false, "a laptop: between scale 1 and 2"},
        {1366, 720, true, 0, "1280x700", false, "a laptop, square pixels"},
        {1279, 976, false, 0, "1279x959", false, "a column short of scale 2"},
        {800, 600, false, 0, "800x600", false, "800 x 600"},
        {640, 480, false, 0, "640x480", false, "exactly scale 1"},
        {320, 200, false, 0, "640x480", false, "never below scale 1"},
        {1920, 1032, false, 1, "640x480", false, "scale 1 asked"},
        {1920, 1032, false, 2, "1280x960", false, "scale 2 asked and fits"},
        {1920, 1032, false, 3, "1280x960", true, "scale 3 clamped"},
        {1366, 720, false, 2, "960x720", true, "scale 2 clamped on a laptop"},
        {3840, 2112, true, 16, "3840x2100", true, "scale 16 clamped, square pixels"},
        {320, 200, false, 2, "640x480", true, "clamped to scale 1"},
    };
    for (const auto &c : cases) {
        windowsize got = startwindow(c.w, c.h, c.square, c.asked);
        EXPECT_EQ(std::to_string(got.w) + "x" + std::to_string(got.h), c.size) << c.what;
        EXPECT_EQ(got.clamped, c.clamped) << c.what;
    }
}

// The presenting path against a plain full redraw: after every random change of the
// framebuffer and the pointer, the window (which receives only the rectangles a present
// reports) must show exactly what scaling the whole framebuffer and drawing the pointer gives.
TEST(present, changedRectanglesMatchAFullRedraw) {
    const struct {
        int w, h;
        bool square;
    } windows[] = {
        {1280, 960, false}, {960, 720, false},   {640, 480, false}, {653, 487, false},
        {640, 350, true},   {1000, 1000, false}, {1400, 700, true}, {2000, 900, false},
    };
    static uint8_t screen[SCREEN_HEIGHT][SCREEN_WIDTH];
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = 0x01000000u * static_cast<uint32_t>(i) + 0x123456;
    std::mt19937 random(20261222);
    for (const auto &win : windows) {
        const std::string what =
            std::to_string(win.w) + "x" + std::to_string(win.h) + (win.square ? " square" : " 4:3");
        for (auto &row : screen)
            for (uint8_t &c : row) c = static_cast<uint8_t>(random() % 16);
        std::vector<uint32_t> picture(static_cast<size_t>(win.w) * win.h, 0xDEADBEEF);
        std::vector<uint32_t> shownwindow(picture.size(), 0xDEADBEEF), expected(picture.size());
        presentsetup(picture.data(), win.w * 4, win.w, win.h, win.square, colours);
        const viewport v = presentview();
        // The screen pixel each window column and row shows; -1 in the bars.
        std::vector<int> colof(win.w, -1), rowof(win.h, -1);
        for (int px = v.x; px < v.x + v.w; ++px) {
            int x, y;
            windowtoscreen(v, px, v.y, x, y);
            colof[px] = x;
        }
        for (int py = v.y; py < v.y + v.h; ++py) {
            int x, y;
            windowtoscreen(v, v.x, py, x, y);
            rowof[py] = y;
        }
        pointerstate pointer = {false, 0, 0};
        std::vector<windowrect> rects;
        for (int step = 0; step < 40; ++step) {
            int top = SCREEN_HEIGHT, bottom = -1;
            auto touch = [&](int y0, int y1) {
                top = std::min(top, y0);
                bottom = std::max(bottom, y1);
            };
            int changes = step == 0 ? 0 : static_cast<int>(random() % 4);
            for (int i = 0; i < changes; ++i) {
                int x = static_cast<int>(random() % SCREEN_WIDTH);
                int y = static_cast<int>(random() % SCREEN_HEIGHT);
                int w = 1 + static_cast<int>(random() % (SCREEN_WIDTH - x));
                int h = 1 + static_cast<int>(random() % (SCREEN_HEIGHT - y));
                switch (random() % 4) {
                    case 0:  // one pixel
                        w = h = 1;
                        break;
                    case 1:  // a short run of one row
                        w = std::min(w, 8), h = 1;
                        break;
                    case 2:  // a cell
                        w = std::min(w, 5), h = std::min(h, 5);
                        break;
                }
                uint8_t colour = static_cast<uint8_t>(random() % 16);
                for (int yy = y; yy < y + h; ++yy)
                    for (int xx = x; xx < x + w; ++xx)
                        screen[yy][xx] = random() % 3 ? colour : screen[yy][xx];
                touch(y, y + h - 1);
            }
            if (random() % 5 == 0) touch(0, SCREEN_HEIGHT - 1);  // a range wider than the changes
            if (random() % 2) {
                pointer = {random() % 6 != 0, static_cast<int>(random() % 660) - 10,
                           static_cast<int>(random() % 370) - 10};
            }
            rects.clear();
            presentframe(screen, top, bottom, pointer, rects);
            EXPECT_FALSE(presentwanted(SCREEN_HEIGHT, -1, pointer)) << what << " step " << step;
            for (const windowrect &r : rects) {
                ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= win.w &&
                            r.y + r.h <= win.h)
                    << what << " step " << step;
                for (int py = r.y; py < r.y + r.h; ++py)
                    std::copy_n(&picture[static_cast<size_t>(py) * win.w + r.x], r.w,
                                &shownwindow[static_cast<size_t>(py) * win.w + r.x]);
            }
            for (int py = 0; py < win.h; ++py) {
                for (int px = 0; px < win.w; ++px) {
                    int x = colof[px], y = rowof[py], c = 0;
                    if (x >= 0 && y >= 0) {
                        c = screen[y][x];
                        int dx = x - pointer.x, dy = y - pointer.y;
                        if (pointer.shown && dx >= 0 && dx < ARROW_W && dy >= 0 && dy < ARROW_H &&
                            ARROW[dy][dx] != ' ')
                            c = ARROW[dy][dx] == '#' ? 0 : 15;
                    }
                    expected[static_cast<size_t>(py) * win.w + px] = colours[c];
                }
            }
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(shownwindow[i], expected[i])
                    << what << " step " << step << ": window pixel " << i % win.w << ","
                    << i / win.w << " (screen " << colof[i % win.w] << "," << rowof[i / win.w]
                    << ")";
        }
    }
}

}  // namespace
