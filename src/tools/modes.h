// The drawing modes, one row each: the name on the status line, how the mode takes its points,
// what the rubber band shows while a two-point mode waits for its second point, and what
// applying does. The mode cycle, the status line and the tool dispatch read only this table.
#pragma once

#include <cstdint>

// The rows of drawmodes in cycle order; Alt+M steps to the next and wraps after the last.
enum : int16_t {
    MODE_PAINT,
    MODE_LINE,
    MODE_RECTANGLE,
    MODE_BAR,
    MODE_CIRCLE,
    MODE_BALL,
    MODE_FLOOD,
    MODE_COUNT
};

// A freehand mode acts at the cursor on every pass while the button is held; a two-point mode
// takes an anchor at its first application and draws at the second; a fill acts once per press.
enum modekind : uint8_t { KIND_FREEHAND, KIND_TWOPOINT, KIND_FILL };
// The band between the anchor and the cursor: none (only the cursor shows), the line itself,
// or the outline of the rectangle the shape fits in.
enum modeband : uint8_t { BAND_NONE, BAND_LINE, BAND_RECTANGLE };

struct drawmode {
    const char *name;
    modekind kind;
    modeband band;
    // Draws into the grid cells and the preview, without capturing the image: a two-point mode
    // between the anchor (ax, ay) and (bx, by), the others at (bx, by) alone.
    void (*apply)(int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t colour);
};

extern const drawmode drawmodes[MODE_COUNT];
