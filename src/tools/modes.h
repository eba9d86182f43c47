// The drawing modes, one row each: the name on the status line, how the mode takes its points,
// what the rubber band shows while a two-point mode waits for its second point, what applying
// does, whether the mode is in the classic Alt+M cycle, and the key that chooses it directly.
// The mode cycle, the status line, the mode keys, the tool dispatch and the mode lists of
// --help, the README and the manual page read only this table.
#pragma once

#include <cstdint>
#include <string>

// The rows of drawmodes in cycle order; Alt+M steps to the next row in the classic cycle and
// wraps after the last. The classic cycle is Paint to Flood, and stays so: a new mode is a row
// outside it, chosen by its key alone.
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
    bool classic;         // in the classic Alt+M cycle
    int16_t key;          // the key code that chooses the mode directly
    const char *keyname;  // that key as the user reads it: "Alt+1"
};

extern const drawmode drawmodes[MODE_COUNT];

// The names of the classic cycle in its order: "Paint, Line, ..., Flood".
std::string classicmodenames();
// Every mode with its key, in the table's order: "Alt+1 Paint, Alt+2 Line, ...".
std::string modekeynames();
// The keys of the first and the last mode: "Alt+1 to Alt+7".
std::string modekeyrange();
