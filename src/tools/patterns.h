// The fill patterns: Bar, Ball and Flood paint each cell of what they fill in the drawing colour
// or in a second colour, as the pattern has it at that cell. A pattern is a grid of on and off
// cells repeated from the icon's top-left pixel, so fills side by side join without a seam.
// With the pattern off (PATTERN_SOLID) the fills paint exactly as they always have.
#pragma once

#include <cstdint>
#include <string>

#include "tools/tools.h"

// The line, slash, hatch and dot styles, the ordered dithers, and the user's own pattern.
enum : int16_t {
    PATTERN_SOLID,
    PATTERN_LINES,
    PATTERN_LIGHTSLASH,
    PATTERN_SLASH,
    PATTERN_BACKSLASH,
    PATTERN_LIGHTBACKSLASH,
    PATTERN_HATCH,
    PATTERN_CROSSHATCH,
    PATTERN_INTERLEAVE,
    PATTERN_WIDEDOTS,
    PATTERN_CLOSEDOTS,
    PATTERN_DITHER12,
    PATTERN_DITHER25,
    PATTERN_DITHER50,
    PATTERN_DITHER75,
    PATTERN_USER,
    PATTERN_COUNT
};

// The largest user pattern, in either direction.
constexpr int PATTERN_MAX = 8;

extern int16_t fillpattern;  // the pattern the fills use
extern int16_t secondcolor;  // the colour of the pattern's off cells
// The user's pattern: userpatternw x userpatternh on and off cells (0 x 0: none taken yet).
extern int16_t userpatternw, userpatternh;
extern bool userpattern[PATTERN_MAX][PATTERN_MAX];

// The name the panel and the pattern choice show.
const char *patternname(int16_t pattern);
// Whether pattern p is on at icon pixel (x, y); the solid pattern is on everywhere.
bool patternon(int16_t p, int x, int y);
// The colour the current pattern gives icon pixel (x, y) in a fill of colour.
inline int16_t patterncolour(int x, int y, int16_t colour) {
    return patternon(fillpattern, x, y) ? colour : secondcolor;
}
// Whether the fills paint anything but their one colour.
inline bool patterned() {
    return fillpattern != PATTERN_SOLID;
}
// The user's pattern from a w x h picture: its cells in colour off stay off, the others are on.
// Refused with the reason when the picture is empty or larger than PATTERN_MAX either way.
bool takeuserpattern(const uint8_t *pixels, int w, int h, uint8_t off, std::string &reason);
// Whether the drawings of mode m (a row of the mode table) are fills that take the pattern.
bool patternfills(int16_t m);
// Every pattern state to its start: solid, second colour 0, no user pattern.
void resetpatterns();

// Cells first..last of one row filled: with the pattern off plotline's one run, else cell by
// cell in the pattern's colours, on the grid and in the preview.
void fillpatternrun(int16_t first, int16_t last, int16_t row, int16_t colour);
inline void fillrun(int16_t first, int16_t last, int16_t row, int16_t colour) {
    if (patterned())
        fillpatternrun(first, last, row, colour);
    else
        plotline(first, row, last, row, colour);
}
