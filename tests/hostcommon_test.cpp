// The input feeder that every host pushes its input into, without any host: what goes in
// after how many reads, when the host may sleep and until which tick, the walk of a stroke,
// and the real editor fed a whole batch at once (no key lost, no two keys read as one
// extended code, no click lost, strokes continuous whatever the pointer's speed). Also the
// palette as a host's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/startup.h"
#include "hosts/common/pacing.h"
#include "hosts/common/pixels.h"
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

void faketitle(const char *, bool) {}

const hostprocs fakehost = {"fake",    nullptr,  fakestart, fakestop, fakeread,
                            faketicks, fakewarp, faketitle, false};

// Runs the editor on a new icon of w x h with the batch; returns the icon's pixels as the
// preview shows them at the end, row by row.
std::vector<int> runbatch(int w, int h, const std::vector<scripted> &input) {
    registerhost(&fakehost);
    batch = input;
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

}  // namespace
