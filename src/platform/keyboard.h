// The console keyboard: a queue of key codes, read without echo. An extended key is queued as 0
// followed by its PC scan code.
#pragma once

#include <cstddef>
#include <string_view>

int kbhit();
int getch();

// Host side: one code into the queue; whether a code waits in it (unlike kbhit, this is not
// a read of the program's).
void keyevent(int code);
bool keywaiting();
void keyflush();

// PC scan codes of the keys an extended code names (Alt with a letter or digit, by key
// position); 0 when the character has none.
constexpr int altscancode(char c) {
    constexpr char toprow[] = "qwertyuiop", homerow[] = "asdfghjkl", bottomrow[] = "zxcvbnm";
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (int i = 0; toprow[i]; ++i)
        if (toprow[i] == c) return 16 + i;
    for (int i = 0; homerow[i]; ++i)
        if (homerow[i] == c) return 30 + i;
    for (int i = 0; bottomrow[i]; ++i)
        if (bottomrow[i] == c) return 44 + i;
    if (c >= '1' && c <= '9') return 120 + (c - '1');
    if (c == '0') return 129;
    return 0;
}

// Key codes as the editor reads them: a character below 256, an extended key as 256 plus its
// scan code (the program reads 0 and then the scan code).
constexpr int EXTENDED = 256;

constexpr int KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_ENTER = 13, KEY_ESC = 27, KEY_SPACE = 32;
constexpr int KEY_SHIFT_TAB = EXTENDED + 15;
constexpr int KEY_F1 = EXTENDED + 59;  // F1 to F10 in a row
constexpr int KEY_HOME = EXTENDED + 71, KEY_UP = EXTENDED + 72, KEY_PGUP = EXTENDED + 73,
              KEY_LEFT = EXTENDED + 75, KEY_RIGHT = EXTENDED + 77, KEY_END = EXTENDED + 79,
              KEY_DOWN = EXTENDED + 80, KEY_PGDN = EXTENDED + 81, KEY_INS = EXTENDED + 82,
              KEY_DEL = EXTENDED + 83;
// Shift+F1 to Shift+F10, and Alt+1 to Alt+9 then Alt+0, in a row each: codes the classic
// editor leaves without a command.
constexpr int KEY_SHIFT_F1 = EXTENDED + 84, KEY_ALT_1 = EXTENDED + 120;
constexpr int KEY_CTRL_LEFT = EXTENDED + 115, KEY_CTRL_RIGHT = EXTENDED + 116,
              KEY_CTRL_UP = EXTENDED + 141, KEY_CTRL_DOWN = EXTENDED + 145,
              KEY_CTRL_HOME = EXTENDED + 119, KEY_CTRL_END = EXTENDED + 117,
              KEY_CTRL_PGUP = EXTENDED + 132, KEY_CTRL_PGDN = EXTENDED + 118;

// Ctrl with a letter (either case) or Alt with a letter or digit.
constexpr int ctrlkey(char c) {
    return (c | 0x20) - 'a' + 1;
}
constexpr int altkey(char c) {
    return EXTENDED + altscancode(c);
}
// The key a cursor key gives with Ctrl held: Ctrl+arrows, Ctrl+Home, End, PgUp and PgDn have
// codes of their own; any other key is itself.
int withctrl(int key);
// The key an F-key gives with Shift held: Shift+F1 to Shift+F10; any other key is itself.
int withshift(int key);

// The codes one key puts into the queue: returns how many (one, or 0 and the scan code).
int keybytes(int key, int bytes[2]);

// The keys with names of their own, as event scripts name them ("up", "ctrl+left", "f1").
struct namedkey {
    const char *name;
    int key;
};
extern const namedkey namedkeys[];
extern const size_t NAMED_KEYS;
// The key a name names, 0 when none does: the named keys, a printable character, ctrl+ with a
// letter and alt+ with a letter or digit.
int keynamed(std::string_view name);
