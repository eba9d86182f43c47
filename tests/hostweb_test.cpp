// The canvas host's translations, natively: what each key press sends to the program (the
// same codes as the window sends), and which screen pixel a point on the scaled canvas shows.
#include <gtest/gtest.h>

#include "hosts/web/webmap.h"
#include "platform/graphics.h"

namespace {

TEST(webkeys, pressesSendTheWindowsCodes) {
    const struct {
        const char *code, *key;
        int modifiers;
        webkeys want;
    } cases[] = {
        {"KeyC", "c", 0, {1, {'c', 0}, false}},
        {"KeyC", "C", WEB_SHIFT, {1, {'C', 0}, false}},
        {"Space", " ", 0, {1, {' ', 0}, false}},
        {"Digit1", "!", WEB_SHIFT, {1, {'!', 0}, false}},
        {"Enter", "Enter", 0, {1, {13, 0}, false}},
        {"NumpadEnter", "Enter", 0, {1, {13, 0}, false}},
        {"Escape", "Escape", 0, {1, {27, 0}, false}},
        {"Backspace", "Backspace", 0, {1, {8, 0}, false}},
        {"Tab", "Tab", 0, {1, {9, 0}, false}},
        {"Tab", "Tab", WEB_SHIFT, {2, {0, 15}, false}},
        {"ArrowUp", "ArrowUp", 0, {2, {0, 72}, false}},
        {"ArrowLeft", "ArrowLeft", WEB_SHIFT, {2, {0, 75}, false}},
        {"PageDown", "PageDown", 0, {2, {0, 81}, false}},
        {"Delete", "Delete", 0, {2, {0, 83}, false}},
        {"F1", "F1", 0, {2, {0, 59}, false}},
        {"F10", "F10", 0, {2, {0, 68}, false}},
        {"F1", "F1", WEB_SHIFT, {2, {0, 84}, false}},
        {"F10", "F10", WEB_SHIFT, {2, {0, 93}, false}},
        {"Digit1", "!", WEB_ALT | WEB_SHIFT, {2, {0, 120}, false}},
        // Ctrl with the cursor keys: codes of their own, as in the window.
        {"ArrowLeft", "ArrowLeft", WEB_CTRL, {2, {0, 115}, false}},
        {"ArrowRight", "ArrowRight", WEB_CTRL, {2, {0, 116}, false}},
        {"ArrowUp", "ArrowUp", WEB_CTRL, {2, {0, 141}, false}},
        {"ArrowDown", "ArrowDown", WEB_CTRL | WEB_SHIFT, {2, {0, 145}, false}},
        {"Home", "Home", WEB_CTRL, {2, {0, 119}, false}},
        {"End", "End", WEB_CTRL, {2, {0, 117}, false}},
        {"PageUp", "PageUp", WEB_CTRL, {2, {0, 132}, false}},
        {"PageDown", "PageDown", WEB_CTRL, {2, {0, 118}, false}},
        {"Numpad4", "ArrowLeft", WEB_CTRL, {2, {0, 115}, false}},
        {"Insert", "Insert", WEB_CTRL, {2, {0, 82}, false}},
        // The keypad: its functions with Num Lock off, digits as text with it on.
        {"Numpad7", "Home", 0, {2, {0, 71}, false}},
        {"Numpad7", "7", 0, {1, {'7', 0}, false}},
        {"NumpadDecimal", "Delete", 0, {2, {0, 83}, false}},
        {"NumpadDecimal", ".", 0, {1, {'.', 0}, false}},
        // Alt by key position: the key marked A on a French layout sits where Q is.
        {"KeyX", "x", WEB_ALT, {2, {0, 45}, false}},
        {"KeyS", "s", WEB_ALT, {2, {0, 31}, false}},
        {"KeyQ", "a", WEB_ALT, {2, {0, 16}, false}},
        {"Digit0", "0", WEB_ALT, {2, {0, 129}, false}},
        {"Enter", "Enter", WEB_ALT, {0, {0, 0}, true}},
        // Ctrl by the layout's letter, by position where the key has none.
        {"KeyC", "c", WEB_CTRL, {1, {3, 0}, false}},
        {"KeyQ", "a", WEB_CTRL, {1, {1, 0}, false}},
        {"KeyD", "\xd0\xb2", WEB_CTRL, {1, {4, 0}, false}},
        // AltGr as Ctrl+Alt types what the layout composes; Ctrl+Alt with the key's own
        // letter is the Alt command.
        {"KeyQ", "@", WEB_CTRL | WEB_ALT, {1, {'@', 0}, false}},
        {"KeyX", "x", WEB_CTRL | WEB_ALT, {2, {0, 45}, false}},
        // Nothing for the program: modifiers alone, dead keys, characters outside ASCII.
        {"ShiftLeft", "Shift", WEB_SHIFT, {0, {0, 0}, false}},
        {"AltLeft", "Alt", WEB_ALT, {0, {0, 0}, false}},
        {"BracketLeft", "Dead", 0, {0, {0, 0}, false}},
        {"KeyE", "\xc3\xa9", 0, {0, {0, 0}, false}},
        {"F11", "F11", 0, {0, {0, 0}, false}},
    };
    for (const auto &c : cases) {
        webkeys got = translatewebkey(c.code, c.key, c.modifiers);
        SCOPED_TRACE(std::string(c.code) + " " + c.key + " modifiers " +
                     std::to_string(c.modifiers));
        EXPECT_EQ(got.count, c.want.count);
        EXPECT_EQ(got.fullscreen, c.want.fullscreen);
        for (int i = 0; i < c.want.count; ++i) EXPECT_EQ(got.code[i], c.want.code[i]);
    }
}

TEST(webcanvas, everyScreenPixelIsReachedAtAnyScale) {
    // Canvas sizes in page pixels: natural, doubled 4:3, fractional, smaller than the screen.
    const double sizes[][2] = {{640, 350}, {1280, 960}, {1001.5, 751.1}, {320, 240}};
    for (const auto &s : sizes) {
        std::vector<int> hitx(SCREEN_WIDTH), hity(SCREEN_HEIGHT);
        for (double p = 0; p < s[0]; p += 0.25) {
            int x, y;
            canvastoscreen(p, 0, s[0], s[1], x, y);
            ASSERT_GE(x, 0);
            ASSERT_LT(x, SCREEN_WIDTH);
            ++hitx[x];
        }
        for (double p = 0; p < s[1]; p += 0.25) {
            int x, y;
            canvastoscreen(0, p, s[0], s[1], x, y);
            ++hity[y];
        }
        // Above the screen's size every pixel has page pixels of its own, in order.
        if (s[0] >= SCREEN_WIDTH) {
            for (int x = 0; x < SCREEN_WIDTH; ++x) EXPECT_GT(hitx[x], 0) << s[0] << " column " << x;
        }
        if (s[1] >= SCREEN_HEIGHT) {
            for (int y = 0; y < SCREEN_HEIGHT; ++y) EXPECT_GT(hity[y], 0) << s[1] << " row " << y;
        }
        // The middle of screen pixel (x, y) maps back to it.
        for (int x = 0; x < SCREEN_WIDTH; x += 7) {
            int y = x * SCREEN_HEIGHT / SCREEN_WIDTH, gx, gy;
            canvastoscreen((x + 0.5) * s[0] / SCREEN_WIDTH, (y + 0.5) * s[1] / SCREEN_HEIGHT, s[0],
                           s[1], gx, gy);
            EXPECT_EQ(gx, x);
            EXPECT_EQ(gy, y);
        }
    }
}

TEST(webcanvas, pointsOutsideTheCanvasAreClamped) {
    const struct {
        double px, py;
        int x, y;
    } cases[] = {{-5, -5, 0, 0}, {2000, 2000, 639, 349}, {1280, 960, 639, 349}, {-1, 500, 0, 182}};
    for (const auto &c : cases) {
        int x, y;
        canvastoscreen(c.px, c.py, 1280, 960, x, y);
        EXPECT_EQ(x, c.x) << c.px;
        EXPECT_EQ(y, c.y) << c.py;
    }
}

}  // namespace
