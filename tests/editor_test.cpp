// The editor's main loop, commands and tools through the real binary under the event-script
// host. Sessions run on an 8 x 8 icon, whose grid has cells of 43.5 pixels starting at x = 47,
// y = 1, and whose preview starts at (540, 144); expectations are read from the shots at cell
// centres, from the status line and from the saved file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <sstream>

#include "editor/editstate.h"
#include "editor/history.h"
#include "image/iconfile.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "screen/layout.h"
#include "testutil.h"
#include "tools/tools.h"

namespace {

constexpr int PREVIEWX = 540, PREVIEWY = 144;

int centrex(int col) {
    return static_cast<int>(47 + col * 43.5L + 21.75L);
}
int centrey(int row) {
    return static_cast<int>(1 + row * 43.5L + 21.75L);
}
std::string at(int col, int row) {
    return "move " + std::to_string(centrex(col)) + " " + std::to_string(centrey(row)) + "\n";
}

struct session {
    tempdir dir;
    runresult result;
    explicit session(const std::string &script, std::vector<std::string> args = {"T.ICO", "8", "8"},
                     const std::vector<std::pair<std::string, std::vector<uint8_t>>> &files = {},
                     bool measure = false) {
        for (const auto &[name, data] : files) writebytes(dir.file(name), data);
        result = runpixomat(dir.path, args, script.c_str(), measure);
    }
    picture shot(const std::string &name) const {
        picture p = readpicture(dir.file(name));
        EXPECT_EQ(p.width, 640) << name << " missing";
        if (p.width != 640) p.pixels.assign(640 * 350, 255), p.width = 640, p.height = 350;
        return p;
    }
    std::vector<uint8_t> icon(const std::string &name = "T.ICO") const {
        return readbytes(dir.file(name));
    }
};

int cell(const picture &p, int col, int row) {
    return p.at(centrex(col), centrey(row));
}
int preview(const picture &p, int col, int row) {
    return p.at(PREVIEWX + col, PREVIEWY + row);
}
int swatch(const picture &p) {
    return p.at(507, 99);
}

// The colour of pixel (x, y) of an icon file.
int iconpixel(const std::vector<uint8_t> &f, int x, int y) {
    iconpicture icon;
    std::string reason;
    if (!decodeicon(f.data(), f.size(), icon, reason)) return -1;
    return icon.pixels[static_cast<size_t>(y) * icon.width + x];
}

// The pixels of text drawn in colour 15 at (x, y) on black, clipped to the screen as the
// graphics surface clips whole characters.
bool textpixel(const char *text, int x, int y, int px, int py) {
    for (int i = 0; text[i]; ++i) {
        int cx = x + 8 * i;
        if (cx + 7 > 639) continue;
        if (px >= cx && px < cx + 8 && py >= y && py < y + 8 &&
            (font8x8[static_cast<unsigned char>(text[i])][py - y] & (0x80 >> (px - cx))))
            return true;
    }
    return false;
}

// The mode name area of the status line shows exactly this name.
void expectmodename(const picture &p, const char *name) {
    for (int y = 96; y < 104; ++y)
        for (int x = 576; x < 640; ++x)
            ASSERT_EQ(p.at(x, y), textpixel(name, 576, 96, x, y) ? 15 : 0)
                << name << " at " << x << "," << y;
}

TEST(editor, cursorBlinksThroughEightColoursTwoTicksAStep) {
    std::string script = at(2, 2) + "shot b0.png\n";
    for (int k = 1; k <= 17; ++k) script += "wait 1\nshot b" + std::to_string(k) + ".png\n";
    script += at(3, 2) + "shot moved.png\nkey alt+x\n";
    session s(script);
    ASSERT_EQ(s.result.status, 0) << s.result.err;
    // The phase advances after the first tick and then every second tick.
    const int expected[] = {7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0, 7, 7, 6};
    for (int k = 0; k <= 17; ++k) {
        picture p = s.shot(std::string("b") + std::to_string(k) + ".png");
        EXPECT_EQ(cell(p, 2, 2), expected[k]) << "after " << k << " ticks";
        EXPECT_EQ(preview(p, 2, 2), 0) << "the cursor never reaches the preview";
    }
    picture moved = s.shot("moved.png");
    EXPECT_EQ(cell(moved, 3, 2), 7);
    EXPECT_EQ(cell(moved, 2, 2), 0);
}

TEST(editor, pointerOffTheGridKeepsTheCursorAndEndsNoPoll) {
    // After three ticks the cursor shows colour 5; moves that map to no cell end no poll, so the
    // phase is not restarted.
    const char *offgrid[] = {"move 47 100\n", "move 100 1\n", "move 395 100\n", "move 100 349\n",
                             "move 600 10\n"};
    std::string script = at(1, 1) + "wait 3\n";
    for (int i = 0; i < 5; ++i)
        script += offgrid[i] + std::string("shot off") + std::to_string(i) + ".png\n";
    script += at(1, 1) + "shot back.png\nkey alt+x\n";
    session s(script);
    ASSERT_EQ(s.result.status, 0) << s.result.err;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cell(s.shot("off" + std::to_string(i) + ".png"), 1, 1), 5) << offgrid[i];
    EXPECT_EQ(cell(s.shot("back.png"), 1, 1), 5);
}

TEST(editor, colourKeyStepsAndWraps) {
    std::string script = "key c\nshot c1.png\n";
    for (int i = 0; i < 15; ++i) script += "key C\n";
    script += "shot c16.png\nkey C\nshot c17.png\nkey alt+x\n";
    session s(script);
    EXPECT_EQ(swatch(s.shot("c1.png")), 0);
    EXPECT_EQ(swatch(s.shot("c16.png")), 15);
    EXPECT_EQ(swatch(s.shot("c17.png")), 0);
}

TEST(editor, cursorKeysStopAtTheBordersAndAlwaysWarpThePointer) {
    // The pointer rests on the palette; each key puts it back on the cursor cell, so the left
    // click that follows paints instead of picking a colour.
    const struct {
        std::string start, keys;
        int col, row;
    } cases[] = {
        {at(0, 0), "key left\n", 0, 0},
        {at(0, 0), "key up\n", 0, 0},
        {at(7, 7), "key right\n", 7, 7},
        {at(7, 7), "key down\n", 7, 7},
        {at(3, 3), "key enter\n", 3, 3},
        {at(3, 3), "key right\nkey down\n", 4, 4},
        {at(3, 3), "keys x H\n", 3, 2},  // x then H at once arrive as the Up key
        {at(3, 3), "key left\nkey up\nkey up\n", 2, 1},
    };
    for (const auto &c : cases) {
        session s(c.start + "move 460 340\n" + c.keys + "click left\nkey alt+s\nkey alt+x\n");
        ASSERT_EQ(s.result.status, 0) << s.result.err;
        std::vector<uint8_t> f = s.icon();
        ASSERT_EQ(f.size(), 38u);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(iconpixel(f, x, y), x == c.col && y == c.row ? 15 : 0)
                    << c.keys << x << "," << y;
    }
}

TEST(editor, colourChoiceByButtonsAndPalette) {
    const struct {
        std::string script;
        int colour;
    } cases[] = {
        {"move 520 330\nclick right\n", 3},  // right click on a swatch picks it
        {at(2, 2) + "click right\n", 0},     // elsewhere it steps from 15 to 0
        {"move 600 20\nclick right\nclick right\n", 1},
        {"move 639 330\nclick left\n", 8},  // the last column counts as column 8
        {"move 639 345\nclick left\n", 0},  // ... which wraps to 0 in the lower row
        {"move 639 345\nclick right\n", 0},
        {"move 471 330\nclick left\n", 1},  // a gap column belongs to the right swatch
        {"move 500 337\nclick left\n", 2},  // the gap row belongs to the upper row
        {"move 500 338\nclick left\n", 10},
        {"move 460 330\ndown left\nmove 200 200\nup left\n",
         0},  // dragged off: where it was pressed
        {"move 560 340\ndown right\nmove 200 200\nup right\n", 12},
    };
    for (const auto &c : cases) {
        session s(c.script + "shot s.png\nkey alt+s\nkey alt+x\n");
        ASSERT_EQ(s.result.status, 0) << c.script << s.result.err;
        EXPECT_EQ(swatch(s.shot("s.png")), c.colour) << c.script;
        // No colour choice draws into the icon.
        std::vector<uint8_t> f = s.icon();
        EXPECT_EQ(std::vector<uint8_t>(f.begin() + 4, f.end()), std::vector<uint8_t>(34, 0))
            << c.script;
    }
}

TEST(editor, modeCycleShowsEachNameAndErasesTheLast) {
    const char *names[] = {"Paint", "Line", "Rectangle", "Bar", "Circle", "Ball", "Flood", "Paint"};
    std::string script;
    for (int i = 0; i < 8; ++i) script += "shot m" + std::to_string(i) + ".png\nkey alt+m\n";
    session s(script + "key alt+x\n");
    ASSERT_EQ(s.result.status, 0) << s.result.err;
    // "Rectangle" shows its first eight letters: the ninth would end past the screen's edge.
    for (int i = 0; i < 8; ++i)
        expectmodename(s.shot(std::string("m") + std::to_string(i) + ".png"), names[i]);
}

TEST(editor, anchorSurvivesModeChangesAndTheBandReappears) {
    std::string script = "key alt+m\n" + at(1, 1) + "click left\n" + at(4, 1) + "shot line.png\n";
    script += "key alt+m\nshot rect.png\n";
    script += "key alt+m\nkey alt+m\nkey alt+m\nkey alt+m\nshot flood.png\n";  // Flood
    script += "key alt+m\nkey alt+m\nshot back.png\nkey alt+x\n";              // Paint, Line
    session s(script);
    ASSERT_EQ(s.result.status, 0) << s.result.err;
    picture line = s.shot("line.png"), rect = s.shot("rect.png"), flood = s.shot("flood.png");
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(cell(line, c, 1), 7) << c;
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(cell(rect, c, 1), 7) << c;
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(cell(flood, c, 1), 0) << c;
    EXPECT_EQ(cell(flood, 4, 1), 7);
    EXPECT_EQ(compareshot("modecycle-failures", "back.png", s.shot("back.png"), line), 0);
    EXPECT_EQ(preview(line, 1, 1), 0);
}

TEST(editor, middleButtonEndsEveryPollWithoutAction) {
    session s(at(2, 2) +
              "down middle\nwait 6\nshot held.png\nkey c\nshot key.png\nup middle\n"
              "key alt+s\nkey alt+x\n");
    ASSERT_EQ(s.result.status, 0) << s.result.err;
    EXPECT_EQ(cell(s.shot("held.png"), 2, 2), 7);  // every pass restarts the blink
    EXPECT_EQ(swatch(s.shot("key.png")), 0);       // keys are served while only it is down
    std::vector<uint8_t> f = s.icon();
    for (size_t i = 4; i < f.size(); ++i) EXPECT_EQ(f[i], 0) << i;
}

TEST(editor, keyReadWhileTheLeftButtonIsDownIsDropped) {
    // Paint does not wait for the release, so the passes go on while the button is held and
    // the key is read in one of them: the pass paints and the key is dropped.
    session s(at(2, 2) + "down left\nkey c\n" + at(3, 2) +
              "up left\nshot s.png\nkey alt+s\nkey alt+x\n");
    ASSERT_EQ(s.result.status, 0) << s.result.err;
    EXPECT_EQ(swatch(s.shot("s.png")), 15);
    std::vector<uint8_t> f = s.icon();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(iconpixel(f, x, y), y == 2 && (x == 2 || x == 3) ? 15 : 0);
}

TEST(editor, saveLoadAndClear) {
    std::string script = at(1, 1) + "click left\nkey alt+s\n" + at(2, 2) + "click left\n" +
                         at(6, 6) + "shot drawn.png\nkey alt+l\nshot loaded.png\n" + at(3, 3) +
                         "click left\nkey alt+c\nshot cleared.png\nkey alt+x\n";
    session s(script);
    ASSERT_EQ(s.result.status, 0) << s.result.err;
    picture drawn = s.shot("drawn.png"), loaded = s.shot("loaded.png"),
            cleared = s.shot("cleared.png");
    EXPECT_EQ(cell(drawn, 2, 2), 15);
    EXPECT_EQ(preview(drawn, 2, 2), 15);
    EXPECT_EQ(cell(loaded, 1, 1), 15);
    EXPECT_EQ(preview(loaded, 1, 1), 15);
    EXPECT_EQ(cell(loaded, 2, 2), 0) << "drawing since the save is gone from the grid";
    EXPECT_EQ(preview(loaded, 2, 2), 0) << "and from the preview";
    for (int y = 144; y <= 325; ++y)
        for (int x = 448; x <= 639; ++x) ASSERT_EQ(cleared.at(x, y), 0) << x << "," << y;
    EXPECT_EQ(cell(cleared, 1, 1), 0);
    // The saved file holds only the first cell.
    std::vector<uint8_t> f = s.icon();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(iconpixel(f, x, y), x == 1 && y == 1 ? 15 : 0);
}

// The notice strip under the size labels holds some pixels of the given colour, and no other.
int noticepixels(const picture &p, int colour) {
    int n = 0;
    for (int y = 136; y < 144; ++y)
        for (int x = 448; x < 640; ++x) {
            EXPECT_TRUE(p.at(x, y) == 0 || p.at(x, y) == colour) << x << "," << y;
            n += p.at(x, y) == colour;
        }
    return n;
}

// Each failure says why on the screen, in a box that Enter closes, as on standard error; the
// short notice stays after it.
TEST(editor, failedSaveAndLoadKeepTheEditorAndTheDrawing) {
    // The icon's directory does not exist, so both the save and the load fail.
    std::string script = at(1, 1) + "click left\nshot before.png\nkey alt+s\nshot saybox.png\n" +
                         "key enter\nshot save.png\n" + at(2, 2) +
                         "shot next.png\nkey alt+l\nshot loadbox.png\nkey enter\nshot load.png\n"
                         "key alt+m\nshot after.png\nkey alt+x\n";
    session s(script, {"nodir/T.ICO", "8", "8"});
    ASSERT_EQ(s.result.status, 0) << s.result.err;
    const std::string saving = "Unable to save nodir/T.ICO: No such folder",
                      loading = "Unable to load nodir/T.ICO: " + std::string(std::strerror(ENOENT));
    EXPECT_EQ(s.result.err, saving + "\n" + loading + "\n");
    EXPECT_TRUE(showstext(s.shot("saybox.png"), saving));
    EXPECT_TRUE(showstext(s.shot("loadbox.png"), loading));
    EXPECT_FALSE(showstext(s.shot("before.png"), saving));
    picture save = s.shot("save.png"), load = s.shot("load.png");
    EXPECT_FALSE(showstext(save, saving)) << "the box is gone";
    EXPECT_GT(noticepixels(save, 12), 0);
    EXPECT_EQ(preview(save, 1, 1), 15);
    // A pointer move is no command: the notice stays until the next one.
    picture next = s.shot("next.png");
    EXPECT_GT(noticepixels(next, 12), 0);
    EXPECT_EQ(cell(next, 1, 1), 15);
    EXPECT_GT(noticepixels(load, 12), 0);
    EXPECT_EQ(preview(load, 1, 1), 15) << "the drawing survives a failed load";
    EXPECT_EQ(noticepixels(s.shot("after.png"), 12), 0);
    EXPECT_FALSE(fileexists(s.dir.file("nodir")));
}

// The title names the icon with its unsaved mark, its size, the cursor's cell and the colour
// there, the mode and every state that is on, in a fixed order; a script reads it with `title`.
TEST(editor, theTitleSaysWhereTheEditorIsAndWhatIsOn) {
    std::vector<uint8_t> blank(38, 0);
    blank[0] = blank[2] = 7;
    const struct {
        std::string keys, title;
    } steps[] = {
        {at(2, 3), "F-2.ICO (8 x 8) 2, 3 colour 0 - Paint"},
        {"key C\nkey C\nkey space\n", "*F-2.ICO (8 x 8) 2, 3 colour 1 - Paint"},
        {at(5, 1) + "key alt+4\nkey ctrl+w\n", "*F-2.ICO (8 x 8) 5, 1 colour 0 - Bar, mirror"},
        {"key ctrl+a\nkey alt+9\nkey alt+0\nkey shift+f2\n",
         "*F-2.ICO (8 x 8) 5, 1 colour 0 - Bar, selection, mirror, onion skin, colour numbers, "
         "tiled"},
        {"key esc\nkey ctrl+d\nkey right\nkey enter\nkey alt+9\nkey alt+0\nkey shift+f2\n",
         "*F-2.ICO (8 x 8) 5, 1 colour 0 - Bar, mirror, pattern"},
        {"key alt+s\n" + at(2, 3), "F-2.ICO (8 x 8) 2, 3 colour 1 - Bar, mirror, pattern"},
    };
    std::string script;
    for (size_t i = 0; i < std::size(steps); ++i)
        script += steps[i].keys + "title title" + std::to_string(i) + ".txt\n";
    session s(script + "key alt+x\n", {"F-2.ICO"}, {{"F-1.ICO", blank}, {"F-2.ICO", blank}});
    ASSERT_EQ(s.result.status, 0) << s.result.err;
    for (size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(slurp(s.dir.file("title" + std::to_string(i) + ".txt")),
                  steps[i].title + " - Pixomat\n")
            << steps[i].keys;
}

// Run as another account when the tests run as root, whom the permission bits do not stop.
TEST(editor, saveIntoAReadOnlyDirectoryFails) {
    tempdir outer;
    std::string ro = outer.file("ro");
    ASSERT_EQ(mkdir(ro.c_str(), 0755), 0);
    std::vector<uint8_t> old(38, 0);
    old[0] = old[2] = 7;
    writebytes(ro + "/T.ICO", old);
    chmod(ro.c_str(), 0555);
    runresult r = runpixomatasother(outer.path, {"ro/T.ICO"},
                                    at(1, 1) + "click left\nkey alt+s\nkey enter\nkey alt+x\n");
    chmod(ro.c_str(), 0755);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("Unable to save ro/T.ICO: Permission denied"), std::string::npos) << r.err;
    EXPECT_EQ(readbytes(ro + "/T.ICO"), old);
}

TEST(editor, reloadOfAnotherSizeIsRefused) {
    // The new-icon form does not read the existing file, which holds a 9 x 8 icon.
    std::vector<uint8_t> nine(4 + 4 * 2 * 8 + 2, 0xFF);
    nine[0] = 8, nine[1] = 0, nine[2] = 7, nine[3] = 0;
    session s(at(1, 1) +
                  "click left\nshot before.png\nkey alt+l\nkey enter\nshot load.png\nkey c\n"
                  "shot after.png\n"
                  "key alt+x\n",
              {"T.ICO", "8", "8"}, {{"T.ICO", nine}});
    ASSERT_EQ(s.result.status, 0) << s.result.err;
    EXPECT_NE(s.result.err.find("T.ICO"), std::string::npos);
    picture before = s.shot("before.png"), load = s.shot("load.png");
    EXPECT_GT(noticepixels(load, 12), 0);
    // Apart from the notice, nothing on the screen changed.
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x)
            if (y < 136 || y >= 144) {
                ASSERT_EQ(load.at(x, y), before.at(x, y)) << x << "," << y;
            }
    EXPECT_EQ(noticepixels(s.shot("after.png"), 12), 0);
    EXPECT_EQ(s.icon(), nine);
}

TEST(tools, paintDraggedWithTheButtonHeldLeavesATrail) {
    session s(at(1, 1) + "down left\n" + at(2, 1) + at(3, 2) + at(3, 3) + "up left\n" + at(6, 6) +
              "key alt+s\nkey alt+x\n");
    ASSERT_EQ(s.result.status, 0) << s.result.err;
    std::vector<uint8_t> f = s.icon();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool trail = (x == 1 && y == 1) || (x == 2 && y == 1) || (x == 3 && y == 2) ||
                         (x == 3 && y == 3);
            EXPECT_EQ(iconpixel(f, x, y), trail ? 15 : 0) << x << "," << y;
        }
}

TEST(tools, shapeStartedInLineIsCompletedInRectangle) {
    session s("key alt+m\n" + at(1, 1) + "click left\nkey alt+m\n" + at(4, 3) + "click left\n" +
              at(7, 7) + "key alt+s\nkey alt+x\n");
    ASSERT_EQ(s.result.status, 0) << s.result.err;
    std::vector<uint8_t> f = s.icon();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 3;
            bool edge = inside && (x == 1 || x == 4 || y == 1 || y == 3);
            EXPECT_EQ(iconpixel(f, x, y), edge ? 15 : 0) << x << "," << y;
        }
}

TEST(tools, everyCompletedActionIsInTheSavedImage) {
    // One action of each tool, each in another colour; after each, a save must hold exactly
    // what the preview shows.
    const std::vector<std::string> actions = {
        at(0, 0) + "click left\n",                                                     // Paint
        "key c\nkey alt+m\n" + at(0, 7) + "click left\n" + at(7, 1) + "click left\n",  // Line
        "key c\nkey alt+m\n" + at(1, 1) + "click left\n" + at(5, 4) + "click left\n",  // Rectangle
        "key c\nkey alt+m\n" + at(6, 5) + "click left\n" + at(4, 7) + "click left\n",  // Bar
        "key c\nkey alt+m\n" + at(0, 2) + "click left\n" + at(4, 6) + "click left\n",  // Circle
        "key c\nkey alt+m\n" + at(3, 0) + "click left\n" + at(7, 3) + "click left\n",  // Ball
        "key c\nkey alt+m\n" + at(2, 5) + "click left\n",                              // Flood
    };
    std::string script;
    for (size_t k = 0; k < actions.size(); ++k) {
        script += actions[k];
        session s(script + "key alt+s\nshot s.png\nkey alt+x\n");
        ASSERT_EQ(s.result.status, 0) << s.result.err;
        picture p = s.shot("s.png");
        std::vector<uint8_t> f = s.icon();
        ASSERT_EQ(f.size(), 38u);
        int set = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                EXPECT_EQ(iconpixel(f, x, y), preview(p, x, y))
                    << "after action " << k << " at " << x << "," << y;
                set += iconpixel(f, x, y) != 0;
            }
        EXPECT_GT(set, 0);
    }
}

// Undo and redo after one action of each tool and command: the saved file after the undo is
// the one saved before the action, after the redo the one saved after it, and the screen after
// the undo is the screen before the action.
TEST(undo, everyToolAndCommandIsUndoneAndRedone) {
    // A white cell, then colour 2.
    const std::string base = at(3, 3) + "click left\nkey c\nkey c\nkey c\n";
    auto modes = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "key alt+m\n";
        return s;
    };
    struct {
        const char *name;
        std::string prelude, action;
        int endcol, endrow;
    } cases[] = {
        {"Paint", base, at(0, 0) + "click left\n", 0, 0},
        {"Line", base + modes(1), at(0, 7) + "click left\n" + at(7, 1) + "click left\n", 7, 1},
        {"Rectangle", base + modes(2), at(1, 1) + "click left\n" + at(5, 4) + "click left\n", 5, 4},
        {"Bar", base + modes(3), at(6, 5) + "click left\n" + at(4, 7) + "click left\n", 4, 7},
        {"Circle", base + modes(4), at(0, 2) + "click left\n" + at(4, 6) + "click left\n", 4, 6},
        {"Ball", base + modes(5), at(3, 0) + "click left\n" + at(7, 3) + "click left\n", 7, 3},
        {"Flood", base + modes(6), at(2, 5) + "click left\n", 2, 5},
        {"Alt+C", base, "key alt+c\n", 3, 3},
        {"Alt+L", base + "key alt+s\n" + at(5, 5) + "click left\n", "key alt+l\n", 5, 5},
    };
    const std::string end = "key alt+s\nkey alt+x\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        session before(c.prelude + at(c.endcol, c.endrow) + "shot before.png\n" + end);
        session after(c.prelude + c.action + end);
        session undone(c.prelude + c.action + "key ctrl+z\nshot undone.png\n" + end);
        session redone(c.prelude + c.action + "key ctrl+z\nkey ctrl+y\n" + end);
        for (const session *s : {&before, &after, &undone, &redone})
            ASSERT_EQ(s->result.status, 0) << s->result.err;
        ASSERT_NE(after.icon(), before.icon()) << "the action must change the image";
        EXPECT_EQ(undone.icon(), before.icon());
        EXPECT_EQ(redone.icon(), after.icon());
        picture b = before.shot("before.png"), u = undone.shot("undone.png");
        EXPECT_EQ(compareshot(std::string("undo-failures/") + c.name, "undone.png", u, b), 0)
            << "screen pixels differ after the undo";
    }
}

// The pixels of an 8 x 8 icon file that are not black.
std::vector<std::pair<int, int>> setpixels(const std::vector<uint8_t> &f) {
    std::vector<std::pair<int, int>> set;
    if (f.size() != 38) return {{-1, -1}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (iconpixel(f, x, y)) set.push_back({x, y});
    return set;
}

TEST(undo, stepsAreChangesOfTheImage) {
    using cells = std::vector<std::pair<int, int>>;
    const std::string drag = "down left\n" + at(2, 1) + at(2, 2) + "up left\n";
    const std::string flood = "key alt+m\nkey alt+m\nkey alt+m\nkey alt+m\nkey alt+m\nkey alt+m\n";
    struct {
        const char *name;
        std::string script;
        cells expected;  // set pixels (x, y) in the saved file
    } cases[] = {
        {"a drag is one step",
         at(3, 3) + "click left\n" + at(1, 1) + drag + "key ctrl+z\n",
         {{3, 3}}},
        {"the step before the drag",
         at(3, 3) + "click left\n" + at(1, 1) + drag + "key ctrl+z\nkey ctrl+z\n",
         {}},
        {"the drag redone", at(1, 1) + drag + "key ctrl+z\nkey ctrl+y\n", {{1, 1}, {2, 1}, {2, 2}}},
        {"a new change drops the redo steps",
         at(1, 1) + "click left\n" + at(2, 2) + "click left\nkey ctrl+z\n" + at(3, 3) +
             "click left\nkey ctrl+y\n",
         {{1, 1}, {3, 3}}},
        {"undo across a save",
         at(1, 1) + "click left\nkey alt+s\n" + at(2, 2) + "click left\nkey ctrl+z\nkey ctrl+z\n",
         {}},
        {"redo across a save",
         at(1, 1) + "click left\nkey ctrl+z\nkey alt+s\nkey ctrl+y\n" + at(2, 2) +
             "click left\nkey ctrl+z\nkey ctrl+z\nkey ctrl+y\nkey ctrl+y\n",
         {{1, 1}, {2, 2}}},
        {"an anchor goes on from the restored picture",
         at(3, 3) + "click left\nkey alt+m\n" + at(0, 0) + "click left\nkey ctrl+z\n" + at(2, 0) +
             "click left\n",
         {{0, 0}, {1, 0}, {2, 0}}},
        {"nothing to undo", "key ctrl+z\n" + at(1, 1) + "click left\nkey ctrl+z\nkey ctrl+z\n", {}},
        {"nothing to redo", at(1, 1) + "click left\nkey ctrl+y\nkey ctrl+y\n", {{1, 1}}},
        // Actions that leave the image as it was add no step, and drop no redo step.
        {"Paint on a cell of its own colour",
         at(1, 1) + "click left\nclick left\nkey ctrl+z\n",
         {}},
        {"Flood onto the same colour",
         at(1, 1) + "click left\n" + flood + "click left\nkey ctrl+z\n",
         {}},
        {"Alt+C of a clear icon",
         at(1, 1) + "click left\nkey ctrl+z\nkey alt+c\nkey ctrl+y\n",
         {{1, 1}}},
        {"Alt+L of an unchanged icon",
         at(1, 1) + "click left\nkey alt+s\nkey alt+l\nkey ctrl+z\n",
         {}},
    };
    for (const auto &c : cases) {
        session s(c.script + "key alt+s\nkey alt+x\n");
        ASSERT_EQ(s.result.status, 0) << c.name << ": " << s.result.err;
        EXPECT_EQ(setpixels(s.icon()), c.expected) << c.name;
    }
}

// The close request and the unsaved state it asks about: with unsaved changes the answer
// decides; without, the editor quits at once. An editor that goes on runs out of script
// (status 3).
TEST(undo, closeRequestAsksOnlyAboutUnsavedChanges) {
    const std::string paint = at(1, 1) + "click left\n";
    struct {
        const char *name;
        std::string script;
        std::string icon;  // the file name
        int status;
        bool saved;  // the icon file holds the white cell
    } cases[] = {
        {"new icon, unchanged", "close\n", "T.ICO", 0, false},
        {"drawn", paint + "close\n", "T.ICO", 3, false},
        {"drawn, cancel", paint + "close cancel\n", "T.ICO", 3, false},
        {"drawn, save", paint + "close save\n", "T.ICO", 0, true},
        {"drawn, don't save", paint + "close dontsave\n", "T.ICO", 0, false},
        {"saved", paint + "key alt+s\nclose\n", "T.ICO", 0, true},
        {"saved, drawn, undone",
         paint + "key alt+s\n" + at(2, 2) + "click left\nkey ctrl+z\nclose\n", "T.ICO", 0, true},
        {"saved, undone", paint + "key alt+s\nkey ctrl+z\nclose\n", "T.ICO", 3, true},
        {"saved, drawn, reloaded",
         paint + "key alt+s\n" + at(2, 2) + "click left\nkey alt+l\nclose\n", "T.ICO", 0, true},
        {"drawn, undone to the new icon", paint + "key ctrl+z\nclose\n", "T.ICO", 0, false},
        {"a failed save goes on", paint + "close save\nkey enter\nshot s.png\n", "nodir/T.ICO", 3,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        session s(c.script, {c.icon, "8", "8"});
        EXPECT_EQ(s.result.status, c.status) << s.result.err;
        if (c.saved)
            EXPECT_EQ(setpixels(s.icon(c.icon)), (std::vector<std::pair<int, int>>{{1, 1}}));
        else
            EXPECT_FALSE(fileexists(s.dir.file(c.icon)));
        if (c.icon != "T.ICO") {
            EXPECT_NE(s.result.err.find("Unable to save nodir/T.ICO: No such folder"),
                      std::string::npos);
            EXPECT_GT(noticepixels(s.shot("s.png"), 12), 0);
        }
    }
}

TEST(undo, scriptCommandsAreChecked) {
    for (const char *bad : {"key ctrl+1\n", "key ctrl+\n", "close now\n", "close save cancel\n"}) {
        session s(bad);
        EXPECT_EQ(s.result.status, 1) << bad;
        EXPECT_NE(s.result.out.find("line 1"), std::string::npos) << bad << s.result.out;
    }
}

// A history of 2,000 full-image changes of the largest icon: it never holds more than its
// bound, keeps at least the last 1,000, and each of their undos and redos gives the image as
// it was, byte for byte.
TEST(history, keepsTheLastThousandChangesWithinItsBound) {
    createimage(192, 174);
    ASSERT_EQ(imagelen, 16710u);
    resethistory();
    std::mt19937 random(7);
    std::vector<std::vector<uint8_t>> states;  // after change k, for k from 1000
    for (int k = 1; k <= 2000; ++k) {
        for (size_t i = 4; i + 2 < imagelen; ++i) imagebuf[i] = static_cast<uint8_t>(random());
        markimagerows(0, iconh - 1);
        ASSERT_TRUE(commitchange());
        ASSERT_LE(historybytes(), HISTORY_LIMIT) << "after change " << k;
        if (k >= 1000) states.emplace_back(imagebuf, imagebuf + imagelen);
    }
    EXPECT_GE(undosteps(), 1000u);
    for (int u = 1; u <= 1000; ++u) {
        ASSERT_TRUE(undochange());
        ASSERT_TRUE(std::equal(imagebuf, imagebuf + imagelen, states[1000 - u].begin()))
            << "after undo " << u;
    }
    for (int r = 1; r <= 1000; ++r) ASSERT_TRUE(redochange());
    EXPECT_TRUE(std::equal(imagebuf, imagebuf + imagelen, states.back().begin()));
    EXPECT_FALSE(redochange());
    freeimage();
}

TEST(history, aChangeCostsWhatItAlters) {
    createimage(192, 174);
    resethistory();
    EXPECT_FALSE(commitchange()) << "an unchanged image is no change";
    size_t empty = historybytes();
    // One pixel in colour 15: a bit in each of its four plane rows.
    for (int plane = 0; plane < 4; ++plane) imagebuf[4 + 24 * (4 * 100 + plane) + 10] ^= 0x10;
    markimagerows(100, 100);
    ASSERT_TRUE(commitchange());
    const size_t one = historybytes();
    EXPECT_LT(one - empty, 100u);
    EXPECT_FALSE(commitchange());
    EXPECT_EQ(undosteps(), 1u);
    ASSERT_TRUE(undochange());
    EXPECT_EQ(historybytes(), one) << "an undo keeps the step for the redo";
    EXPECT_EQ(redosteps(), 1u);
    imagebuf[5] ^= 1;
    markimagerows(0, 0);
    ASSERT_TRUE(commitchange());
    EXPECT_EQ(redosteps(), 0u) << "a new change drops the redo steps";
    EXPECT_EQ(undosteps(), 1u);
    freeimage();
}

// The size a change takes in the history, found by diffing the whole buffer: runs of
// differing bytes, joined over equal stretches of up to four bytes, four header bytes a run,
// and the change's two length words; none when nothing differs.
size_t wholediffchange(const std::vector<uint8_t> &before, const std::vector<uint8_t> &after) {
    size_t size = 0, i = 0, n = before.size();
    while (i < n) {
        if (before[i] == after[i]) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        for (size_t j = end; j < n && j - end <= 4; ++j)
            if (before[j] != after[j]) end = j + 1;
        size += 4 + (end - i);
        i = end;
    }
    return size == 0 ? 0 : size + 8;
}

std::vector<uint8_t> imagenow() {
    return {imagebuf, imagebuf + imagelen};
}

// Changes by every tool, by clear and reload, and by writes straight into the buffer's rows
// (the first, the last with the trailer after it, one row twice, rows far apart), several at
// times before one commit, on icons of several sizes: every commit records exactly what a diff
// of the whole buffer finds, at the size that diff gives, and its undo and redo give back the
// buffer before and after it byte for byte; an undo left undone is dropped by the next change.
TEST(history, commitsWhatADiffOfTheWholeBufferFinds) {
    struct sizecase {
        int w, h;
    };
    std::mt19937 random(24);
    auto next = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    tempdir dir;
    const std::string saved = dir.file("R.ICO");
    for (sizecase c :
         {sizecase{192, 174}, sizecase{1, 1}, sizecase{9, 2}, sizecase{13, 9}, sizecase{64, 3}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        startheadless();
        createimage(static_cast<int16_t>(c.w), static_cast<int16_t>(c.h));
        drawscreen("T.ICO");
        resethistory();
        std::string reason;
        bool wrongsize;
        ASSERT_TRUE(saveimage(saved.c_str(), reason)) << reason;
        const size_t rowbytes = 4 * planebytes(c.w);
        auto writerow = [&](int row) {
            uint8_t *p = imagebuf + ICON_HEADER + rowbytes * static_cast<size_t>(row);
            for (size_t i = 0, n = 1 + next(static_cast<int>(rowbytes)); i < n; ++i)
                p[next(static_cast<int>(rowbytes))] ^= static_cast<uint8_t>(1 + next(255));
            markimagerows(row, row);
        };
        std::vector<std::vector<uint8_t>> done{imagenow()};  // the start, then after each change
        std::vector<size_t> sizes;                           // of each change in done
        size_t redobytes = 0;
        for (int step = 0; step < 300; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            for (int actions = 1 + (next(4) == 0 ? next(3) : 0), first = 1; actions > 0;
                 --actions, first = 0) {
                int what = next(14);
                if (what < MODE_COUNT) {
                    // The tool's action as the editor applies it, the capture after it.
                    auto at = [&] { return static_cast<int16_t>(next(c.w)); };
                    auto down = [&] { return static_cast<int16_t>(next(c.h)); };
                    int16_t ax = at(), ay = down(), bx = at(), by = down();
                    auto colour = static_cast<int16_t>(next(16));
                    drawmodes[what].apply(ax, ay, bx, by, colour);
                    captureimage();
                } else if (what == 7) {
                    clearimage();
                } else if (what == 8) {
                    if (next(2)) {
                        ASSERT_TRUE(saveimage(saved.c_str(), reason)) << reason;
                    }
                    ASSERT_TRUE(reloadimage(saved.c_str(), reason, wrongsize)) << reason;
                } else if (what == 9) {
                    writerow(0);
                } else if (what == 10) {
                    writerow(c.h - 1);
                    imagebuf[imagelen - 1 - next(2)] ^= static_cast<uint8_t>(1 + next(255));
                } else if (what == 11) {
                    int row = next(c.h);
                    writerow(row);
                    writerow(row);
                } else if (what == 12) {
                    writerow(0);
                    writerow(c.h / 2);
                    writerow(c.h - 1);
                } else if (first && undosteps() > 0 && next(2)) {
                    // Undone and left so (as the command, only right after a commit), the
                    // screen showing it.
                    ASSERT_TRUE(undochange());
                    redobytes += sizes.back();
                    sizes.pop_back();
                    done.pop_back();
                    ASSERT_EQ(imagenow(), done.back());
                    showimage();
                    refreshgrid();
                }
                // A write straight into the buffer is sometimes shown, as a reload does, and
                // sometimes left for the next capture to put back.
                if (what >= 9 && what <= 12 && next(2)) showimage();
            }
            const size_t want = wholediffchange(done.back(), imagenow());
            const size_t redos = redosteps();
            ASSERT_EQ(commitchange(), want != 0);
            if (want == 0) {
                EXPECT_EQ(redosteps(), redos) << "no change keeps the redo steps";
            } else {
                EXPECT_EQ(redosteps(), 0u);
                redobytes = 0;
                sizes.push_back(want);
                done.push_back(imagenow());
                ASSERT_TRUE(undochange());
                ASSERT_EQ(imagenow(), done[done.size() - 2]);
                ASSERT_TRUE(redochange());
                ASSERT_EQ(imagenow(), done.back());
            }
            size_t held = 0;
            for (size_t size : sizes) held += size;
            ASSERT_EQ(historybytes(), held + redobytes + imagelen);
            ASSERT_EQ(undosteps(), sizes.size());
        }
        // Back to the start and forward again through every change kept.
        for (size_t k = done.size() - 1; k > 0; --k) {
            ASSERT_TRUE(undochange());
            ASSERT_EQ(imagenow(), done[k - 1]) << "undo to change " << k - 1;
        }
        EXPECT_FALSE(undochange());
        for (size_t k = 1; k < done.size(); ++k) {
            ASSERT_TRUE(redochange());
            ASSERT_EQ(imagenow(), done[k]) << "redo to change " << k;
        }
        freeimage();
        stopheadless();
    }
}

// The same through the binary on the largest icon: 1,000 bars of differing widths, each
// cleared again. Shots of the preview after some changes must match the preview after as many
// undos, and the run's peak memory stays within the history's bound of a short run's.
TEST(history, longSessionUndoesTheLastThousandChanges) {
    iconw = 192;
    iconh = 174;
    computegeometry();
    auto move = [](int col, int row) {
        screenpos p = cellcentre(static_cast<int16_t>(col), static_cast<int16_t>(row));
        return "move " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
    };
    auto script = [&](int bars, int undos) {
        std::string s = "key alt+m\nkey alt+m\nkey alt+m\n";  // Bar
        for (int k = 0; k < bars; ++k) {
            s += move(0, 0) + "key space\n" + move(96 + k * 37 % 96, 173) + "key space\n";
            if (k == 500 || k == 750 || k == 999) s += "shot bar" + std::to_string(k) + ".png\n";
            s += "key alt+c\n";
            if (k == 499) s += "shot cleared.png\n";
        }
        for (int u = 1; u <= undos; ++u) {
            s += "key ctrl+z\n";
            if (u == 1 || u == 499 || u == 999 || u == 1000)
                s += "shot undo" + std::to_string(u) + ".png\n";
        }
        return s + "key alt+s\nkey alt+x\n";
    };
    session shortrun(script(5, 5), {"BIG.ICO", "192", "174"}, {}, true);
    session longrun(script(1000, 1000), {"BIG.ICO", "192", "174"}, {}, true);
    ASSERT_EQ(longrun.result.status, 0) << longrun.result.err;
    ASSERT_EQ(shortrun.result.status, 0) << shortrun.result.err;
    const std::pair<const char *, const char *> pairs[] = {{"bar999.png", "undo1.png"},
                                                           {"bar750.png", "undo499.png"},
                                                           {"bar500.png", "undo999.png"},
                                                           {"cleared.png", "undo1000.png"}};
    for (const auto &[drawn, undone] : pairs) {
        picture a = longrun.shot(drawn), b = longrun.shot(undone);
        int differing = 0, lit = 0;
        for (int y = 144; y < 144 + 174; ++y)
            for (int x = 448; x < 640; ++x) {
                differing += a.at(x, y) != b.at(x, y);
                lit += a.at(x, y) != 0;
            }
        EXPECT_EQ(differing, 0) << drawn << " and " << undone << " differ";
        if (std::string(drawn) != "cleared.png") {
            EXPECT_GT(lit, 96 * 174) << drawn;
        }
    }
    // After the last undo the icon is clear again, as a new icon saved at once.
    session blank("key alt+s\nkey alt+x\n", {"BIG.ICO", "192", "174"});
    EXPECT_EQ(longrun.icon("BIG.ICO"), blank.icon("BIG.ICO"));
    [[maybe_unused]] long growthkb = longrun.result.maxrsskb - shortrun.result.maxrsskb;
    std::printf("peak memory: %ld KB after 2,000 changes, %ld KB after 10\n",
                longrun.result.maxrsskb, shortrun.result.maxrsskb);
#if !PIXOMAT_SANITIZED
    // (Under AddressSanitizer every allocation carries shadow memory and freed ones wait in
    // quarantine, so the peak says nothing about the history there.)
    EXPECT_LT(growthkb, static_cast<long>(HISTORY_LIMIT / 1024 + 2048));
#endif
}

}  // namespace
