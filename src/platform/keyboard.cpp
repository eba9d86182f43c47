// The console keyboard: the host queues key codes with keyevent, the program tests for a
// waiting key with kbhit and reads one with getch, without echo.
#include "platform/keyboard.h"

#include <deque>
#include <iterator>

#include "platform/endrequest.h"
#include "platform/host.h"

namespace {
// Bytes pass through one queue: keyevent appends at the back, and getch takes from the front. An
// extended key fills two entries, 0 and then its scan code, so a reader that gets 0 must call
// getch again for the rest. The other functions translate between names, key codes and those bytes
// without touching the queue.
std::deque<unsigned char> queue;
}

int kbhit() {
    // Sampled before the host runs, so a key that arrives during read is reported by the next
    // call.
    bool waiting = !queue.empty();
    if (activehost) activehost->read(!waiting);
    checkendsignal();
    return waiting;
}

int getch() {
    // Waits for a key like the console's own read; the editor only reads after kbhit.
    while (queue.empty() && activehost) {
        // Each pass also checks for the end signal, so a wait without keys still reaches that
        // check.
        activehost->read(true);
        checkendsignal();
    }
    // Reached without a host; this 0 looks the same as the first byte of an extended key.
    if (queue.empty()) return 0;
    int code = queue.front();
    queue.pop_front();
    return code;
}

void keyevent(int code) {
    // Only the low eight bits survive: 331 (KEY_LEFT) would become 75, so extended codes go
    // through keybytes first.
    queue.push_back(static_cast<unsigned char>(code));
}

void keyflush() {
    queue.clear();
}

bool keywaiting() {
    return !queue.empty();
}

int withctrl(int key) {
    static const struct {
        int key, ctrl;
    } ctrled[] = {{KEY_LEFT, KEY_CTRL_LEFT}, {KEY_RIGHT, KEY_CTRL_RIGHT}, {KEY_UP, KEY_CTRL_UP},
                  {KEY_DOWN, KEY_CTRL_DOWN}, {KEY_HOME, KEY_CTRL_HOME},   {KEY_END, KEY_CTRL_END},
                  {KEY_PGUP, KEY_CTRL_PGUP}, {KEY_PGDN, KEY_CTRL_PGDN}};
    for (const auto &k : ctrled)
        if (k.key == key) return k.ctrl;
    return key;
}

int withshift(int key) {
    // F3 is 317, which gives 317 - 315 + 340 = 342.
    return key >= KEY_F1 && key <= KEY_F1 + 9 ? key - KEY_F1 + KEY_SHIFT_F1 : key;
}

// KEY_CTRL_LEFT, 371, gives 0 and 115; for a plain character bytes[1] is left unset.
int keybytes(int key, int bytes[2]) {
    if (key < EXTENDED) {
        bytes[0] = key;
        return 1;
    }
    bytes[0] = 0;
    bytes[1] = key - EXTENDED;
    return 2;
}

const namedkey namedkeys[] = {
    {"space", KEY_SPACE},
    {"enter", KEY_ENTER},
    {"esc", KEY_ESC},
    {"tab", KEY_TAB},
    {"backspace", KEY_BACKSPACE},
    {"up", KEY_UP},
    {"down", KEY_DOWN},
    {"left", KEY_LEFT},
    {"right", KEY_RIGHT},
    {"home", KEY_HOME},
    {"end", KEY_END},
    {"pgup", KEY_PGUP},
    {"pgdn", KEY_PGDN},
    {"ins", KEY_INS},
    {"del", KEY_DEL},
    {"f1", KEY_F1},
    {"f2", KEY_F1 + 1},
    {"f3", KEY_F1 + 2},
    {"f4", KEY_F1 + 3},
    {"f5", KEY_F1 + 4},
    {"f6", KEY_F1 + 5},
    {"f7", KEY_F1 + 6},
    {"f8", KEY_F1 + 7},
    {"f9", KEY_F1 + 8},
    {"f10", KEY_F1 + 9},
    {"shift+f1", KEY_SHIFT_F1},
    {"shift+f2", KEY_SHIFT_F1 + 1},
    {"shift+f3", KEY_SHIFT_F1 + 2},
    {"shift+f4", KEY_SHIFT_F1 + 3},
    {"shift+f5", KEY_SHIFT_F1 + 4},
    {"shift+f6", KEY_SHIFT_F1 + 5},
    {"shift+f7", KEY_SHIFT_F1 + 6},
    {"shift+f8", KEY_SHIFT_F1 + 7},
    {"shift+f9", KEY_SHIFT_F1 + 8},
    {"shift+f10", KEY_SHIFT_F1 + 9},
    {"ctrl+left", KEY_CTRL_LEFT},
    {"ctrl+right", KEY_CTRL_RIGHT},
    {"ctrl+up", KEY_CTRL_UP},
    {"ctrl+down", KEY_CTRL_DOWN},
    {"ctrl+home", KEY_CTRL_HOME},
    {"ctrl+end", KEY_CTRL_END},
    {"ctrl+pgup", KEY_CTRL_PGUP},
    {"ctrl+pgdn", KEY_CTRL_PGDN},
};
// Counted here because the header declares the array without a length.
const size_t NAMED_KEYS = std::size(namedkeys);

int keynamed(std::string_view name) {
    for (const namedkey &k : namedkeys)
        if (name == k.name) return k.key;
    if (name.size() == 1 && name[0] > ' ' && name[0] < 127)
        return static_cast<unsigned char>(name[0]);
    // back() needs a character, so the empty name leaves first.
    if (name.empty()) return 0;
    const char last = name.back();
    const bool letter = (last >= 'a' && last <= 'z') || (last >= 'A' && last <= 'Z');
    if (name.size() == 6 && name.starts_with("ctrl+") && letter) return ctrlkey(last);
    // A zero scan code must fail here, or altkey would return a bare 256; "alt+q" gives 256 + 16 =
    // 272.
    if (name.size() == 5 && name.starts_with("alt+") && altscancode(last)) return altkey(last);
    return 0;
}
