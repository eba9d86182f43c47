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
    // A cell's place in the icon as it is now (x -1: a size change left it out), whether it
    // is open, and per pixel of the icon the index of its conflict in list.cells, or -1.
    struct place {
        int x, y;
    };
    std::vector<place> places;
    std::vector<bool> opencells;
    std::vector<int> cellof;
    int placedw = 0, placedh = 0;
    // The changes that concern the conflicts, in the order they were made: each the number of
    // its change, whether the icon held it when last looked, and what it did: took a side for
    // cells (or for the whole conflict), or changed the icon's size keeping the rectangle
    // left, top, width x height of the icon and turning it a quarter clockwise when turned.
    struct step {
        size_t change;
        bool held = true, whole = false, sized = false, turned = false;
        std::vector<int> cells;
        int left = 0, top = 0, width = 0, height = 0;
    };
    std::vector<step> steps;
    // What the list in the file holds: the size and, for cells, each index and place.
    int filew = 0, fileh = 0;
    std::vector<int> filecells;
    std::vector<place> fileplaces;
    size_t seenchange = 0;
    int stepped = -1;
};
void swapconflicts(conflictskept &other);
// The marks of the open conflicts on the grid, drawn once a pass over the cells (never in the
// preview), and erased from the preview's colours.
void drawconflictmarks();
void eraseconflictmarks();
// After the icon was saved under its name: with no conflict left open, the list and its picture
// are removed; with some, the list is written again with just those, at their places in the
// icon saved, when it held others.
void conflictssaved(const char *name);
// The icon's size changed by the change of that number, which kept the rectangle left, top,
// width x height of the icon, turned a quarter clockwise when turned: the cells go with their
// pixels, and those left out are no longer marked.
void conflictsresized(size_t change, int left, int top, int width, int height, bool turned);
// The conflicts not yet resolved (a whole conflict counts as one).
size_t openconflicts();

// The commands, rows of the editing commands' table.
void nextconflictcommand();
void takeourscommand();
void taketheirscommand();
void takebasecommand();
// Asks which side to take for every conflict left.
void takeallcommand();
