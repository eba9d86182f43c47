// The undo history: the changes of the icon image, oldest first, each stored as the bytes of
// the image buffer it altered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

// The history never takes more memory than this; the oldest changes go first. The largest
// icon's biggest change fits a thousand times.
constexpr size_t HISTORY_LIMIT = 16 * 1024 * 1024;

// Forgets every change and takes the image buffer as it is now as the start.
void resethistory();
// Records what the image buffer changed since the last change as one change (dropping the
// changes that could be redone); an unchanged buffer records nothing. Only the rows marked
// with markimagerows are looked at (every other byte must be as at the last change), and the
// marks are cleared. False when nothing was recorded. evenunchanged records a change that alters
// nothing, for a step the user takes that keeps the picture (a conflict resolved to the colour
// the icon holds).
bool commitchange(bool evenunchanged = false);
// Takes the image buffer back to before the last change, or forward to after the next undone
// one. False (and the buffer untouched) when there is none.
bool undochange();
bool redochange();

// The bytes the history holds (its changes and the copy of the image it compares with), and
// the changes that can be undone and redone.
size_t historybytes();
size_t undosteps();
size_t redosteps();

// The history of an open icon while another is edited: switching icons exchanges the whole
// state of the history with the one kept for the icon switched to.
struct historykept {
    uint8_t *ring = nullptr;
    size_t capacity = 0, tail = 0, head = 0, held = 0, redoheld = 0, undos = 0, redos = 0;
    std::vector<uint8_t> last;
    std::deque<size_t> applied;
    std::vector<size_t> undoneserials;
    historykept() = default;
    historykept(const historykept &) = delete;
    historykept &operator=(const historykept &) = delete;
    ~historykept() { std::free(ring); }
};
void swaphistory(historykept &other);
// The number of the last change the image holds (0: none), and whether the image holds the
// change of that number, that is, it was committed and is not undone. Numbers go up with every
// commit and are never given twice in a run; a fresh history holds none of the earlier ones.
size_t lastchange();
bool changeapplied(size_t serial);
// Adds the numbers of the changes the image holds, and of those undone that can be redone, to
// held and undone.
void historychanges(std::vector<size_t> &held, std::vector<size_t> &undone);
// A new number from the same count, for a change the history does not hold (a change of size).
size_t takechangenumber();
