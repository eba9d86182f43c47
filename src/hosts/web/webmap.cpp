#include "hosts/web/webmap.h"

#include <cmath>
#include <cstring>

#include "platform/graphics.h"
#include "platform/keyboard.h"

namespace {

webkeys codesof(int key) {
    webkeys k = {0, {0, 0}, false};
    k.count = keybytes(key, k.code);
    return k;
}

}  // namespace

webkeys translatewebkey(const char *code, const char *key, int modifiers) {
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
    const bool alt = modifiers & WEB_ALT, ctrl = modifiers & WEB_CTRL,
               shift = modifiers & WEB_SHIFT;
    const size_t keylength = std::strlen(key);
    const bool printable = keylength == 1 && key[0] >= ' ' && key[0] < 127;
    const bool enter = !std::strcmp(code, "Enter") || !std::strcmp(code, "NumpadEnter");
    if (alt && enter) return {0, {0, 0}, true};
    if (shift && !std::strcmp(code, "Tab")) return codesof(KEY_SHIFT_TAB);
    for (const auto &k : fixed) {
        if (std::strcmp(k.code, code) || (k.keypad && printable)) continue;
        return codesof(ctrl ? withctrl(k.key) : shift ? withshift(k.key) : k.key);
    }
    // Alt goes by key position, so Alt+X is the same key on every layout.
    char position = 0;
    if (!std::strncmp(code, "Key", 3) && code[3] >= 'A' && code[3] <= 'Z' && !code[4])
        position = static_cast<char>(code[3] - 'A' + 'a');
    else if (!std::strncmp(code, "Digit", 5) && code[5] >= '0' && code[5] <= '9' && !code[6])
        position = code[5];
    // AltGr reaches the page as Ctrl+Alt on some systems; a character other than the key's
    // own is what the layout composes with it, and is typed.
    char lower =
        printable && key[0] >= 'A' && key[0] <= 'Z' ? static_cast<char>(key[0] + 32) : key[0];
    if (alt && ctrl && printable && lower != position) return {1, {key[0], 0}, false};
    if (alt && position) return codesof(altkey(position));
    // Ctrl goes by the letter the layout puts on the key, by position where it has none.
    if (ctrl && !alt) {
        if (lower >= 'a' && lower <= 'z' && keylength == 1) return codesof(ctrlkey(lower));
        if (position >= 'a' && position <= 'z') return codesof(ctrlkey(position));
        return {0, {0, 0}, false};
    }
    if (printable && !alt) return {1, {key[0], 0}, false};
    return {0, {0, 0}, false};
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
