#include "hosts/common/pacing.h"

#include <cstdlib>
#include <deque>

#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace {

enum inputkind { INPUT_KEY, INPUT_MOTION, INPUT_BUTTONS };

struct inputitem {
    inputkind kind;
    int count, code0, code1;  // INPUT_KEY: the codes
    int buttons;              // INPUT_BUTTONS: the buttons held from now on
    bool placed;              // INPUT_BUTTONS: the change happened at x, y
    int x, y;                 // INPUT_MOTION: the position
};

std::deque<inputitem> queue;
quietreads quiet;
int buttonsafter;  // the buttons once the queue is fed
bool haslast;      // whether a report to walk from is known
int lastx, lasty;  // the last position queued
// The tick plus one that the host last woke for with no input (0: none), and whether the
// program changed the screen since.
int32_t wokefortick;
bool changedsincewake;

void feed(const inputitem &item) {
    int x, y, b;
    switch (item.kind) {
        case INPUT_KEY:
            keyevent(item.code0);
            if (item.count > 1) keyevent(item.code1);
            break;
        case INPUT_MOTION:
            mouseposition(&x, &y, &b);
            mouseevent(item.x, item.y, b);
            break;
        case INPUT_BUTTONS:
            mouseposition(&x, &y, &b);
            if (item.placed) x = item.x, y = item.y;
            mouseevent(x, y, item.buttons);
            break;
    }
}

}  // namespace

void pacingreset() {
    queue.clear();
    quiet.restart();
    clockreset();
    wokefortick = 0;
    changedsincewake = false;
    buttonsafter = 0;
    haslast = false;
}

void queuekey(int count, int code0, int code1) {
    if (count > 0) queue.push_back({INPUT_KEY, count, code0, code1, 0, false, 0, 0});
}

void queuemotion(int x, int y) {
    if (haslast && x == lastx && y == lasty) return;
    if (haslast && buttonsafter) {
        // The pixels of a line from the last report to this one, each one step from the one
        // before, the last report itself left out.
        const int dx = std::abs(x - lastx), dy = -std::abs(y - lasty);
        const int sx = lastx < x ? 1 : -1, sy = lasty < y ? 1 : -1;
        int px = lastx, py = lasty, error = dx + dy;
        while (px != x || py != y) {
            int twice = 2 * error;
            if (twice >= dy) error += dy, px += sx;
            if (twice <= dx) error += dx, py += sy;
            queue.push_back({INPUT_MOTION, 0, 0, 0, 0, false, px, py});
        }
    } else {
        queue.push_back({INPUT_MOTION, 0, 0, 0, 0, false, x, y});
    }
    haslast = true;
    lastx = x;
    lasty = y;
}

void queuebuttons(int buttons) {
    if (buttons == buttonsafter) return;
    buttonsafter = buttons;
    queue.push_back({INPUT_BUTTONS, 0, 0, 0, buttons, haslast, lastx, lasty});
}

int queuedbuttons() {
    return buttonsafter;
}

void pacingwarp(int x, int y) {
    std::erase_if(queue, [](const inputitem &i) { return i.kind == INPUT_MOTION; });
    haslast = true;
    lastx = x;
    lasty = y;
}

void pacingjump() {
    haslast = false;
}

bool inputwaiting() {
    return !queue.empty();
}

bool pacingread(bool idle) {
    if (!quiet.read(idle) || queue.empty()) return false;
    auto next = queue.begin();
    if (keywaiting()) {
        while (next != queue.end() && next->kind == INPUT_KEY) ++next;
        if (next == queue.end()) return false;
    }
    feed(*next);
    queue.erase(next);
    quiet.restart();
    return true;
}

bool pacingsettled() {
    return quiet.settled() && queue.empty();
}

bool pacingmaysleep(bool clockseen) {
    return pacingsettled() && (clockseen || quiet.count >= 2 * QUIET_READS);
}

void pacingwoke() {
    quiet.restart();
}

namespace {

bool changeseen;     // lastchange holds a tick whose wake changed the screen
int32_t lastchange;  // the last such tick
int32_t lastwoken;   // the last tick woken for
bool everytick;      // every tick since lastchange was woken for, and none changed anything
int32_t period;      // the ticks from one change to the next, 0 while unknown

}  // namespace

void clockreset() {
    changeseen = false;
    period = 0;
}

void clockwoke(int32_t tick, bool changed) {
    bool followed = tick == lastwoken + 1;
    lastwoken = tick;
    if (!changed) {
        if (period && tick >= lastchange + period) period = 0;  // the change did not come
        everytick = everytick && followed;
        return;
    }
    if (changeseen && everytick && followed)
        period = tick - lastchange;
    else if (!(period && tick == lastchange + period))
        period = 0;
    changeseen = true;
    lastchange = tick;
    everytick = true;
}

int32_t clockwaketick(int32_t current) {
    if (period && lastchange + period > current) return lastchange + period;
    return current + 1;
}

void pacingchanged() {
    changedsincewake = true;
}

int32_t pacingsleeptick(int32_t current) {
    if (wokefortick) clockwoke(wokefortick - 1, changedsincewake);
    wokefortick = 0;
    return clockwaketick(current);
}

void pacingslept(int32_t current, bool ranout) {
    pacingwoke();
    if (inputwaiting()) {
        clockreset();
    } else if (ranout) {
        wokefortick = current + 1;
        changedsincewake = false;
    }
}
