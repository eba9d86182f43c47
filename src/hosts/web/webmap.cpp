#include "hosts/web/webmap.h"

#include <cmath>
#include <cstring>

#include "platform/graphics.h"
#include "platform/keyboard.h"

hostkeys translatewebkey(const char *code, const char *key, int modifiers) {
    // Keys that send a control character or an extended code whatever the modifiers, as in
    // the window. The keypad's keys count only while Num Lock is off, when the layout names
    // them by their function rather than by a digit.
    static const struct {
        const char *code;
        int key;
        bool keypad;
    } fixed[] = {
        {"Enter", KEY_ENTER, false},      {"NumpadEnter", KEY_ENTER, false},
        {"Escape", KEY_ESC, false},       {"Backspace", KEY_BACKSPACE, false},
        {"Tab", KEY_TAB, false},          {"ArrowUp", KEY_UP, false},
        {"ArrowDown", KEY_DOWN, false},   {"ArrowLeft", KEY_LEFT, false},
        {"ArrowRight", KEY_RIGHT, false}, {"Home", KEY_HOME, false},
        {"End", KEY_END, false},          {"PageUp", KEY_PGUP, false},
        {"PageDown", KEY_PGDN, false},    {"Insert", KEY_INS, false},
        {"Delete", KEY_DEL, false},       {"F1", KEY_F1, false},
        {"F2", KEY_F1 + 1, false},        {"F3", KEY_F1 + 2, false},
        {"F4", KEY_F1 + 3, false},        {"F5", KEY_F1 + 4, false},
        {"F6", KEY_F1 + 5, false},        {"F7", KEY_F1 + 6, false},
        {"F8", KEY_F1 + 7, false},        {"F9", KEY_F1 + 8, false},
        {"F10", KEY_F1 + 9, false},       {"Numpad7", KEY_HOME, true},
        {"Numpad8", KEY_UP, true},        {"Numpad9", KEY_PGUP, true},
        {"Numpad4", KEY_LEFT, true},      {"Numpad6", KEY_RIGHT, true},
        {"Numpad1", KEY_END, true},       {"Numpad2", KEY_DOWN, true},
        {"Numpad3", KEY_PGDN, true},      {"Numpad0", KEY_INS, true},
        {"NumpadDecimal", KEY_DEL, true},
    };
    const bool alt = modifiers & WEB_ALT, ctrl = modifiers & WEB_CTRL;
    const size_t keylength = std::strlen(key);
    const bool printable = keylength == 1 && key[0] >= ' ' && key[0] < 127;
    keypress press = {0, 0, 0, (modifiers & WEB_SHIFT) != 0, ctrl, alt};
    for (const auto &k : fixed)
        if (!std::strcmp(k.code, code) && !(k.keypad && printable)) {
            press.fixed = k.key;
            break;
        }
    if (!std::strncmp(code, "Key", 3) && code[3] >= 'A' && code[3] <= 'Z' && !code[4])
        press.position = static_cast<char>(code[3] - 'A' + 'a');
    else if (!std::strncmp(code, "Digit", 5) && code[5] >= '0' && code[5] <= '9' && !code[6])
        press.position = code[5];
    char lower =
        printable && key[0] >= 'A' && key[0] <= 'Z' ? static_cast<char>(key[0] + 32) : key[0];
    if (keylength == 1 && lower >= 'a' && lower <= 'z') press.letter = lower;
    // AltGr reaches the page as Ctrl+Alt on some systems; a character other than the key's
    // own is what the layout composes with it, and is typed.
    if (!press.fixed && alt && ctrl && printable && lower != press.position)
        return {1, {key[0], 0}, false};
    hostkeys k = keysfor(press);
    // The page has no text events apart from the keys: a character typed is the key itself.
    if (!k.count && !k.fullscreen && printable && !alt && !ctrl) return {1, {key[0], 0}, false};
    return k;
}

void canvastoscreen(double px, double py, double w, double h, int &x, int &y) {
    auto index = [](double d, double length, int count) {
        if (!(length > 0) || d < 0) return 0;
        int i = static_cast<int>(std::floor(d * count / length));
        return i < count ? i : count - 1;
    };
    x = index(px, w, SCREEN_WIDTH);
    y = index(py, h, SCREEN_HEIGHT);
}
