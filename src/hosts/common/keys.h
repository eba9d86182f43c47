// What one key press sends to the program, once a host has said what the key is: the rule of
// the modifiers that every host shares (Alt+Enter toggles full screen, Shift+Tab, Ctrl with a
// cursor or function key, Alt by the key's position, Ctrl by the layout's letter).
#pragma once

// What one key press sends to the program: up to two codes (an extended key is 0 and its PC
// scan code), or the host's own full-screen toggle. count 0 with fullscreen false means the
// press is nothing to the program: the key types a character (which a host takes as text) or
// means nothing.
struct hostkeys {
    int count;
    int code[2];
    bool fullscreen;
};

// A key press as a host sees it.
struct keypress {
    // The key code the key sends whatever the modifiers (KEY_ENTER, KEY_UP, KEY_F1 ...), 0
    // when it sends none (a letter, a digit, the keypad's digits with Num Lock on).
    int fixed;
    // The letter or digit at the key's position on a US layout ('a'..'z', '0'..'9'), 0 for
    // other keys: Alt goes by position, so that Alt+X is the same key on every layout.
    char position;
    // The lower-case letter the layout puts on the key, 0 where it puts none: Ctrl goes by
    // that letter, by the position where there is none.
    char letter;
    bool shift, ctrl, alt;
};

hostkeys keysfor(const keypress &press);
