/*
 * Reads the active host's clocks, giving 0 while there is no host, and keeps the wake moment set
 * through wakeby; wakeasked turns past moments into 0.
 */
#include "platform/tickclock.h"

#include "platform/host.h"

namespace {

int64_t wakemoment;  // 0: no wake asked for

}  // namespace

int32_t tickclock() {
    return activehost ? activehost->ticks() : 0;
}

int64_t fineclock() {
    if (!activehost) return 0;
    return activehost->nanos ? activehost->nanos() : tickstartns(activehost->ticks());
}

void wakeby(int64_t ns) {
    wakemoment = ns;
}

int64_t wakeasked(int64_t now) {
    return wakemoment > now ? wakemoment : 0;
}
