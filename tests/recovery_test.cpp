// The live recovery copy of a desktop session, in process with a clock of the test's own: under
// steady drawing the copy follows the drawing within a second, and a copy that cannot be
// written is said in the notice under the size labels.
#include "editor/recovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/editstate.h"
#include "hosts/script/hostscript.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "testutil.h"

namespace {

namespace fs = std::filesystem;

int32_t clockticks;
int32_t testticks() {
    return clockticks;
}

// The event-script host as a desktop session with the test's clock, for the run of a test.
struct desktop {
    hostprocs procs = scripthost;
    const hostprocs *was;
    tempdir state;
    tempdir work;
    std::string icon = work.file("T.ICO");
    desktop() {
        startheadless();
        procs.desktop = true;
        procs.ticks = testticks;
        was = activehost;
        activehost = &procs;
        clockticks = 0;
        setenv("XDG_STATE_HOME", state.path.c_str(), 1);
        iconname = icon.c_str();
        createimage(8, 8);
        marksaved();
        resetrecovery();
        forgetnotice();
    }
    ~desktop() {
        unsetenv("XDG_STATE_HOME");
        activehost = was;
        stopheadless();
    }
    std::vector<fs::path> copies() const {
        std::vector<fs::path> found;
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(state.file("pixomat"), ec))
            if (e.path().filename().string()[0] != '.') found.push_back(e.path());
        return found;
    }
};

// One pass of the main loop that paints pixel i (row-major) white, at the current tick.
void paint(int i) {
    uint8_t *row = imagebuf + ICON_HEADER + 4 * (i / 8);
    for (int plane = 0; plane < 4; ++plane) row[plane] |= static_cast<uint8_t>(0x80 >> (i % 8));
    noteimage();
}

// The pixels painted in a copy: the count of the leading white pixels, -1 when any other
// pixel is set.
int paintedin(const fs::path &copy) {
    std::ifstream in(copy, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() != imagelen) return -1;
    int count = 0;
    for (int i = 0; i < 64; ++i) {
        bool white = (b[ICON_HEADER + 4 * (i / 8)] >> (7 - i % 8)) & 1;
        if (white && count != i) return -1;
        count += white;
    }
    return count;
}

TEST(livecopy, steadyDrawingKeepsTheCopyWithinASecond) {
    desktop d;
    // A change every half second (9 ticks) for ten seconds, the copy looked at every tick.
    int painted = 0, worst = 0;
    for (clockticks = 0; clockticks <= 182; ++clockticks) {
        if (clockticks % 9 == 0 && painted < 20) paint(painted++);
        keeprecovery();
        std::vector<fs::path> c = d.copies();
        ASSERT_LE(c.size(), 1u);
        int held = c.empty() ? 0 : paintedin(c[0]);
        ASSERT_GE(held, 0) << "tick " << clockticks << ": the copy is no drawing of a moment";
        // How far the copy is behind: the ticks since the first change it lacks.
        if (held < painted) worst = std::max(worst, clockticks - held * 9);
    }
    EXPECT_EQ(paintedin(d.copies().at(0)), 20);
    // About a second: the bound of 18 ticks since the first change it lacks.
    EXPECT_LE(worst, 18);
}

// The screen while the box of a failure waits for its answer, which Enter gives.
picture toldscreen;
void answerbox(bool) {
    if (toldscreen.width == 0) toldscreen = screenpicture();
    if (!keywaiting()) keyevent(KEY_ENTER);
}

// The first failure is told with its reason, on standard error and in a box that Enter closes;
// the notice stays.
TEST(livecopy, aCopyThatCannotBeWrittenShowsANotice) {
    desktop d;
    d.procs.read = answerbox;
    toldscreen = picture();
    // A file where the folder would be made.
    std::ofstream(d.state.file("pixomat")) << "";
    testing::internal::CaptureStderr();
    paint(0);
    clockticks = 18;
    keeprecovery();
    std::string err = testing::internal::GetCapturedStderr();
    const std::string said = "Unable to write the recovery copy " + d.state.file("pixomat") + ".";
    EXPECT_EQ(err.rfind(said + " ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The box wraps the sentence at the blank before the path, which fits on one line.
    EXPECT_TRUE(showstext(toldscreen, "Unable to write the recovery copy"));
    EXPECT_TRUE(showstext(toldscreen, d.state.file("pixomat") + "."));
    EXPECT_FALSE(showstext(screenpicture(), "Unable to write the recovery copy"))
        << "the box is gone";
    keyflush();
    EXPECT_TRUE(recoveryfailed());
    const std::string text = "No recovery copy";
    for (int y = 136; y < 144; ++y)
        for (int x = 448; x < 640; ++x) {
            size_t i = static_cast<size_t>(x - 448) / 8;
            bool ink = i < text.size() &&
                       (font8x8[static_cast<unsigned char>(text[i])][y - 136] & (0x80 >> (x % 8)));
            ASSERT_EQ(getpixel(x, y), ink ? 12 : 0) << x << "," << y;
        }
}

}  // namespace
