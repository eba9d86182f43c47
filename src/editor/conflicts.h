// The conflicts of a merge: the conflict list beside the icon (NAME.conflicts, written by
// pixomat-convert --merge), its cells marked on the grid, and the commands that step to them
// and take ours, theirs or base for one cell or for all.
#pragma once

#include <cstddef>

// Reads the conflict list beside the icon file name, when there is one; a list that does not
// fit the icon is refused on screen and on standard error, and nothing is marked.
void loadconflicts(const char *name);
// No list: a new start, another icon.
void resetconflicts();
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
void takeallourscommand();
void takealltheirscommand();
void takeallbasecommand();
