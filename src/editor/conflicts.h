// The conflicts of a merge: the conflict list beside the icon (NAME.conflicts, written by
// pixomat-convert --merge), its cells marked on the grid, and the commands that step to them
// and take ours, theirs or base for one cell or for all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/iconmerge.h"

// Reads the conflict list beside the icon file name, when there is one; a list that does not
// fit the icon is refused on screen and on standard error, and nothing is marked.
void loadconflicts(const char *name);
// No list: a new start, another icon.
void resetconflicts();

// The conflicts of an open icon while another is edited: switching icons exchanges them with
// the ones kept for the icon switched to.
struct conflictskept {
    bool loaded = false;
    std::string listname;
    conflictlist list;
    std::vector<int> cellof;
    std::vector<bool> opencells;
    // A whole conflict: the icon as opened (ours), and how it was resolved: not yet, by ours
    // (the number of its change), or by the picture of theirs or base, which undo takes back.
    std::vector<uint8_t> wholestart;
    enum wholeresolution { WHOLE_OPEN, WHOLE_OURS, WHOLE_PICTURE } wholeby = WHOLE_OPEN;
    size_t wholechange = 0;
    // The resolutions: the number of the change that took a side, and the cells it took.
    struct resolution {
        size_t change;
        std::vector<int> cells;
    };
    std::vector<resolution> resolutions;
    size_t seenchange = 0;
    int stepped = -1;
};
void swapconflicts(conflictskept &other);
// The marks of the open conflicts on the grid, drawn once a pass over the cells (never in the
// preview), and erased from the preview's colours.
void drawconflictmarks();
void eraseconflictmarks();
// After the icon was saved under its name: with no conflict left open, the list and its picture
// are removed.
void conflictssaved(const char *name);
// The conflicts not yet resolved (a whole conflict counts as one).
size_t openconflicts();

// The commands, rows of the editing commands' table.
void nextconflictcommand();
void takeourscommand();
void taketheirscommand();
void takebasecommand();
// Asks which side to take for every conflict left.
void takeallcommand();
