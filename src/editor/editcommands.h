// The command table and the editing commands: the selection, the clip and the floating paste,
// flip, rotate, shift, colour pick and replace, mirror drawing and the keys overlay. Every
// command of a key is one row of the table, which names its key, what the keys overlay, --help
// and the README call it, whether it acts on the selection (else the whole icon) and where it
// is listed; the one key dispatch reads the same table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/imageops.h"

// Where a command is listed: among the editing keys (the keys overlay, --help and the README's
// editing table), after them as a key of the history (the overlay), or in neither, as the
// classic keys and the keys of opening and saving, which --help and the README describe in
// their own words.
enum commandlist : uint8_t { LIST_EDITING, LIST_HISTORY, LIST_OTHER };

struct editcommand {
    int16_t code;      // the key code the main loop delivers
    const char *key;   // the key as the user reads it: "Ctrl+F"
    const char *name;  // what it does, in a few words
    bool selection;    // acts on the selection when there is one, else on the whole icon
    void (*run)();
    commandlist list = LIST_EDITING;
};

extern const editcommand editcommands[];
// The note that explains the mark of the commands that act on the selection.
extern const char SELECTIONNOTE[];
extern const size_t editcommandcount;

// Runs the command of code from the table; false when code has none.
bool runeditcommand(int16_t code);

// The lines --help prints for the editing keys: "  Ctrl+F   flip left-right ...".
std::string editkeyshelp();

// The main loop's hooks. While a selection is being chosen, is fixed, or a clip floats, the
// keys and presses of that state are served here first (Space and a click place a floating
// clip, Esc cancels it or drops the selection, a drag chooses a selection): true when this
// pass's input was used.
bool editstatetakes();
// Shows and erases the selection's outline and the floating clip over the grid, in the blink
// colour c; the cells are given back from the preview.
void drawselectionmarks(int16_t c);
void eraseselectionmarks();
// The selection, the floating clip and the mirror are dropped; the clip itself stays, so it
// outlives reloading and opening another icon.
void reseteditcommands();
// The selection and a floating clip are dropped (the icon changed its size).
void dropeditstates();

// Mirror drawing: MIRROR_OFF, or the axes (bit 0 left-right, bit 1 top-bottom) about which
// every tool application also draws its images, about the icon's centre lines.
enum : int16_t { MIRROR_OFF, MIRROR_LEFTRIGHT, MIRROR_TOPBOTTOM, MIRROR_BOTH };
extern int16_t mirrormode;
// Image k (bit 0: reflected left-right, bit 1: top-bottom) is drawn when mirrormode has its
// bits; image 0, the application itself, always is.
inline bool mirrordrawn(int k) {
    return (k & mirrormode) == k;
}
int16_t mirrorx(int k, int16_t x);
// Runs draw, which draws one tool application in the colour it is given, and with the mirror
// on also the exact reflections of the cells it drew, all in drawcolor.
void drawmirrored(void (*draw)(int16_t colour));
int16_t mirrory(int k, int16_t y);
// The mirror's state in the panel, in colour (0 erases it).
void showmirror(int16_t colour);

// The fill pattern and its colours in the panel while a pattern is on (else nothing is drawn).
void showfillpattern();

// Whether a selection's outline or a floating clip is shown over the grid.
bool editmarksshown();

// The clip as it stands (empty: none yet), for tests and the benchmarks.
const pixelarea &currentclip();
