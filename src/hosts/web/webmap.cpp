#include "hosts/web/webmap.h"

#include <cmath>
#include <cstring>

#include "platform/graphics.h"
#include "platform/keyboard.h"

webkeys translatewebkey(const char *code, const char *key, int modifiers) {
    // Keys that send a control character or an extended code whatever the modifiers, as in
    // the window. The keypad's keys count only while Num Lock is off, when the layout names
    // them by their function rather than by a digit.
    static const struct {
        const char *code;
        int value;
        bool extended, keypad;
    } fixed[] = {
        {"Enter", 13, false, false},       {"NumpadEnter", 13, false, false},
        {"Escape", 27, false, false},      {"Backspace", 8, false, false},
        {"Tab", 9, false, false},          {"ArrowUp", 72, true, false},
        {"ArrowDown", 80, true, false},    {"ArrowLeft", 75, true, false},
        {"ArrowRight", 77, true, false},   {"Home", 71, true, false},
        {"End", 79, true, false},          {"PageUp", 73, true, false},
        {"PageDown", 81, true, false},     {"Insert", 82, true, false},
        {"Delete", 83, true, false},       {"F1", 59, true, false},
        {"F2", 60, true, false},           {"F3", 61, true, false},
        {"F4", 62, true, false},           {"F5", 63, true, false},
        {"F6", 64, true, false},           {"F7", 65, true, false},
        {"F8", 66, true, false},           {"F9", 67, true, false},
        {"F10", 68, true, false},          {"Numpad7", 71, true, true},
        {"Numpad8", 72, true, true},       {"Numpad9", 73, true, true},
        {"Numpad4", 75, true, true},       {"Numpad6", 77, true, true},
        {"Numpad1", 79, true, true},       {"Numpad2", 80, true, true},
        {"Numpad3", 81, true, true},       {"Numpad0", 82, true, true},
        {"NumpadDecimal", 83, true, true},
    };
    const bool alt = modifiers & WEB_ALT, ctrl = modifiers & WEB_CTRL,
               shift = modifiers & WEB_SHIFT;
    const size_t keylength = std::strlen(key);
    const bool printable = keylength == 1 && key[0] >= ' ' && key[0] < 127;
    const bool enter = !std::strcmp(code, "Enter") || !std::strcmp(code, "NumpadEnter");
    if (alt && enter) return {0, {0, 0}, true};
    if (shift && !std::strcmp(code, "Tab")) return {2, {0, 15}, false};
    // Ctrl with the arrows and the page keys sends their own extended codes.
    static const struct {
        const char *code;
        int value;
    } withctrl[] = {{"ArrowLeft", 115}, {"ArrowRight", 116}, {"ArrowUp", 141}, {"ArrowDown", 145},
                    {"Home", 119},      {"End", 117},        {"PageUp", 132},  {"PageDown", 118}};
    if (ctrl && !alt)
        for (const auto &k : withctrl)
            if (!std::strcmp(k.code, code)) return {2, {0, k.value}, false};
    for (const auto &k : fixed) {
        if (std::strcmp(k.code, code) || (k.keypad && printable)) continue;
        if (k.extended) return {2, {0, k.value}, false};
        return {1, {k.value, 0}, false};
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
    if (alt && position) return {2, {0, altscancode(position)}, false};
    // Ctrl goes by the letter the layout puts on the key, by position where it has none.
    if (ctrl && !alt) {
        if (lower >= 'a' && lower <= 'z' && keylength == 1) return {1, {lower - 'a' + 1, 0}, false};
        if (position >= 'a' && position <= 'z') return {1, {position - 'a' + 1, 0}, false};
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
