/*
 * Turns SDL scan codes, key codes and button numbers into the bytes and bits the program reads,
 * each answer depending on the arguments alone. On a press the window host calls translatekey
 * first. If only the right Alt is held and text came along, altecho then decides between the two:
 * an echo lets the translated codes through, anything else is queued as text instead. buttonbit
 * serves the mouse side, where its result is set in or cleared from the button mask.
 */
#include "hosts/sdl/sdlmap.h"

#include "platform/graphics.h"
#include "platform/keyboard.h"

namespace {

keycodes codesof(int key) {
    keycodes c = {0, {0, 0}, false};
    c.count = keybytes(key, c.code);
    return c;
}

}  // namespace

// The order of the tests decides which meaning wins: full screen, Shift+Tab, the table, Alt by
// position, then Ctrl.
keycodes translatekey(SDL_Scancode scancode, SDL_Keycode key, uint16_t mod) {
    // Keys that send a control character or an extended code whatever the modifiers. The
    // keypad's digits count only with Num Lock off; with it on they type digits as text.
    static const struct {
        SDL_Scancode scancode;
        int key;
        bool keypad;
    } fixed[] = {
        {SDL_SCANCODE_RETURN, KEY_ENTER, false},
        {SDL_SCANCODE_RETURN2, KEY_ENTER, false},
        {SDL_SCANCODE_KP_ENTER, KEY_ENTER, false},
        {SDL_SCANCODE_ESCAPE, KEY_ESC, false},
        {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE, false},
        {SDL_SCANCODE_TAB, KEY_TAB, false},
        {SDL_SCANCODE_UP, KEY_UP, false},
        {SDL_SCANCODE_DOWN, KEY_DOWN, false},
        {SDL_SCANCODE_LEFT, KEY_LEFT, false},
        {SDL_SCANCODE_RIGHT, KEY_RIGHT, false},
        {SDL_SCANCODE_HOME, KEY_HOME, false},
        {SDL_SCANCODE_END, KEY_END, false},
        {SDL_SCANCODE_PAGEUP, KEY_PGUP, false},
        {SDL_SCANCODE_PAGEDOWN, KEY_PGDN, false},
        {SDL_SCANCODE_INSERT, KEY_INS, false},
        {SDL_SCANCODE_DELETE, KEY_DEL, false},
        {SDL_SCANCODE_F1, KEY_F1, false},
        {SDL_SCANCODE_F2, KEY_F1 + 1, false},
        {SDL_SCANCODE_F3, KEY_F1 + 2, false},
        {SDL_SCANCODE_F4, KEY_F1 + 3, false},
        {SDL_SCANCODE_F5, KEY_F1 + 4, false},
        {SDL_SCANCODE_F6, KEY_F1 + 5, false},
        {SDL_SCANCODE_F7, KEY_F1 + 6, false},
        {SDL_SCANCODE_F8, KEY_F1 + 7, false},
        {SDL_SCANCODE_F9, KEY_F1 + 8, false},
        {SDL_SCANCODE_F10, KEY_F1 + 9, false},
        {SDL_SCANCODE_KP_7, KEY_HOME, true},
        {SDL_SCANCODE_KP_8, KEY_UP, true},
        {SDL_SCANCODE_KP_9, KEY_PGUP, true},
        {SDL_SCANCODE_KP_4, KEY_LEFT, true},
        {SDL_SCANCODE_KP_6, KEY_RIGHT, true},
        {SDL_SCANCODE_KP_1, KEY_END, true},
        {SDL_SCANCODE_KP_2, KEY_DOWN, true},
        {SDL_SCANCODE_KP_3, KEY_PGDN, true},
        {SDL_SCANCODE_KP_0, KEY_INS, true},
        {SDL_SCANCODE_KP_PERIOD, KEY_DEL, true},
    };
    const bool alt = mod & KMOD_ALT, ctrl = mod & KMOD_CTRL, shift = mod & KMOD_SHIFT;
    const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    // Must come before the table, which would otherwise answer with plain Enter.
    if (alt && enter) return {0, {0, 0}, true};
    if (shift && scancode == SDL_SCANCODE_TAB) return codesof(KEY_SHIFT_TAB);
    for (const auto &k : fixed) {
        // A keypad key skipped under Num Lock matches nothing further down either, so it ends with
        // count 0 and its digit arrives as text.
        if (k.scancode != scancode || (k.keypad && (mod & KMOD_NUM))) continue;
        // Ctrl wins when Shift is held too; Alt changes nothing here.
        return codesof(ctrl ? withctrl(k.key) : shift ? withshift(k.key) : k.key);
    }
    // Alt goes by key position, so Alt+X is the same key on every layout.
    char position = 0;
    // SDL numbers the digit keys 1 to 9 and then 0, so 0 needs a case of its own.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        position = static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
    else if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        position = static_cast<char>('1' + (scancode - SDL_SCANCODE_1));
    else if (scancode == SDL_SCANCODE_0)
        position = '0';
    if (alt && position) return codesof(altkey(position));
    // Ctrl goes by the letter the layout puts on the key, by position where it has none.
    if (ctrl && !alt) {
        // On a French layout the key at position Q carries a, so it gives Ctrl+A; a Cyrillic
        // layout has no Latin letter there, so the position gives Ctrl+Q.
        if (key >= SDLK_a && key <= SDLK_z) return codesof(ctrlkey(static_cast<char>(key)));
        if (position >= 'a' && position <= 'z') return codesof(ctrlkey(position));
    }
    return {0, {0, 0}, false};
}

bool altecho(const char *text, SDL_Keycode key) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    // One UTF-8 character, decoded; anything longer is a composed text.
    long c;
    int more;
    if (p[0] < 0x80)
        c = p[0], more = 0;
    else if ((p[0] & 0xE0) == 0xC0)
        c = p[0] & 0x1F, more = 1;
    else if ((p[0] & 0xF0) == 0xE0)
        c = p[0] & 0x0F, more = 2;
    else
        c = p[0] & 0x07, more = 3;
    // For é the bytes C3 A9 give 3, then 3 * 64 + 0x29 = 0xE9. Text that breaks off early fails at
    // its terminating zero, so nothing beyond it is read.
    for (int i = 1; i <= more; ++i) {
        if ((p[i] & 0xC0) != 0x80) return false;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Empty text stops at the first test, before the byte after its terminator is looked at.
    if (c == 0 || p[more + 1] != 0) return false;
    // SDL names letter keys by their lower case, so with Shift the text Q (81) becomes 113 and
    // still matches its key.
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    return c == key;
}

int buttonbit(uint8_t sdlbutton) {
    if (sdlbutton == SDL_BUTTON_LEFT) return 1;
    if (sdlbutton == SDL_BUTTON_RIGHT) return 2;
    // With 0 the host's mask stays as it was, whether the button goes down or up.
    return sdlbutton == SDL_BUTTON_MIDDLE ? 4 : 0;
}
