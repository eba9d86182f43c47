// The tick clock: 18.2 ticks a second, counted by the host from the start of graphics.
#pragma once

#include <cstdint>

int32_t tickclock();
