// The read step every host that feeds the input feeder runs at the end of each keyboard test
// and mouse read of the program: take in what happened, feed the next input when the program
// has finished reacting to the last, present what changed, and sleep when the program waits
// with nothing left to feed. A host names what it does at each stage; the order and the rules
// between them are here, once.
#pragma once

#include <cstdint>

struct readprocs {
    // Takes what happened since the last look into the feeder (null: the host's input comes
    // through callbacks while it sleeps).
    void (*pump)() = nullptr;
    // Presents what changed, given whether the program has finished reacting; the host
    // decides how often it presents while the program is busy (null: it presents only before
    // it sleeps).
    void (*present)(bool settled) = nullptr;
    // The host's clock now, in ticks (without recording it as seen by the program).
    int32_t (*currenttick)() = nullptr;
    // Whether the host can wait now (null: always); false when there is nothing to wait on.
    bool (*canwait)() = nullptr;
    // Waits until input arrives or the next tick that changes the screen falls due, and then
    // calls pacingslept.
    void (*sleep)() = nullptr;
};

// One read of the program through the host's procedures; idle says the read found nothing
// new. A read the host's own procedures cause (a keyboard test inside them) does nothing.
void readstep(const readprocs &host, bool idle);
// The program looked at the clock at tick (the host's ticks procedure calls this): a new tick
// it has not looked at yet goes to it before the host sleeps, since it blinks on the tick.
int32_t tickseen(int32_t tick);
// The host starts afresh: the program has seen tick 0, and no read is under way (one that a
// lost display ended never finished).
void readstepreset();
