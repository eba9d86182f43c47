/*
 * Runs one read as a fixed sequence of pump, pacing, present and sleep, sharing a nesting flag and
 * the tick last passed to tickseen, which bears on whether the host may sleep.
 */
#include "hosts/common/readstep.h"

#include "hosts/common/pacing.h"
#include "platform/graphics.h"

namespace {

bool reading;  // inside readstep, which the host's own keyboard tests must not enter again
int32_t seentick;

}  // namespace

void readstep(const readprocs &host, bool idle) {
    if (reading) return;
    reading = true;
    if (host.pump) host.pump();
    pacingread(idle);
    if (screenchanged()) pacingchanged();
    if (host.present && (!host.canwait || host.canwait())) host.present(pacingsettled());
    // canwait is asked afresh because host.present may have run since; currenttick and sleep are
    // called without a null check, so a host that can wait must set both.
    if ((!host.canwait || host.canwait()) && pacingmaysleep(host.currenttick() == seentick))
        host.sleep();
    reading = false;
}

int32_t tickseen(int32_t tick) {
    seentick = tick;
    return tick;
}

void readstepreset() {
    reading = false;
    seentick = 0;
}
