// The console keyboard: the host queues key codes with keyevent, the program tests for a
// waiting key with kbhit and reads one with getch, without echo.
#include "platform/keyboard.h"

#include <deque>

#include "platform/endrequest.h"
#include "platform/host.h"

namespace {
std::deque<unsigned char> queue;
}

int kbhit() {
    bool waiting = !queue.empty();
    if (activehost) activehost->read(!waiting);
    checkendsignal();
    return waiting;
}

int getch() {
    // Waits for a key like the console's own read; the editor only reads after kbhit.
    while (queue.empty() && activehost) {
        activehost->read(true);
        checkendsignal();
    }
    if (queue.empty()) return 0;
    int code = queue.front();
    queue.pop_front();
    return code;
}

void keyevent(int code) {
    queue.push_back(static_cast<unsigned char>(code));
}

void keyflush() {
    queue.clear();
}

bool keywaiting() {
    return !queue.empty();
}

int altscancode(char c) {
    static const char toprow[] = "qwertyuiop", homerow[] = "asdfghjkl", bottomrow[] = "zxcvbnm";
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
