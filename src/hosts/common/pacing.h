// The input feeder that every host pushes its input into: key presses, pointer positions in
// screen pixels and button changes wait in one queue, in the order they happened, and go into
// the key queue and the mouse driver one at a time, each once the program has finished
// reacting to the one before. The same count of quiet reads tells the host when it may sleep,
// and until which clock tick. Hosts call it from their read procedure; nothing here knows a
// window, a page or a script.
#pragma once

#include <cstdint>

// Reads in a row that find nothing new (no key waiting; the same pointer report as before)
// after which the program has finished reacting to its input. After a one-byte key the
// program's second keyboard test already finds nothing, so fewer could act too early.
constexpr int QUIET_READS = 4;

// The one rule for "the program has finished reacting", for a host that feeds the program
// in its own way (the event script's commands) as well as for the queue below.
struct quietreads {
    int count = 0;
    // One read of the program; idle says it found nothing new. Returns whether the program
    // has now finished reacting.
    bool read(bool idle) {
        count = idle ? count + 1 : 0;
        return count >= QUIET_READS;
    }
    bool settled() const { return count >= QUIET_READS; }
    // Something was fed: only the reads from now on count.
    void restart() { count = 0; }
};

void pacingreset();
// One key press: the codes it puts into the key queue (one, or 0 and a scan code).
void queuekey(int count, int code0, int code1);
// The pointer reported at screen pixel (x, y). Where a button is held and the report before
// it was further than one pixel away, the positions of a straight walk between them come
// first, so that a stroke covers every pixel the pointer crossed. With no button held the
// pointer jumps: the program sees where it went, as an event script's move shows it.
void queuemotion(int x, int y);
// The buttons are now held as given (bit 0 left, bit 1 right, bit 2 middle).
void queuebuttons(int buttons);
// The buttons as they are after the input waiting in the queue.
int queuedbuttons();
// The pointer was moved to (x, y) by the program: the positions still waiting are older and
// would undo the move, so they are dropped, and the next report walks from there. A button
// change still waiting keeps the position it happened at.
void pacingwarp(int x, int y);
// The next report starts afresh, without a walk (the pointer came from outside the window).
void pacingjump();
bool inputwaiting();

// One read of the program; idle says it found nothing new. Feeds the next input when the
// program has made QUIET_READS quiet reads since the last. A key goes in only when the
// program has taken the one before (it would read two waiting codes as one extended key);
// pointer input may pass a key held back so while the program reads only the mouse (a tool
// waiting for a button's release). Returns true when it fed something.
bool pacingread(bool idle);
// The program has finished reacting and nothing waits.
bool pacingsettled();
// The host may sleep until new input or the next clock tick: settled, and either the program
// has looked at the clock since its last tick or it goes on reading without looking at it.
bool pacingmaysleep(bool clockseen);
// The host woke from a sleep: only the reads from now on count towards the next.
void pacingwoke();

// Sleeping. A host that may sleep calls pacingsleeptick for the tick to sleep until (unless
// input comes first), sleeps, and then calls pacingslept; in between its reads say, through
// pacingchanged, whether the program changed the screen.
void pacingchanged();
int32_t pacingsleeptick(int32_t current);
// The sleep is over at tick current; ranout says it lasted until the tick asked for.
void pacingslept(int32_t current, bool ranout);

// Waking for the clock. A waiting program is woken at the next tick, except where it has been
// changing the screen every few ticks with nothing in between (the cursor's blink): then the
// wake comes only at the tick of its next change. Input, or a wake that brings no change where
// one was due, starts the learning afresh.
void clockreset();
// The wake for tick ended; changed says whether the program changed the screen meanwhile.
void clockwoke(int32_t tick, bool changed);
// The tick to wake for, the current tick being current.
int32_t clockwaketick(int32_t current);
