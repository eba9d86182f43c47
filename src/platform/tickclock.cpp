/*
 * Reads the active host's ticks, or 0 without a host.
 */
#include "platform/tickclock.h"

#include "platform/host.h"

int32_t tickclock() {
    return activehost ? activehost->ticks() : 0;
}
