#include "hosts/sdl/sdlmap.h"

#include "platform/graphics.h"
#include "platform/keyboard.h"

keycodes translatekey(SDL_Scancode scancode, SDL_Keycode key, uint16_t mod) {
    // Keys that send a control character or an extended code whatever the modifiers. The
    // keypad's digits count only with Num Lock off; with it on they type digits as text.
    static const struct {
        SDL_Scancode scancode;
        int code;
        bool extended, keypad;
    } fixed[] = {
        {SDL_SCANCODE_RETURN, 13, false, false},   {SDL_SCANCODE_RETURN2, 13, false, false},
        {SDL_SCANCODE_KP_ENTER, 13, false, false}, {SDL_SCANCODE_ESCAPE, 27, false, false},
        {SDL_SCANCODE_BACKSPACE, 8, false, false}, {SDL_SCANCODE_TAB, 9, false, false},
        {SDL_SCANCODE_UP, 72, true, false},        {SDL_SCANCODE_DOWN, 80, true, false},
        {SDL_SCANCODE_LEFT, 75, true, false},      {SDL_SCANCODE_RIGHT, 77, true, false},
        {SDL_SCANCODE_HOME, 71, true, false},      {SDL_SCANCODE_END, 79, true, false},
        {SDL_SCANCODE_PAGEUP, 73, true, false},    {SDL_SCANCODE_PAGEDOWN, 81, true, false},
        {SDL_SCANCODE_INSERT, 82, true, false},    {SDL_SCANCODE_DELETE, 83, true, false},
        {SDL_SCANCODE_F1, 59, true, false},        {SDL_SCANCODE_F2, 60, true, false},
        {SDL_SCANCODE_F3, 61, true, false},        {SDL_SCANCODE_F4, 62, true, false},
        {SDL_SCANCODE_F5, 63, true, false},        {SDL_SCANCODE_F6, 64, true, false},
        {SDL_SCANCODE_F7, 65, true, false},        {SDL_SCANCODE_F8, 66, true, false},
        {SDL_SCANCODE_F9, 67, true, false},        {SDL_SCANCODE_F10, 68, true, false},
        {SDL_SCANCODE_KP_7, 71, true, true},       {SDL_SCANCODE_KP_8, 72, true, true},
        {SDL_SCANCODE_KP_9, 73, true, true},       {SDL_SCANCODE_KP_4, 75, true, true},
        {SDL_SCANCODE_KP_6, 77, true, true},       {SDL_SCANCODE_KP_1, 79, true, true},
        {SDL_SCANCODE_KP_2, 80, true, true},       {SDL_SCANCODE_KP_3, 81, true, true},
        {SDL_SCANCODE_KP_0, 82, true, true},       {SDL_SCANCODE_KP_PERIOD, 83, true, true},
    };
    const bool alt = mod & KMOD_ALT, ctrl = mod & KMOD_CTRL, shift = mod & KMOD_SHIFT;
    const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    if (alt && enter) return {0, {0, 0}, true};
    if (shift && scancode == SDL_SCANCODE_TAB) return {2, {0, 15}, false};
    // Ctrl with the arrows and the page keys sends their own extended codes.
    static const struct {
        SDL_Scancode scancode;
        int code;
    } withctrl[] = {{SDL_SCANCODE_LEFT, 115},   {SDL_SCANCODE_RIGHT, 116},
                    {SDL_SCANCODE_UP, 141},     {SDL_SCANCODE_DOWN, 145},
                    {SDL_SCANCODE_HOME, 119},   {SDL_SCANCODE_END, 117},
                    {SDL_SCANCODE_PAGEUP, 132}, {SDL_SCANCODE_PAGEDOWN, 118}};
    if (ctrl && !alt)
        for (const auto &k : withctrl)
            if (k.scancode == scancode) return {2, {0, k.code}, false};
    for (const auto &k : fixed) {
        if (k.scancode != scancode || (k.keypad && (mod & KMOD_NUM))) continue;
        if (k.extended) return {2, {0, k.code}, false};
        return {1, {k.code, 0}, false};
    }
    // Alt goes by key position, so Alt+X is the same key on every layout.
    char position = 0;
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        position = static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
    else if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        position = static_cast<char>('1' + (scancode - SDL_SCANCODE_1));
    else if (scancode == SDL_SCANCODE_0)
        position = '0';
    if (alt && position) return {2, {0, altscancode(position)}, false};
    // Ctrl goes by the letter the layout puts on the key, by position where it has none.
    if (ctrl && !alt) {
        if (key >= SDLK_a && key <= SDLK_z) return {1, {key - SDLK_a + 1, 0}, false};
        if (position >= 'a' && position <= 'z') return {1, {position - 'a' + 1, 0}, false};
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
    for (int i = 1; i <= more; ++i) {
        if ((p[i] & 0xC0) != 0x80) return false;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c == 0 || p[more + 1] != 0) return false;
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    return c == key;
}

int buttonbit(uint8_t sdlbutton) {
    if (sdlbutton == SDL_BUTTON_LEFT) return 1;
    if (sdlbutton == SDL_BUTTON_RIGHT) return 2;
    return sdlbutton == SDL_BUTTON_MIDDLE ? 4 : 0;
}
