// The window host without a display: the codes key presses send and the buttons SDL's buttons
// are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "hosts/sdl/sdlmap.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "screen/layout.h"
#include "testutil.h"

namespace {

struct keycase {
    const char *what;
    SDL_Scancode scancode;
    SDL_Keycode key;
    uint16_t mod;
    std::vector<int> codes;
};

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
        hostkeys got = translatekey(c.scancode, c.key, c.mod);
        EXPECT_FALSE(got.fullscreen) << c.what;
        EXPECT_EQ(std::vector<int>(got.code, got.code + got.count), c.codes) << c.what;
    }
}

TEST(sdlmap, altEnterTogglesFullScreenAndGivesNoKey) {
    for (SDL_Scancode sc : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) {
        for (uint16_t mod : {KMOD_LALT, KMOD_RALT}) {
            hostkeys got = translatekey(sc, SDLK_RETURN, mod);
            EXPECT_TRUE(got.fullscreen) << sc << " " << mod;
            EXPECT_EQ(got.count, 0) << sc << " " << mod;
        }
    }
}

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

TEST(sdlmap, buttonsMapToTheDriversBits) {
    EXPECT_EQ(buttonbit(SDL_BUTTON_LEFT), 1);
    EXPECT_EQ(buttonbit(SDL_BUTTON_RIGHT), 2);
    EXPECT_EQ(buttonbit(SDL_BUTTON_MIDDLE), 4);
    EXPECT_EQ(buttonbit(SDL_BUTTON_X1), 0);
}

}  // namespace
