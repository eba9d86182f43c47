// Icons under version control: the difference of two icons, the three-way merge of a base and
// two sides, and the conflict list a merge leaves beside the icon (its text and its reader,
// which the editor uses to mark and resolve the conflicting cells).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/iconfile.h"

// One colour change between two icons: from in the first, to in the second, at count pixels.
struct colourchange {
    uint8_t from, to;
    long count;
};

// What differs between icons a and b. Pixels are compared where both have them (the top-left
// area of the smaller size when the sizes differ).
struct icondifference {
    bool same = true;  // pixels, size, padding bits and trailer all equal
    bool resized = false;
    long changed = 0;                              // pixels of another colour
    int left = 0, top = 0, right = 0, bottom = 0;  // their bounding box, when changed
    bool padding = false, tail = false;            // the padding bits, the trailer differ
    std::vector<colourchange> changes;             // most pixels first, then by colours
};
icondifference diffpictures(const iconpicture &a, const iconpicture &b);

// A pixel that both sides changed, to different colours.
struct mergeconflict {
    int x, y;
    uint8_t base, ours, theirs;
};

// A three-way merge. Without conflicts merged is the merge; with them it holds our colour at
// each conflicting pixel. whole: the size changed on a side while the other changed too, so
// the whole icon is a conflict and merged is ours.
struct mergeresult {
    iconpicture merged;
    bool whole = false;
    std::vector<mergeconflict> conflicts;
    bool clean() const { return !whole && conflicts.empty(); }
};
// Pixel by pixel: a pixel changed on one side takes that side, one changed on both to the same
// colour takes it, one changed on both to different colours is a conflict. A size changed on
// one side is taken with that side's whole icon when the other side changed nothing. The
// padding bits and the trailer are ours unless only theirs changed them.
mergeresult mergepictures(const iconpicture &base, const iconpicture &ours,
                          const iconpicture &theirs);

// The conflict list's name beside an icon: NAME.ICO.conflicts.
std::string conflictlistname(const std::string &icon);

// The conflict list of a merge of the icon named name, as text: a few comment lines, the size
// of the icon, then one line a conflicting pixel, "X Y base B ours O theirs T" (colours 0 to
// 15). A whole conflict has a line "whole base WxH ours WxH theirs WxH" instead, and base's
// and theirs' pixels after it as the text form's rows, each picture after its name; an icon
// added on both sides has no base (a base of width 0, "none").
std::string conflicttext(const std::string &name, const iconpicture &base,
                         const iconpicture &theirs, const mergeresult &merge);

// A conflict list as read for an icon. cells are in the order of the file, each pixel once.
struct conflictlist {
    int width = 0, height = 0;
    bool whole = false;
    std::vector<mergeconflict> cells;
    iconpicture base, theirs;  // a whole conflict's other pictures
};
// Reads a conflict list for an icon of width x height. Refused with the reason (a line's
// number where one is at fault) when it is no conflict list, when its size is not the icon's,
// when a cell lies outside the icon or comes twice, or when a line cannot be read.
bool readconflicts(const uint8_t *data, size_t length, int width, int height, conflictlist &list,
                   std::string &reason);
