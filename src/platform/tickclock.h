// The tick clock: 18.2 ticks a second, counted by the host from the start of graphics.
#pragma once

#include <cstdint>

int32_t tickclock();

// The fine clock: nanoseconds since the start of graphics, on the tick clock's time line (the
// tick it falls in is the tick clock's count), for what must keep a pace finer than a tick.
// Looking at it counts as looking at the tick clock.
int64_t fineclock();
// Tells the host the moment, ns on the fine clock, at which the program next means to change
// the screen: its waits end then (or at input) rather than at the ticks before it. A moment
// already past, or 0, tells nothing, and the waits follow the ticks again.
void wakeby(int64_t ns);

// 18.2 ticks a second are 91 ticks in 5 s: the tick that a time since the start falls in,
// and the first nanosecond of a tick.
constexpr int64_t TICKS_PER_SPAN = 91, SPAN_NS = 5'000'000'000;
constexpr int32_t tickat(int64_t ns) {
    return static_cast<int32_t>(ns * TICKS_PER_SPAN / SPAN_NS);
}
constexpr int64_t tickstartns(int64_t tick) {
    return (tick * SPAN_NS + TICKS_PER_SPAN - 1) / TICKS_PER_SPAN;
}
