// A change of the icon's size during a run (crop, turning a whole icon that is not square):
// the one procedure that sets a new size, and its undo and redo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// Makes the icon the one of the file bytes (any size the editor edits) and shows it: the grid,
// the preview and the size labels follow, the cursor, the anchor and the selection are kept
// inside it. Does not touch the history.
void seticonsize(const std::vector<uint8_t> &bytes);

// Changes the icon to the file bytes as one undoable change of size; the number of the change.
size_t resizechange(const std::vector<uint8_t> &bytes);
// Ctrl+Z with no change left in the history to undo, and Ctrl+Y with none to redo: the step
// before, or after, kept from the time before a size change (the size change among them).
// False when there is none.
bool undoresize();
bool redoresize();
// A new run starts without size changes.
void resetresizes();

// The number of the last change the icon holds, in the history or among the steps kept from
// before a size change (0: none), and the numbers of all it holds and of those that can be
// redone, each in ascending order: the changes of the history as well as those kept here.
size_t lastheldchange();
void iconchanges(std::vector<size_t> &held, std::vector<size_t> &undone);

// A step of the icon through a size change: the picture before and after, as file bytes, and
// the number of the change it is (a change of the history kept here, or the size change).
struct resizestep {
    std::vector<uint8_t> before, after;
    size_t change = 0;
};
// The size changes of an open icon while another is edited, exchanged on a switch.
struct resizekept {
    std::deque<resizestep> done, undone;
    size_t heldbytes = 0;
};
void swapresizes(resizekept &other);
