// The pattern choice: a screen of the fill patterns' swatches and the second colour.
#pragma once

#include <cstdint>

// Shows the patterns in colour over second, the focus on pattern; true when one was taken,
// with pattern and second set to the choice, false when left with both unchanged.
bool choosepattern(int16_t colour, int16_t &pattern, int16_t &second);
