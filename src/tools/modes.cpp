// The table of drawing modes. A new mode is one row here (and its name in the list of rows),
// with its drawing in a file of its own in this folder.
#include "tools/modes.h"

#include "screen/layout.h"
#include "tools/tools.h"

const drawmode drawmodes[MODE_COUNT] = {
    {"Paint", KIND_FREEHAND, BAND_NONE,
     [](int16_t, int16_t, int16_t x, int16_t y, int16_t colour) { plotcell(x, y, colour); }},
    {"Line", KIND_TWOPOINT, BAND_LINE, plotline},
    {"Rectangle", KIND_TWOPOINT, BAND_RECTANGLE, drawrectangle},
    {"Bar", KIND_TWOPOINT, BAND_RECTANGLE, drawbar},
    {"Circle", KIND_TWOPOINT, BAND_RECTANGLE,
     [](int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t colour) {
         drawellipse(ax, ay, bx, by, colour, false);
     }},
    {"Ball", KIND_TWOPOINT, BAND_RECTANGLE,
     [](int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t colour) {
         drawellipse(ax, ay, bx, by, colour, true);
     }},
    {"Flood", KIND_FILL, BAND_NONE,
     [](int16_t, int16_t, int16_t x, int16_t y, int16_t colour) { fillregion(x, y, colour); }},
};
