// Icon sets end to end, under the event-script host: several icons open with their changes,
// histories and copies kept apart, one question about all of them at the close, stepping through
// a folder's set, the set view and its new, duplicate, delete and move, the onion skin (never in
// the file or the clip), playback at every rate, a walk cycle drawn from start to end, and the
// refusals and other programs' changes, each told by name with nothing lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "hosts/script/hostscript.h"
#include "image/iconfile.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/tickclock.h"
#include "testutil.h"

namespace {

namespace fs = std::filesystem;

// A folder of icons and the user's state directory the run sees.
struct setdesk {
    tempdir dir, state;
    setdesk() { setenv("XDG_STATE_HOME", state.path.c_str(), 1); }
    ~setdesk() { unsetenv("XDG_STATE_HOME"); }
    runresult run(const std::string &icon, const std::string &script) const {
        return runpixomat(dir.path, {icon}, script.c_str());
    }
    // Runs the script until it has written ready.png, then ends the editor with SIGTERM.
    runresult killed(const std::string &icon, const std::string &script) const {
        std::string waits;
        for (int i = 0; i < 50; ++i) waits += "wait 999999\n";
        std::ofstream(dir.file("script.txt")) << script << "shot ready.png\n" << waits;
        pid_t pid = startpixomat(dir.path, {icon}, dir.file("script.txt").c_str());
        for (int i = 0; i < 1000 && !fileexists(dir.file("ready.png")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(pid, SIGTERM);
        return finishpixomat(pid, dir.path);
    }
    picture shot(const std::string &name) const {
        picture p = readpicture(dir.file(name));
        EXPECT_EQ(p.width, 640) << name << " missing";
        if (p.width != 640) p.pixels.assign(640 * 350, 255), p.width = 640, p.height = 350;
        return p;
    }
    // An 8 x 8 icon with one pixel (x, y) of the colour.
    void icon(const std::string &name, int x, int y, int colour = 15) const {
        writebytes(dir.file(name), encodeicon(makeicon(8, 8, [&](int px, int py) {
                       return px == x && py == y ? colour : 0;
                   })));
    }
    // The pixels of an icon file that are not colour 0, as (x, y, colour).
    std::vector<std::vector<int>> pixels(const std::string &name) const {
        std::vector<uint8_t> data = readbytes(dir.file(name));
        iconpicture p;
        std::string reason;
        std::vector<std::vector<int>> found;
        if (!decodeicon(data.data(), data.size(), p, reason)) return {{-1}};
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (int c = p.pixels[static_cast<size_t>(y) * p.width + x])
                    found.push_back({x, y, c});
        return found;
    }
    std::vector<std::string> copies() const {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(state.file("pixomat"), ec)) {
            std::string name = e.path().filename().string();
            if (name != "recent" && name.find(".lock") == std::string::npos)
                found.push_back(e.path().string());
        }
        return found;
    }
};

// On an 8 x 8 icon, the pointer to the centre of cell (col, row).
std::string cell(int col, int row) {
    return "move " + std::to_string(static_cast<int>(47 + col * 43.5 + 21.75)) + " " +
           std::to_string(static_cast<int>(1 + row * 43.5 + 21.75)) + "\n";
}

std::string paint(int col, int row) {
    return cell(col, row) + "click left\n";
}

// The colour of icon pixel (x, y) in the preview of an 8-wide icon, and of cell (col, row)'s
// middle and its corner in the grid.
int preview(const picture &p, int x, int y) {
    return p.at(448 + (192 - 8) / 2 + x, 144 + y);
}
int cellmiddle(const picture &p, int col, int row) {
    return p.at(static_cast<int>(47 + col * 43.5 + 21.75),
                static_cast<int>(1 + row * 43.5 + 21.75));
}
int cellcorner(const picture &p, int col, int row) {
    return p.at(static_cast<int>(47 + col * 43.5 + 3), static_cast<int>(1 + row * 43.5 + 3));
}

int count(const picture &p, int colour, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) n += p.at(x, y) == colour;
    return n;
}

using pixels = std::vector<std::vector<int>>;

// Open, switch and close with unsaved changes in several icons: the close asks once about every
// one of them, each keeps its own changes and its own undo history, and the files hold what
// was saved.
TEST(sets, openSwitchAndCloseKeepEachIconApart) {
    const pixels one = {{1, 1, 15}}, two = {{2, 2, 15}}, three = {{3, 3, 15}};
    const struct {
        const char *name;
        std::string script;
        int status;
        pixels first, second, third;  // what F-1.ICO, F-2.ICO and F-10.ICO hold at the end
    } cases[] = {
        {"unchanged, stepped through, closed", "key ctrl+pgdn\nkey ctrl+pgdn\nclose\n", 0, one, two,
         three},
        {"two drawn, close, save all",
         paint(5, 5) + "key ctrl+pgdn\n" + paint(6, 6) + "close save\n",
         0,
         {{1, 1, 15}, {5, 5, 15}},
         {{2, 2, 15}, {6, 6, 15}},
         three},
        {"two drawn, close, don't save",
         paint(5, 5) + "key ctrl+pgdn\n" + paint(6, 6) + "close dontsave\n", 0, one, two, three},
        {"two drawn, close, cancel",
         paint(5, 5) + "key ctrl+pgdn\n" + paint(6, 6) + "close cancel\n", 3, one, two, three},
        {"drawn in the first, closed from the third",
         paint(5, 5) + "key ctrl+pgdn\nkey ctrl+pgdn\nclose save\n",
         0,
         {{1, 1, 15}, {5, 5, 15}},
         two,
         three},
        {"each undo in its own icon",
         paint(5, 5) + "key ctrl+pgdn\n" + paint(6, 6) + paint(7, 7) +
             "key ctrl+pgup\nkey ctrl+z\nkey ctrl+z\nkey ctrl+pgdn\nkey ctrl+z\nclose save\n",
         0,
         one,
         {{2, 2, 15}, {6, 6, 15}},
         three},
        {"redo after switching back",
         paint(5, 5) + "key ctrl+z\nkey ctrl+pgdn\nkey ctrl+pgup\nkey ctrl+y\nclose save\n",
         0,
         {{1, 1, 15}, {5, 5, 15}},
         two,
         three},
        {"saved, drawn again elsewhere",
         paint(5, 5) + "key alt+s\nkey ctrl+pgdn\nkey ctrl+pgdn\n" + paint(4, 4) + "close save\n",
         0,
         {{1, 1, 15}, {5, 5, 15}},
         two,
         {{3, 3, 15}, {4, 4, 15}}},
        {"past the last and before the first",
         "key ctrl+pgup\nkey ctrl+pgdn\nkey ctrl+pgdn\nkey ctrl+pgdn\n" + paint(0, 0) +
             "close save\n",
         0,
         one,
         two,
         {{0, 0, 15}, {3, 3, 15}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setdesk d;
        d.icon("F-1.ICO", 1, 1);
        d.icon("F-2.ICO", 2, 2);
        d.icon("F-10.ICO", 3, 3);
        runresult r = d.run("F-1.ICO", c.script);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(d.pixels("F-1.ICO"), c.first);
        EXPECT_EQ(d.pixels("F-2.ICO"), c.second);
        EXPECT_EQ(d.pixels("F-10.ICO"), c.third);
    }
}

// The close question names every icon with unsaved changes, and only those; with one open icon
// it is the question it always was.
TEST(sets, theCloseQuestionNamesEveryUnsavedIcon) {
    setdesk d;
    d.icon("F-1.ICO", 1, 1);
    d.icon("F-2.ICO", 2, 2);
    d.icon("F-3.ICO", 3, 3);
    runresult r = d.run("F-1.ICO", paint(5, 5) + "key ctrl+pgdn\nkey ctrl+pgdn\n" + paint(6, 6) +
                                       "close ask\nshot asked.png\nkey esc\nshot after.png\n"
                                       "key ctrl+pgup\nkey ctrl+pgup\nshot first.png\n"
                                       "close dontsave\n");
    ASSERT_EQ(r.status, 0) << r.err;
    picture asked = d.shot("asked.png");
    // The box over the middle holds a row of three buttons and two lines of names at most.
    EXPECT_GT(count(asked, 1, 100, 130, 540, 220), 5000);
    EXPECT_EQ(count(d.shot("after.png"), 1, 100, 130, 540, 220), 0) << "given back";
    // Back at the first icon, its drawing is there as it was left.
    picture first = d.shot("first.png");
    EXPECT_EQ(preview(first, 5, 5), 15);
    EXPECT_EQ(preview(first, 1, 1), 15);
}

// Alt+X and a kill with several unsaved icons: a copy is kept of each, holding its drawing.
TEST(sets, everyUnsavedIconKeepsItsCopyAtAKill) {
    setdesk d;
    d.icon("F-1.ICO", 1, 1);
    d.icon("F-2.ICO", 2, 2);
    d.icon("F-3.ICO", 3, 3);
    runresult r = d.killed("F-1.ICO", paint(5, 5) + "key ctrl+pgdn\nkey ctrl+pgdn\n" + paint(6, 6) +
                                          "key ctrl+pgup\n");
    EXPECT_NE(r.status, 0);
    std::vector<std::string> copies = d.copies();
    ASSERT_EQ(copies.size(), 2u) << r.err;
    std::vector<pixels> held;
    for (const std::string &copy : copies) {
        std::vector<uint8_t> data = readbytes(copy);
        iconpicture p;
        std::string reason;
        ASSERT_TRUE(decodeicon(data.data(), data.size(), p, reason)) << copy;
        pixels found;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (int c = p.pixels[static_cast<size_t>(y) * 8 + x]) found.push_back({x, y, c});
        held.push_back(found);
    }
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, (std::vector<pixels>{{{1, 1, 15}, {5, 5, 15}}, {{3, 3, 15}, {6, 6, 15}}}));
    EXPECT_NE(r.err.find("The unsaved drawing of F-3.ICO is kept in"), std::string::npos) << r.err;
    // The files are as they were.
    EXPECT_EQ(d.pixels("F-1.ICO"), (pixels{{1, 1, 15}}));
    EXPECT_EQ(d.pixels("F-3.ICO"), (pixels{{3, 3, 15}}));
}

// The set view: the folder's icons in name order, numbers as numbers, a file that is no icon
// among them with its reason, the screen given back, and Enter opening the chosen one.
TEST(sets, theSetViewShowsTheFolderInNameOrder) {
    setdesk d;
    d.icon("WALK-1.ICO", 0, 0, 1);
    d.icon("WALK-2.ICO", 0, 0, 2);
    d.icon("WALK-10.ICO", 0, 0, 10);
    d.icon("walk-9.ico", 0, 0, 9);
    writebytes(d.dir.file("BAD.ICO"), {1, 2, 3});
    writebytes(d.dir.file("NOTES.TXT"), {'h', 'i'});
    runresult r = d.run("WALK-2.ICO",
                        "shot before.png\nkey shift+f1\nshot view.png\nkey home\n"
                        "shot bad.png\nkey esc\nshot after.png\nkey shift+f1\n"
                        "key end\nkey enter\nshot opened.png\nkey alt+x\n");
    ASSERT_EQ(r.status, 0) << r.err;
    picture view = d.shot("view.png");
    // Places of 104 x 40 pixels from (16, 28), six a row; each picture's top-left pixel four
    // pixels in and centred across the 16 pixels the smallest places give a picture.
    const int colours[] = {-1, 1, 2, 9, 10};
    for (int i = 0; i < 5; ++i) {
        int x = 16 + 104 * i + 4 + (16 - 8) / 2, y = 28 + 3;
        if (colours[i] >= 0) {
            EXPECT_EQ(view.at(x, y), colours[i]) << "place " << i;
        }
    }
    EXPECT_GT(count(view, 12, 16, 28, 118, 50), 20) << "the file that is no icon says so";
    EXPECT_EQ(count(view, 14, 16 + 208, 28, 16 + 208 + 102, 66), 2 * 101 + 2 * 35)
        << "the icon being edited is framed in yellow";
    EXPECT_EQ(count(view, 12, 16, 334, 623, 341), 0) << "no reason while an icon is chosen";
    EXPECT_GT(count(d.shot("bad.png"), 12, 16, 334, 623, 341), 50) << "BAD.ICO's reason";
    EXPECT_EQ(d.shot("before.png").pixels, d.shot("after.png").pixels);
    picture opened = d.shot("opened.png");
    EXPECT_EQ(preview(opened, 0, 0), 10) << "End chose WALK-10.ICO, the last";
}
}  // namespace

namespace {

// The set view's keys: N a new icon under the next free number, U a duplicate, Del a deletion
// after the question (the file kept as a copy), [ and ] a move that exchanges two files' names.
TEST(sets, theSetViewMakesDeletesAndMovesIcons) {
    const struct {
        const char *name;
        std::string script;
        std::vector<std::pair<std::string, pixels>> files;  // the folder's icons at the end
        size_t copies;
    } cases[] = {
        {"new, drawn, saved",
         "key shift+f1\nkey n\n" + paint(4, 4) + "key alt+s\nkey alt+x\n",
         {{"W-01.ICO", {{1, 1, 15}}}, {"W-02.ICO", {{2, 2, 15}}}, {"W-03.ICO", {{4, 4, 15}}}},
         0},
        {"new, unsaved, closed without saving",
         "key shift+f1\nkey n\nclose dontsave\n",
         {{"W-01.ICO", {{1, 1, 15}}}, {"W-02.ICO", {{2, 2, 15}}}},
         0},
        {"new and left blank, still saved at the close",
         "key shift+f1\nkey n\nclose save\n",
         {{"W-01.ICO", {{1, 1, 15}}}, {"W-02.ICO", {{2, 2, 15}}}, {"W-03.ICO", {}}},
         0},
        {"duplicate of the drawn icon",
         paint(6, 6) + "key shift+f1\nkey u\nclose save\n",
         {{"W-01.ICO", {{1, 1, 15}, {6, 6, 15}}},
          {"W-02.ICO", {{2, 2, 15}}},
          {"W-03.ICO", {{1, 1, 15}, {6, 6, 15}}}},
         0},
        {"delete the second",
         "key shift+f1\nkey right\nkey del\nkey d\nkey esc\nkey alt+x\n",
         {{"W-01.ICO", {{1, 1, 15}}}},
         1},
        {"delete cancelled",
         "key shift+f1\nkey right\nkey del\nkey esc\nkey esc\nkey alt+x\n",
         {{"W-01.ICO", {{1, 1, 15}}}, {"W-02.ICO", {{2, 2, 15}}}},
         0},
        {"the open icon is not deleted",
         "key shift+f1\nkey del\nkey esc\nkey alt+x\n",
         {{"W-01.ICO", {{1, 1, 15}}}, {"W-02.ICO", {{2, 2, 15}}}},
         0},
        {"moved later",
         "key shift+f1\nkey ]\nkey r\nkey esc\n" + paint(7, 7) + "close save\n",
         {{"W-01.ICO", {{2, 2, 15}}}, {"W-02.ICO", {{1, 1, 15}, {7, 7, 15}}}},
         0},
        {"move cancelled",
         "key shift+f1\nkey ]\nkey esc\nkey esc\nkey alt+x\n",
         {{"W-01.ICO", {{1, 1, 15}}}, {"W-02.ICO", {{2, 2, 15}}}},
         0},
        {"unsaved changes are not moved",
         paint(7, 7) + "key shift+f1\nkey ]\nkey esc\n"
                       "close dontsave\n",
         {{"W-01.ICO", {{1, 1, 15}}}, {"W-02.ICO", {{2, 2, 15}}}},
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setdesk d;
        d.icon("W-01.ICO", 1, 1);
        d.icon("W-02.ICO", 2, 2);
        runresult r = d.run("W-01.ICO", c.script);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(d.dir.path))
            if (e.path().extension() == ".ICO") names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        ASSERT_EQ(names.size(), c.files.size());
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(names[i], c.files[i].first);
            EXPECT_EQ(d.pixels(names[i]), c.files[i].second) << names[i];
        }
        EXPECT_EQ(d.copies().size(), c.copies);
    }
}

// The onion skin shows the icon before in the grid, inside the cells where it differs, and
// never in the preview, the file or the clip.
TEST(sets, theOnionSkinStaysOutOfTheFileAndTheClip) {
    setdesk d;
    d.icon("F-1.ICO", 3, 3, 12);
    d.icon("F-2.ICO", 5, 5, 10);
    d.icon("F-3.ICO", 6, 6, 9);
    runresult r = d.run("F-2.ICO",
                        "key shift+f2\nshot before.png\nkey shift+f3\n"
                        "shot after.png\nkey shift+f3\nshot both.png\n"
                        "key ctrl+a\nkey ctrl+c\nclipsave clip.txt\nkey esc\n" +
                            paint(3, 3) + cell(0, 7) +
                            "shot painted.png\nkey shift+f2\n"
                            "shot off.png\nkey alt+s\nkey alt+x\n");
    ASSERT_EQ(r.status, 0) << r.err;
    picture before = d.shot("before.png"), after = d.shot("after.png"), both = d.shot("both.png"),
            painted = d.shot("painted.png"), off = d.shot("off.png");
    EXPECT_EQ(cellmiddle(before, 3, 3), 12) << "F-1.ICO's pixel shows through";
    EXPECT_EQ(cellcorner(before, 3, 3), 0) << "inside the cell only";
    EXPECT_EQ(preview(before, 3, 3), 0);
    EXPECT_EQ(cellmiddle(before, 6, 6), 0) << "the icon after is not shown";
    EXPECT_EQ(cellmiddle(after, 6, 6), 9);
    EXPECT_EQ(cellmiddle(after, 3, 3), 0);
    // Both: the one before up and left in the cell, the one after down and right.
    auto at = [](const picture &p, int col, int row, int dx) {
        return p.at(static_cast<int>(47 + col * 43.5 + dx), static_cast<int>(1 + row * 43.5 + dx));
    };
    EXPECT_EQ(at(both, 3, 3, 14), 12);
    EXPECT_EQ(at(both, 3, 3, 30), 0);
    EXPECT_EQ(at(both, 6, 6, 14), 0);
    EXPECT_EQ(at(both, 6, 6, 30), 9);
    // Drawn over in another colour, the cell is the icon's own and the square still differs.
    EXPECT_EQ(cellcorner(painted, 3, 3), 15);
    EXPECT_EQ(at(painted, 3, 3, 14), 12);
    EXPECT_EQ(preview(painted, 3, 3), 15);
    EXPECT_EQ(cellmiddle(off, 6, 6), 0);
    EXPECT_EQ(d.pixels("F-2.ICO"), (pixels{{3, 3, 15}, {5, 5, 10}}));
    std::string clip = slurp(d.dir.file("clip.txt"));
    EXPECT_EQ(clip,
              "00000000\n00000000\n00000000\n00000000\n00000000\n00000A00\n00000000\n"
              "00000000\n");
}

// Playback shows the frames of the set's icons of the current size, unsaved changes included,
// at the clock's moments: 8 a second, so frame k at tick 91 k / 40; the screen comes back after.
TEST(sets, playbackShowsTheFramesAtTheirMoments) {
    setdesk d;
    d.icon("F-1.ICO", 1, 1);
    d.icon("F-2.ICO", 2, 2);
    d.icon("F-3.ICO", 3, 3);
    writebytes(d.dir.file("F-4.ICO"), encodeicon(makeicon(9, 9, [](int, int) { return 4; })));
    runresult r = d.run("F-1.ICO", "key ctrl+pgdn\n" + paint(6, 6) +
                                       "shot before.png\nkey shift+f4\nshot play0.png\n"
                                       "wait 3\nshot play1.png\nwait 2\nshot play2.png\n"
                                       "wait 2\nshot play3.png\nkey up\nkey up\nshot faster.png\n"
                                       "key esc\nshot after.png\nkey alt+x\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const int frames[] = {1, 2, 3, 1};  // the pixel on the diagonal that each shot shows
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        picture p = d.shot("play" + std::to_string(k) + ".png");
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(preview(p, i, i), i == frames[k] ? 15 : 0);
            EXPECT_EQ(cellmiddle(p, i, i), i == frames[k] ? 15 : 0);
        }
        EXPECT_EQ(preview(p, 6, 6), frames[k] == 2 ? 15 : 0) << "F-2.ICO as it is in memory";
    }
    EXPECT_GT(count(d.shot("faster.png"), 11, 448, 136, 639, 143), 20) << "the rate shown";
    picture before = d.shot("before.png"), after = d.shot("after.png");
    EXPECT_EQ(count(before, 11, 448, 136, 639, 143), 0);
    // Given back but for the blinking cursor's cell.
    int differing = 0;
    for (size_t i = 0; i < before.pixels.size(); ++i)
        differing += before.pixels[i] != after.pixels[i];
    EXPECT_LT(differing, 44 * 44);
}

}  // namespace

namespace {

// The pixels of a recovery copy's icon, as (x, y, colour).
pixels copypixels(const std::string &copy) {
    std::vector<uint8_t> data = readbytes(copy);
    iconpicture p;
    std::string reason;
    if (!decodeicon(data.data(), data.size(), p, reason)) return {{-1}};
    pixels found;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (int c = p.pixels[static_cast<size_t>(y) * p.width + x]) found.push_back({x, y, c});
    return found;
}

// Frame k of a walk cycle of six: a foot at (k, 7 - k % 2) and the head at (3, 0) that every
// frame shares, drawn frame after frame, each new from the set view.
std::string walkframe(int k) {
    return paint(k, 7 - k % 2) + paint(3, 0);
}
pixels walkpixels(int k) {
    pixels p = {{3, 0, 15}, {k, 7 - k % 2, 15}};
    std::sort(p.begin(), p.end(), [](const auto &a, const auto &b) {
        return a[1] != b[1] ? a[1] < b[1] : a[0] < b[0];
    });
    return p;
}

// A six-frame walk cycle drawn in one editor: each frame new from the set view with the onion
// skin on, Ctrl+PgDn through the frames for a touch to each, playback, and every frame saved.
TEST(sets, aWalkCycleIsDrawnPlayedAndSaved) {
    setdesk d;
    std::string script = "key shift+f2\n" + walkframe(0) + "key alt+s\n";
    for (int k = 1; k < 6; ++k) {
        script += "key shift+f1\nkey n\n";
        if (k == 1) script += "shot onion.png\n";
        script += walkframe(k) + "key alt+s\n";
    }
    // Back to the first, then through the frames with Ctrl+PgDn, each touched (unsaved).
    for (int k = 0; k < 5; ++k) script += "key ctrl+pgup\n";
    script += "shot first.png\n";
    for (int k = 0; k < 6; ++k) script += paint(7, 0) + (k < 5 ? "key ctrl+pgdn\n" : "");
    // Playback from the last frame, then every frame saved, stepping back.
    script +=
        "key shift+f4\nshot play0.png\nwait 3\nshot play1.png\nwait 2\nshot play2.png\n"
        "key esc\n";
    for (int k = 0; k < 6; ++k)
        script += "key alt+s\n" + std::string(k < 5 ? "key ctrl+pgup\n" : "");
    script += "close\n";
    runresult r = runpixomat(d.dir.path, {"WALK-1.ICO", "8", "8"}, script.c_str());
    ASSERT_EQ(r.status, 0) << "the close asks nothing: all saved. " << r.err;
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        pixels want = walkpixels(k);
        want.insert(want.begin() + 1, {7, 0, 15});  // the touch, after the head on row 0
        EXPECT_EQ(d.pixels("WALK-" + std::to_string(k + 1) + ".ICO"), want);
    }
    EXPECT_TRUE(d.copies().empty()) << "nothing left to recover";
    // The second frame, new, shows the first's foot through the grid, not in the preview.
    picture onion = d.shot("onion.png");
    EXPECT_EQ(cellmiddle(onion, 0, 7), 15);
    EXPECT_EQ(preview(onion, 0, 7), 0);
    EXPECT_EQ(preview(d.shot("first.png"), 0, 7), 15) << "Ctrl+PgUp went back to WALK-1.ICO";
    // 8 frames a second from the first: frames 1, 2 and 3 at ticks 0, 3 and 5.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("play" + std::to_string(k));
        picture p = d.shot("play" + std::to_string(k) + ".png");
        for (int f = 0; f < 3; ++f) EXPECT_EQ(preview(p, f, 7 - f % 2), f == k ? 15 : 0);
        EXPECT_EQ(preview(p, 7, 0), 15) << "the frames as they are in memory";
    }
}

// The same drawn without saving the last three and killed: each unsaved frame is kept as a
// recovery copy holding its drawing, and the saved ones are their files.
TEST(sets, aWalkCycleKilledMidWayKeepsEveryUnsavedFrameAtAKill) {
    setdesk d;
    std::string script = walkframe(0) + "key alt+s\n";
    for (int k = 1; k < 6; ++k)
        script += "key shift+f1\nkey n\n" + walkframe(k) + (k < 3 ? "key alt+s\n" : "");
    writebytes(d.dir.file("WALK-1.ICO"), encodeicon(makeicon(8, 8, [](int, int) { return 0; })));
    runresult r = d.killed("WALK-1.ICO", script);
    EXPECT_NE(r.status, 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(d.pixels("WALK-" + std::to_string(k + 1) + ".ICO"), walkpixels(k));
    for (int k = 3; k < 6; ++k)
        EXPECT_FALSE(fileexists(d.dir.file("WALK-" + std::to_string(k + 1) + ".ICO")));
    std::vector<pixels> held;
    for (const std::string &copy : d.copies()) held.push_back(copypixels(copy));
    std::sort(held.begin(), held.end());
    std::vector<pixels> want = {walkpixels(3), walkpixels(4), walkpixels(5)};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(held, want) << r.err;
    // One line for each, naming its copy, which is named after the frame.
    size_t said = 0;
    for (size_t at = r.err.find("The unsaved drawing"); at != std::string::npos;
         at = r.err.find("The unsaved drawing", at + 1))
        ++said;
    EXPECT_EQ(said, 3u) << r.err;
    for (int k = 4; k <= 6; ++k)
        EXPECT_NE(r.err.find("/WALK-" + std::to_string(k) + "-"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// The key presses that empty a name field.
std::string erase(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "key backspace\n";
    return s;
}

// An editor run in two halves: the first part of its script, then ready.png and a stop (SIGSTOP)
// while the test changes the folder, then the rest once resumed.
struct stoppededitor {
    const setdesk &desk;
    pid_t pid;
    stoppededitor(const setdesk &d, const std::string &icon, const std::string &first,
                  const std::string &rest)
        : desk(d) {
        std::string waits;
        for (int i = 0; i < 8; ++i) waits += "wait 999999\n";
        std::ofstream(d.dir.file("script.txt")) << first << "shot ready.png\n" << waits << rest;
        pid = startpixomat(d.dir.path, {icon}, d.dir.file("script.txt").c_str());
        for (int i = 0; i < 10000 && !fileexists(d.dir.file("ready.png")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kill(pid, SIGSTOP);
    }
    runresult resume() {
        kill(pid, SIGCONT);
        return finishpixomat(pid, desk.dir.path);
    }
};

// Where a refusal shows on screen: at least that many pixels of the colour in the box.
struct shownat {
    int colour, left, top, right, bottom, least;
};
// The set view's foot line in red, the start screen's in red, a question box over the middle.
constexpr shownat FOOT = {12, 16, 334, 623, 341, 50}, STARTFOOT = {12, 16, 318, 623, 332, 50},
                  BOX = {1, 100, 130, 540, 220, 5000};
bool shows(const picture &p, const shownat &at) {
    return count(p, at.colour, at.left, at.top, at.right, at.bottom) >= at.least;
}

// The set's refusals: each says on screen and on standard error which file and why, and every
// file and drawing stays as it was.
TEST(sets, refusalsNameTheFileAndLoseNothing) {
    const struct {
        const char *name;
        std::string script;
        std::string said;  // on standard error
        shownat shown;
        pixels first, second;  // what F-1.ICO and F-2.ICO hold at the end
    } cases[] = {
        {"an icon with unsaved changes is not moved",
         paint(7, 7) + "key shift+f1\nkey ]\nshot refused.png\nkey esc\nclose dontsave\n",
         "F-1.ICO has unsaved changes: save it before it is moved.",
         FOOT,
         {{1, 1, 15}},
         {{2, 2, 15}}},
        {"nor one beside it with unsaved changes",
         "key ctrl+pgdn\n" + paint(7, 7) +
             "key ctrl+pgup\nkey shift+f1\nkey ]\nshot refused.png\nkey esc\nclose dontsave\n",
         "F-2.ICO has unsaved changes: save it before it is moved.",
         FOOT,
         {{1, 1, 15}},
         {{2, 2, 15}}},
        {"a new icon under another open icon's name",
         paint(7, 7) + "key ctrl+pgdn\nkey ctrl+n\n" + erase(8) +
             "type F-1.ICO\nkey tab\nkey enter\nshot refused.png\nkey esc\nclose save\n",
         "F-1.ICO is open already: Ctrl+O goes back to it.",
         STARTFOOT,
         {{1, 1, 15}, {7, 7, 15}},
         {{2, 2, 15}}},
        {"save as under another open icon's name",
         "key ctrl+pgdn\n" + paint(7, 7) + "key ctrl+s\n" + erase(8) +
             "type F-1.ICO\nkey enter\nkey r\nshot refused.png\nkey enter\nclose save\n",
         "F-1.ICO is open as another icon: not saved.",
         BOX,
         {{1, 1, 15}},
         {{2, 2, 15}, {7, 7, 15}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setdesk d;
        d.icon("F-1.ICO", 1, 1);
        d.icon("F-2.ICO", 2, 2);
        runresult r = d.run("F-1.ICO", c.script);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_TRUE(shows(d.shot("refused.png"), c.shown)) << "said on screen";
        EXPECT_EQ(d.pixels("F-1.ICO"), c.first);
        EXPECT_EQ(d.pixels("F-2.ICO"), c.second);
    }
}

}  // namespace

namespace {

// Moving an icon where the system has no call that exchanges two names: three renames, each
// made to fail in turn; a failure takes back the renames before it, says which rename failed,
// and leaves both files as they were, with no file of the exchange left behind.
TEST(sets, aMoveByThreeRenamesIsAllOrNothing) {
    const std::string said[] = {"", "Unable to rename W-01.ICO to W-01.ICO.exchange: ",
                                "Unable to rename W-02.ICO to W-01.ICO: ",
                                "Unable to rename W-01.ICO.exchange to W-02.ICO: "};
    for (int failing = 0; failing <= 3; ++failing) {
        SCOPED_TRACE("rename " + std::to_string(failing) + " fails");
        setdesk d;
        d.icon("W-01.ICO", 1, 1);
        d.icon("W-02.ICO", 2, 2);
        setenv("LD_PRELOAD", PIXOMAT_FAILRENAME, 1);
        setenv("PIXOMAT_FAIL_RENAME_COUNT", std::to_string(failing).c_str(), 1);
        const char *asan = std::getenv("ASAN_OPTIONS");
        const std::string options = asan ? asan : "";
        setenv("ASAN_OPTIONS", (options + ":verify_asan_link_order=0").c_str(), 1);
        runresult r = d.run("W-01.ICO", "key shift+f1\nkey ]\nkey r\nshot moved.png\nkey esc\n" +
                                            paint(7, 7) + "close save\n");
        unsetenv("LD_PRELOAD");
        unsetenv("PIXOMAT_FAIL_RENAME_COUNT");
        if (asan)
            setenv("ASAN_OPTIONS", options.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(d.dir.path))
            if (e.path().filename().string().find(".ICO") != std::string::npos)
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"W-01.ICO", "W-02.ICO"}));
        if (failing == 0) {
            // Moved: the open icon went with its file, and its stroke was saved there.
            EXPECT_EQ(d.pixels("W-01.ICO"), (pixels{{2, 2, 15}}));
            EXPECT_EQ(d.pixels("W-02.ICO"), (pixels{{1, 1, 15}, {7, 7, 15}}));
            EXPECT_EQ(r.err.find("Unable"), std::string::npos) << r.err;
            continue;
        }
        EXPECT_EQ(d.pixels("W-01.ICO"), (pixels{{1, 1, 15}, {7, 7, 15}}));
        EXPECT_EQ(d.pixels("W-02.ICO"), (pixels{{2, 2, 15}}));
        EXPECT_NE(r.err.find(said[failing] + "Permission denied. No file was renamed."),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(shows(d.shot("moved.png"), FOOT));
    }
}

}  // namespace

namespace {

// Another program changes or removes an open icon's file while another icon is edited: the set
// view shows the drawing as it is in memory, switching back says what happened to the file,
// and the save that follows keeps both versions (the other program's as a copy) or writes the
// file again.
TEST(sets, aFileChangedOrRemovedWhileOpenIsToldAndNothingIsLost) {
    const pixels mine = {{1, 1, 15}, {7, 7, 15}}, theirs = {{4, 4, 15}};
    for (bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "changed");
        setdesk d;
        d.icon("F-1.ICO", 1, 1);
        d.icon("F-2.ICO", 2, 2);
        stoppededitor e(d, "F-1.ICO", paint(7, 7) + "key ctrl+pgdn\n",
                        "key shift+f1\nshot view.png\nkey esc\nkey ctrl+pgup\nshot told.png\n"
                        "key enter\nkey ctrl+pgdn\nkey ctrl+pgup\nshot again.png\nkey alt+s\n" +
                            std::string(removed ? "" : "key o\n") + "key alt+x\n");
        if (removed)
            fs::remove(d.dir.file("F-1.ICO"));
        else
            d.icon("F-1.ICO", 4, 4);
        runresult r = e.resume();
        ASSERT_EQ(r.status, 0) << r.err;
        // The set view's first place shows the open icon's own drawing.
        picture view = d.shot("view.png");
        EXPECT_EQ(view.at(16 + 4 + 4 + 7, 28 + 3 + 7), 15);
        EXPECT_EQ(view.at(16 + 4 + 4 + 4, 28 + 3 + 4), 0);
        const std::string said = removed ? "F-1.ICO was removed by another program. This "
                                           "drawing is kept here; a save writes it again."
                                         : "F-1.ICO was changed by another program. This "
                                           "drawing is kept here; a save asks before it "
                                           "replaces that version.";
        EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(said), r.err.rfind(said)) << "told once";
        EXPECT_TRUE(shows(d.shot("told.png"), BOX));
        EXPECT_EQ(preview(d.shot("again.png"), 7, 7), 15);
        EXPECT_EQ(d.pixels("F-1.ICO"), mine);
        std::vector<std::string> copies = d.copies();
        ASSERT_EQ(copies.size(), removed ? 0u : 1u);
        if (!removed) {
            EXPECT_EQ(copypixels(copies[0]), theirs);
        }
    }
}

}  // namespace

namespace {

// The set's folder removed while its icons are open: the set view and stepping say which folder
// cannot be read and why, and a kill then keeps the unsaved drawing as a recovery copy.
TEST(sets, aRemovedFolderIsToldAndItsDrawingsKeptAtAKill) {
    setdesk d;
    fs::create_directory(d.dir.file("sub"));
    d.icon("sub/F-1.ICO", 1, 1);
    d.icon("sub/F-2.ICO", 2, 2);
    std::string waits;
    for (int i = 0; i < 50; ++i) waits += "wait 999999\n";
    stoppededitor e(d, "sub/F-1.ICO", paint(7, 7) + "key ctrl+pgdn\n",
                    "key shift+f1\nshot view.png\nkey enter\nkey ctrl+pgup\nshot step.png\n"
                    "key enter\nshot done.png\n" +
                        waits);
    fs::remove_all(d.dir.file("sub"));
    kill(e.pid, SIGCONT);
    // The editor first runs through the stop's waits: long under the sanitizers.
    for (int i = 0; i < 6000 && !fileexists(d.dir.file("done.png")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(e.pid, SIGTERM);
    runresult r = finishpixomat(e.pid, d.dir.path);
    const std::string said = "Cannot read the folder sub: No such file or directory.";
    size_t first = r.err.find(said);
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_NE(r.err.find(said, first + 1), std::string::npos) << "the view and the step";
    for (const char *shot : {"view.png", "step.png"}) EXPECT_TRUE(shows(d.shot(shot), BOX)) << shot;
    std::vector<std::string> copies = d.copies();
    ASSERT_EQ(copies.size(), 1u) << r.err;
    EXPECT_EQ(copypixels(copies[0]), (pixels{{1, 1, 15}, {7, 7, 15}}));
}

}  // namespace

namespace {

// The frames playback showed, as (frame, fine clock), each when it first appeared in the
// preview: the script host in this process, looking at the screen before each of its reads.
std::vector<std::pair<int, int64_t>> framesshown;

void watchingread(bool idle) {
    int lit = -1;
    for (int k = 0; k < 6; ++k)
        if (screenbuf[144][448 + (192 - 8) / 2 + k] == 15) lit = lit < 0 ? k : 99;
    if (lit >= 0 && lit < 6 && (framesshown.empty() || framesshown.back().first != lit))
        framesshown.push_back({lit, fineclock()});
    scripthost.read(idle);
}

hostprocs watchingprocs() {
    hostprocs procs = scripthost;
    procs.name = "watching script";
    procs.read = watchingread;
    return procs;
}
const hostprocs watchinghost = watchingprocs();

// At 30 frames a second, faster than the clock's 18.2 ticks, an event script's wait plays every
// frame in turn, each at its own moment on the fine clock, the same in every run.
TEST(sets, playbackAtThirtyShowsEveryFrameAtItsMoment) {
    setdesk d;
    for (int k = 0; k < 6; ++k) d.icon("F-" + std::to_string(k + 1) + ".ICO", k, 0);
    std::string script = "key shift+f4\n";
    for (int i = 0; i < 22; ++i) script += "key up\n";
    script += "wait 37\nkey esc\nkey alt+x\n";
    std::ofstream(d.dir.file("script.txt")) << script;
    setenv("PIXOMAT_SCRIPT", d.dir.file("script.txt").c_str(), 1);
    registerhost(&watchinghost);
    std::string icon = d.dir.file("F-1.ICO");
    std::vector<char *> argv = {const_cast<char *>("pixomat"), icon.data(), nullptr};
    framesshown.clear();
    int status = pixomatmain(2, argv.data());
    unsetenv("PIXOMAT_SCRIPT");
    ASSERT_EQ(status, 0);
    // The rate reached 30 at the start: 37 ticks are 2.03 s, 60 frames after the first.
    ASSERT_GE(framesshown.size(), 61u);
    const int64_t start = framesshown[0].second;
    for (size_t n = 1; n < framesshown.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(framesshown[n].first, (framesshown[n - 1].first + 1) % 6) << "none skipped";
        EXPECT_EQ(framesshown[n].second,
                  start + (static_cast<int64_t>(n) * 1'000'000'000 + 29) / 30);
    }
}

}  // namespace
