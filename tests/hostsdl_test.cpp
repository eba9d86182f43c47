// The window host without a display: the codes key presses send, which screen pixel a window
// pixel shows through scaling and the black bars, the picture's place and shape in the window,
// the starting size and the presenting of changes against a plain full redraw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/startup.h"
#include "hosts/sdl/present.h"
#include "hosts/sdl/sdlmap.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "screen/layout.h"
#include "testutil.h"

namespace {

// One key press and the bytes it must send. An empty codes list means the press itself sends
// nothing, as for a plain letter, which the table marks as text. A two-byte entry is a 0 followed
// by the key's own number, so Up is 0, 72 while Enter is the single byte 13.
struct keycase {
    const char *what;
    SDL_Scancode scancode;
    SDL_Keycode key;
    // The modifier mask exactly as it is passed to translatekey. Lock states such as KMOD_NUM
    // arrive in it too, so keypad 8 gives 0, 72 without that bit and nothing with it.
    uint16_t mod;
    std::vector<int> codes;
};

// The rows fix which modifier wins and whether position or letter decides. Alt goes by scancode,
// so the Q position gives 0, 16 even when it carries A. Ctrl goes by the letter on the key, so the
// same AZERTY key gives 1, and falls back to the position when the key has no Latin letter. With
// Ctrl and Alt together the Alt code is sent, and Shift changes F1 from 59 to 84 only while Ctrl
// is up.
TEST(sdlmap, keyPressesGiveTheEditorsCodes) {
    const keycase cases[] = {
        {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, {13}},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, {13}},
        {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, {27}},
        {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, {8}},
        {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, {9}},
        {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, {0, 15}},
        {"Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, {0, 72}},
        {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, {0, 75}},
        {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE, {0, 77}},
        {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, {0, 80}},
        {"Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE, {0, 71}},
        {"End", SDL_SCANCODE_END, SDLK_END, KMOD_NONE, {0, 79}},
        {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NONE, {0, 73}},
        {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, {0, 81}},
        {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE, {0, 82}},
        {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, {0, 83}},
        {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, {0, 59}},
        {"F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, {0, 68}},
        {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, {0, 84}},
        {"Shift+F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_RSHIFT, {0, 93}},
        {"Ctrl+Shift+F1 is F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LCTRL | KMOD_LSHIFT, {0, 59}},
        {"Shift+Up is Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_LSHIFT, {0, 72}},
        {"F11 has no code", SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, {}},
        // Ctrl with the cursor keys: codes of their own, on the keypad with Num Lock off too.
        {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, {0, 115}},
        {"Ctrl+Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_RCTRL, {0, 116}},
        {"Ctrl+Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_LCTRL, {0, 141}},
        {"Ctrl+Down", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_LCTRL, {0, 145}},
        {"Ctrl+Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LCTRL, {0, 119}},
        {"Ctrl+End", SDL_SCANCODE_END, SDLK_END, KMOD_LCTRL, {0, 117}},
        {"Ctrl+PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_LCTRL, {0, 132}},
        {"Ctrl+PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_LCTRL, {0, 118}},
        {"Ctrl+keypad 4", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_LCTRL, {0, 115}},
        {"Ctrl+Del keeps its code", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_LCTRL, {0, 83}},
        {"keypad 8, Num Lock off", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, {0, 72}},
        {"keypad ., Num Lock off", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE, {0, 83}},
        {"keypad 8, Num Lock on: text", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, {}},
        {"letter: text", SDL_SCANCODE_C, SDLK_c, KMOD_NONE, {}},
        {"Shift+letter: text", SDL_SCANCODE_C, SDLK_c, KMOD_LSHIFT, {}},
        {"Alt+Q", SDL_SCANCODE_Q, SDLK_q, KMOD_LALT, {0, 16}},
        {"Alt+P", SDL_SCANCODE_P, SDLK_p, KMOD_LALT, {0, 25}},
        {"Alt+S", SDL_SCANCODE_S, SDLK_s, KMOD_LALT, {0, 31}},
        {"Alt+L", SDL_SCANCODE_L, SDLK_l, KMOD_LALT, {0, 38}},
        {"Alt+Z", SDL_SCANCODE_Z, SDLK_z, KMOD_LALT, {0, 44}},
        {"Alt+X", SDL_SCANCODE_X, SDLK_x, KMOD_LALT, {0, 45}},
        {"Alt+C", SDL_SCANCODE_C, SDLK_c, KMOD_LALT, {0, 46}},
        {"Alt+M", SDL_SCANCODE_M, SDLK_m, KMOD_LALT, {0, 50}},
        {"right Alt+M", SDL_SCANCODE_M, SDLK_m, KMOD_RALT, {0, 50}},
        {"Shift+Alt+M", SDL_SCANCODE_M, SDLK_m, KMOD_LALT | KMOD_LSHIFT, {0, 50}},
        {"Alt+1", SDL_SCANCODE_1, SDLK_1, KMOD_LALT, {0, 120}},
        {"Alt+9", SDL_SCANCODE_9, SDLK_9, KMOD_LALT, {0, 128}},
        {"Alt+0", SDL_SCANCODE_0, SDLK_0, KMOD_LALT, {0, 129}},
        // On AZERTY the key in the Q position carries A, and the one in the 1 position &.
        {"Alt by position, AZERTY", SDL_SCANCODE_Q, SDLK_a, KMOD_LALT, {0, 16}},
        {"Alt+digit by position, AZERTY", SDL_SCANCODE_1, SDLK_AMPERSAND, KMOD_LALT, {0, 120}},
        {"Alt+punctuation has no code", SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_LALT, {}},
        {"Ctrl+A", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, {1}},
        {"Ctrl+Z", SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, {26}},
        {"Ctrl by letter, AZERTY", SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL, {1}},
        // A Cyrillic layout puts no Latin letter on the key: its position counts.
        {"Ctrl by position, Cyrillic", SDL_SCANCODE_C, 0x0441, KMOD_LCTRL, {3}},
        {"Ctrl+Alt is Alt", SDL_SCANCODE_X, SDLK_x, KMOD_LCTRL | KMOD_LALT, {0, 45}},
        {"Enter with Ctrl", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, {13}},
    };
    for (const keycase &c : cases) {
        keycodes got = translatekey(c.scancode, c.key, c.mod);
        // None of these presses may be taken for the full screen toggle, not even Enter with Ctrl
        // or the other Alt combinations.
        EXPECT_FALSE(got.fullscreen) << c.what;
        // Building a vector from the first count entries checks the number of codes and their
        // values in one comparison. A count of 0 gives an empty vector, which matches the rows
        // without codes.
        EXPECT_EQ(std::vector<int>(got.code, got.code + got.count), c.codes) << c.what;
    }
}

// The toggle must come with a count of 0, or the Enter would also reach the editor as a 13. Either
// Alt key and either Enter key must do it.
TEST(sdlmap, altEnterTogglesFullScreenAndGivesNoKey) {
    for (SDL_Scancode sc : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) {
        for (uint16_t mod : {KMOD_LALT, KMOD_RALT}) {
            // The key stays SDLK_RETURN for the keypad scancode as well, so that pass gives
            // translatekey a scancode and a key that differ.
            keycodes got = translatekey(sc, SDLK_RETURN, mod);
            EXPECT_TRUE(got.fullscreen) << sc << " " << mod;
            EXPECT_EQ(got.count, 0) << sc << " " << mod;
        }
    }
}

// An Alt press already sends its code through translatekey, so text that only repeats the key's
// letter would enter the key twice. Text that differs from the key's letter is a character typed
// through AltGr and must be kept. The comparison ignores case for Latin letters and works on the
// decoded UTF-8 character: the bytes D1 84 decode to 0x0444, which equals the key, while C2 B5
// decodes to 0xB5, which is not m.
TEST(sdlmap, textOfAnAltKeyIsAnEchoToDrop) {
    const struct {
        const char *text;
        SDL_Keycode key;
        bool echo;
        const char *what;
    } cases[] = {
        {"m", SDLK_m, true, "the key's own letter"},
        {"M", SDLK_m, true, "with Shift"},
        {"@", SDLK_q, false, "AltGr+Q on a German layout"},
        {"\xC2\xB5", SDLK_m, false, "AltGr+M: the micro sign"},
        {"\xD1\x84", 0x0444, true, "a Cyrillic key's own letter"},
        {"mm", SDLK_m, false, "two characters"},
        {"n", SDLK_m, false, "another letter"},
    };
    for (const auto &c : cases) EXPECT_EQ(altecho(c.text, c.key), c.echo) << c.what;
}

// SDL numbers the buttons left 1, middle 2, right 3, so shifting a bit by the button number would
// swap right and middle. The right button must give 2 and the middle one 4. A button without a bit
// gives 0, which adds nothing to a mask.
TEST(sdlmap, buttonsMapToTheDriversBits) {
    EXPECT_EQ(buttonbit(SDL_BUTTON_LEFT), 1);
    EXPECT_EQ(buttonbit(SDL_BUTTON_RIGHT), 2);
    EXPECT_EQ(buttonbit(SDL_BUTTON_MIDDLE), 4);
    EXPECT_EQ(buttonbit(SDL_BUTTON_X1), 0);
}

// A scale s needs 640s by 480s window pixels in 4:3 and 640s by 350s with square pixels, and the
// largest s that fits both ways wins. For 3840 x 2112 in 4:3, scale 4 needs 2560 x 1920 and scale
// 5 would need 2400 rows, so the answer is 4. With square pixels scale 6 needs 3840 x 2100 and
// still fits.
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

// Writes a viewport as text, for example "160,0 1280x960", so one comparison covers all four
// numbers and a failure prints both pictures in full.
std::string show(const viewport &v) {
    return std::to_string(v.x) + "," + std::to_string(v.y) + " " + std::to_string(v.w) + "x" +
           std::to_string(v.h);
}

// The picture takes the largest size of its shape that fits, and the space left over is split
// evenly between the two sides. In a 1000 x 1000 window the 4:3 height is 1000 * 3 / 4 = 750,
// leaving 250 rows, so the picture starts at row 125. For a width of 641 the height is 480.75,
// which must round to 481 and not leave an empty row.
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
                // The span is half open, from the start of x up to the start of x + 1. In the 320
                // pixel wide view half of the 640 columns have an empty span, which can hold no
                // px, so windowtoscreen must never return one of those. For x = 639 this asks
                // columnstart for column 640, which has to be the picture's right edge.
                ASSERT_TRUE(columnstart(v, x) <= px && px < columnstart(v, x + 1))
                    << show(v) << " px " << px << " -> " << x;
                ASSERT_TRUE(rowstart(v, y) <= py && py < rowstart(v, y + 1))
                    << show(v) << " py " << py << " -> " << y;
            }
        }
    }
}

// A pointer over the bars or outside the window still has to give a valid screen pixel. The pixel
// at v.x + v.w is the first one past the picture and must give column 639, not 640. The last two
// rows of the table leave the picture at opposite ends in x and y, so each direction has to be
// clamped on its own.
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

// The first span starts at the picture's edge and the start past the last one is the opposite
// edge, so the spans fill the picture exactly.
TEST(present, spansSpreadEvenly) {
    for (const viewport &v : views) {
        EXPECT_EQ(columnstart(v, 0), v.x);
        EXPECT_EQ(columnstart(v, 640), v.x + v.w);
        EXPECT_EQ(rowstart(v, 0), v.y);
        EXPECT_EQ(rowstart(v, 350), v.y + v.h);
        // The whole part of the scale is the smallest span allowed, and the remainder may add at
        // most one pixel to a span. A width of 1000 gives 1000 / 640 = 1, so columns are 1 or 2
        // pixels wide; a width of 320 gives 0, so columns are 0 or 1 pixels wide.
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
                // In a picture smaller than the screen some columns or rows get no window pixel at
                // all. No pointer position can report those, so the round trip is only demanded
                // where both spans hold at least one pixel.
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

// With 0 asked, the window takes the largest whole scale from 2 up, and below 2 the largest
// fractional size. So 1920 x 1032 gives 1280 x 960 although 1376 x 1032 would fit, while 1366 x
// 720 gives 960 x 720, a scale of 1.5. An asked scale that does not fit falls back to the size
// chosen without one and sets clamped. That flag stays false when nothing was asked, even if scale
// 1 is larger than the desktop.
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
    // These sizes cover whole and fractional scales in both shapes, with and without bars. For
    // example 2000 x 900 holds a 1200 x 900 picture with 400 columns of bar on each side.
    const struct {
        int w, h;
        bool square;
    } windows[] = {
        {1280, 960, false}, {960, 720, false},   {640, 480, false}, {653, 487, false},
        {640, 350, true},   {1000, 1000, false}, {1400, 700, true}, {2000, 900, false},
    };
    // Static because SCREEN_HEIGHT x SCREEN_WIDTH bytes are a lot for the stack. The contents are
    // drawn afresh for each window below.
    static uint8_t screen[SCREEN_HEIGHT][SCREEN_WIDTH];
    uint32_t colours[16];
    // The top byte holds the index, so all 16 colours differ and a wrong colour cannot pass for
    // the right one: index 3 becomes 0x03123456. None of them equals the 0xDEADBEEF that marks
    // unpainted pixels.
    for (int i = 0; i < 16; ++i) colours[i] = 0x01000000u * static_cast<uint32_t>(i) + 0x123456;
    // The fixed seed makes every run use the same changes, so a failing step can be reproduced.
    // Adding or removing a call to random shifts all the later ones.
    std::mt19937 random(20261222);
    for (const auto &win : windows) {
        const std::string what =
            std::to_string(win.w) + "x" + std::to_string(win.h) + (win.square ? " square" : " 4:3");
        for (auto &row : screen)
            for (uint8_t &c : row) c = static_cast<uint8_t>(random() % 16);
        std::vector<uint32_t> picture(static_cast<size_t>(win.w) * win.h, 0xDEADBEEF);
        // What the user would see, kept apart from the picture the presenter draws into. It starts
        // with the marker value, so any pixel that the first present fails to report, bars
        // included, shows up as a mismatch.
        std::vector<uint32_t> shownwindow(picture.size(), 0xDEADBEEF), expected(picture.size());
        // The second argument is the length of a picture row in bytes, four for each pixel. The
        // setup must also drop whatever the presenter remembers of the previous window, since the
        // new picture starts unpainted.
        presentsetup(picture.data(), win.w * 4, win.w, win.h, win.square, colours);
        const viewport v = presentview();
        // The screen pixel each window column and row shows; -1 in the bars.
        std::vector<int> colof(win.w, -1), rowof(win.h, -1);
        // A pixel's column depends only on px and its row only on py, so one pass along the top
        // edge and one down the left edge are enough for the whole picture.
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
        // The pointer lives across the steps, so a step that does not change it presents the same
        // one again.
        pointerstate pointer = {false, 0, 0};
        std::vector<windowrect> rects;
        for (int step = 0; step < 40; ++step) {
            // An empty range, with top below bottom, which touch widens to take in each change.
            // Both ends are inclusive: one change in rows 10 to 14 gives min(350, 10) = 10 and
            // max(-1, 14) = 14.
            int top = SCREEN_HEIGHT, bottom = -1;
            auto touch = [&](int y0, int y1) {
                top = std::min(top, y0);
                bottom = std::max(bottom, y1);
            };
            // The first step changes no pixel, so the present after setup has to paint the whole
            // window even when it is given an empty range.
            int changes = step == 0 ? 0 : static_cast<int>(random() % 4);
            for (int i = 0; i < changes; ++i) {
                int x = static_cast<int>(random() % SCREEN_WIDTH);
                int y = static_cast<int>(random() % SCREEN_HEIGHT);
                // The remainder is taken by the room left to the right of x, which keeps the
                // rectangle on the screen. At the last column the divisor is 1, the remainder 0
                // and the width 1, so the divisor never reaches 0.
                int w = 1 + static_cast<int>(random() % (SCREEN_WIDTH - x));
                int h = 1 + static_cast<int>(random() % (SCREEN_HEIGHT - y));
                // A 3 matches no case and keeps the rectangle at its full random size, so large
                // changes are tried beside the small ones.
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
                // About one pixel in three keeps its old colour, so the changed area has holes and
                // ragged edges.
                for (int yy = y; yy < y + h; ++yy)
                    for (int xx = x; xx < x + w; ++xx)
                        screen[yy][xx] = random() % 3 ? colour : screen[yy][xx];
                // The full height of the rectangle is reported even if its outer rows happened to
                // keep their colours, so the range may be wider than the real change but never
                // narrower.
                touch(y, y + h - 1);
            }
            if (random() % 5 == 0) touch(0, SCREEN_HEIGHT - 1);  // a range wider than the changes
            if (random() % 2) {
                // One time in six the pointer is hidden. Its x runs from -10 to 649 and its y from
                // -10 to 359, so the arrow is also tried cut off by the edges of the screen. The
                // move is not added to the touched range: presentframe must itself repaint the
                // place the arrow left.
                pointer = {random() % 6 != 0, static_cast<int>(random() % 660) - 10,
                           static_cast<int>(random() % 370) - 10};
            }
            rects.clear();
            presentframe(screen, top, bottom, pointer, rects);
            // Right after a present, an empty range and the same pointer must leave nothing to do.
            // This fails if presentframe does not remember the pointer it has just drawn.
            EXPECT_FALSE(presentwanted(SCREEN_HEIGHT, -1, pointer)) << what << " step " << step;
            for (const windowrect &r : rects) {
                // Checked before the copy, because a rectangle reaching outside the window would
                // make the loop below read and write past the vectors.
                ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= win.w &&
                            r.y + r.h <= win.h)
                    << what << " step " << step;
                // Only the reported rectangles are copied. A pixel that was repainted in the
                // picture but lies outside them stays old in shownwindow, and the comparison below
                // finds it.
                for (int py = r.y; py < r.y + r.h; ++py)
                    std::copy_n(&picture[static_cast<size_t>(py) * win.w + r.x], r.w,
                                &shownwindow[static_cast<size_t>(py) * win.w + r.x]);
            }
            for (int py = 0; py < win.h; ++py) {
                for (int px = 0; px < win.w; ++px) {
                    // The default of 0 is what the bars must show: colour 0, not the marker value.
                    int x = colof[px], y = rowof[py], c = 0;
                    if (x >= 0 && y >= 0) {
                        c = screen[y][x];
                        // The pixel's place within the arrow, counted from its top left corner at
                        // the pointer position. With the pointer at x = -3, screen column 0 shows
                        // arrow column 3 and the first three are cut off.
                        int dx = x - pointer.x, dy = y - pointer.y;
                        // A space in ARROW lets the screen show through, '#' is drawn in colour 0
                        // and anything else in colour 15. The arrow is laid over screen pixels
                        // before scaling, so it grows with the picture.
                        if (pointer.shown && dx >= 0 && dx < ARROW_W && dy >= 0 && dy < ARROW_H &&
                            ARROW[dy][dx] != ' ')
                            c = ARROW[dy][dx] == '#' ? 0 : 15;
                    }
                    expected[static_cast<size_t>(py) * win.w + px] = colours[c];
                }
            }
            // Stops at the first wrong pixel, since later steps build on the same window and would
            // only repeat the failure. The index is turned back into a place with i % win.w for
            // the column and i / win.w for the row, and -1 in the message means a bar.
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(shownwindow[i], expected[i])
                    << what << " step " << step << ": window pixel " << i % win.w << ","
                    << i / win.w << " (screen " << colof[i % win.w] << "," << rowof[i / win.w]
                    << ")";
        }
    }
}

}  // namespace
