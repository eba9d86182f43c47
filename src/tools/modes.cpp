// The table of drawing modes. A new mode is one row here (and its name in the list of rows),
// outside the classic cycle and on a key of its own, with its drawing in a file of its own in
// this folder, and a row of the command table for its key.
#include "tools/modes.h"

#include "platform/keyboard.h"
#include "screen/layout.h"
#include "tools/tools.h"

const drawmode drawmodes[MODE_COUNT] = {
    {"Paint", KIND_FREEHAND, BAND_NONE,
     [](int16_t, int16_t, int16_t x, int16_t y, int16_t colour) { plotcell(x, y, colour); }, true,
     KEY_ALT_1, "Alt+1"},
    {"Line", KIND_TWOPOINT, BAND_LINE, plotline, true, KEY_ALT_1 + 1, "Alt+2"},
    {"Rectangle", KIND_TWOPOINT, BAND_RECTANGLE, drawrectangle, true, KEY_ALT_1 + 2, "Alt+3"},
    {"Bar", KIND_TWOPOINT, BAND_RECTANGLE, drawbar, true, KEY_ALT_1 + 3, "Alt+4"},
    {"Circle", KIND_TWOPOINT, BAND_RECTANGLE,
     [](int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t colour) {
         drawellipse(ax, ay, bx, by, colour, false);
     },
     true, KEY_ALT_1 + 4, "Alt+5"},
    {"Ball", KIND_TWOPOINT, BAND_RECTANGLE,
     [](int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t colour) {
         drawellipse(ax, ay, bx, by, colour, true);
     },
     true, KEY_ALT_1 + 5, "Alt+6"},
    {"Flood", KIND_FILL, BAND_NONE,
     [](int16_t, int16_t, int16_t x, int16_t y, int16_t colour) { fillregion(x, y, colour); }, true,
     KEY_ALT_1 + 6, "Alt+7"},
};

std::string classicmodenames() {
    std::string names;
    for (const drawmode &m : drawmodes)
        if (m.classic) names += (names.empty() ? "" : ", ") + std::string(m.name);
    return names;
}

std::string modekeynames() {
    std::string names;
    for (const drawmode &m : drawmodes)
        names += (names.empty() ? "" : ", ") + std::string(m.keyname) + " " + m.name;
    return names;
}

std::string modekeyrange() {
    return std::string(drawmodes[0].keyname) + " to " + drawmodes[MODE_COUNT - 1].keyname;
}
