// The tick clock: 18.2 ticks a second, counted by the host from the start of graphics.
#pragma once

#include <cstdint>

int32_t tickclock();

// 18.2 ticks a second are 91 ticks in 5 s: the tick that a time since the start falls in,
// and the first nanosecond of a tick.
constexpr int64_t TICKS_PER_SPAN = 91, SPAN_NS = 5'000'000'000;
constexpr int32_t tickat(int64_t ns) {
    return static_cast<int32_t>(ns * TICKS_PER_SPAN / SPAN_NS);
}
constexpr int64_t tickstartns(int64_t tick) {
    return (tick * SPAN_NS + TICKS_PER_SPAN - 1) / TICKS_PER_SPAN;
}
