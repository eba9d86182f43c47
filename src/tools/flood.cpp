// The flood fill. It works in two phases: first it lists the whole region as horizontal spans,
// reading the preview and changing nothing; then it paints the listed spans, top row first.
// Because nothing is painted until the region is known, the fill never runs into its own output,
// and filling a region with its own colour ends normally. With a fill pattern each span is
// painted cell by cell in the pattern's colours.
//
// The span table is a fixed store of 1024 entries. A region that needs more is filled in part,
// breadth first from the seed's span; a further fill inside the rest continues from there.
#include <cstring>

#include "image/iconfile.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "screen/layout.h"
#include "tools/patterns.h"
#include "tools/tools.h"

namespace {

constexpr int16_t MAXSPANS = 1024;

int16_t spanstart[MAXSPANS], spanend[MAXSPANS], spanrow[MAXSPANS];
int16_t spancount;

// The pixels that listed spans cover, so that finding whether a pixel is listed costs one read
// rather than a look through the table. Only the pixels of the current fill's spans are ever
// set, and they are cleared again before it paints.
uint8_t covered[ICON_MAX_HEIGHT][ICON_MAX_WIDTH];
// The painting order: the listed spans by row, within a row in the order listed.
int16_t paintorder[MAXSPANS];
int16_t rowstart[ICON_MAX_HEIGHT + 1];

// Lists the run of target-coloured pixels through (p, r).
void listspan(int16_t p, int16_t r, int16_t target) {
    int16_t start = p, end = p;
    while (previewpixel(static_cast<int16_t>(start - 1), r) == target) --start;
    while (previewpixel(static_cast<int16_t>(end + 1), r) == target) ++end;
    spanstart[spancount] = start;
    spanend[spancount] = end;
    spanrow[spancount] = r;
    ++spancount;
    std::memset(&covered[r][start], 1, static_cast<size_t>(end - start + 1));
}

// Called only for pixels of the target colour, which lie inside the icon.
bool listed(int16_t c, int16_t r) {
    return covered[r][c];
}

// One neighbouring row of a span, at column c: a run of the target colour is examined at its
// first column inside the span's range and listed unless some entry covers it already.
void scanneighbour(int16_t c, int16_t r, int16_t target, bool &open) {
    bool match = previewpixel(c, r) == target;
    if (open) {
        if (match) {
            open = false;
            if (!listed(c, r) && spancount < MAXSPANS) listspan(c, r, target);
        }
    } else if (!match) {
        open = true;
    }
}

// Orders the spans by row, each row's in the order listed, and clears their pixels from the
// coverage.
void sortspans() {
    std::memset(rowstart, 0, sizeof rowstart);
    for (int16_t k = 0; k < spancount; ++k) ++rowstart[spanrow[k] + 1];
    for (int row = 0; row < ICON_MAX_HEIGHT; ++row) rowstart[row + 1] += rowstart[row];
    for (int16_t k = 0; k < spancount; ++k) {
        paintorder[rowstart[spanrow[k]]++] = k;
        std::memset(&covered[spanrow[k]][spanstart[k]], 0,
                    static_cast<size_t>(spanend[k] - spanstart[k] + 1));
    }
}

}  // namespace

void fillregion(int16_t x, int16_t y, int16_t colour) {
    spancount = 0;
    int16_t target = previewpixel(x, y);
    listspan(x, y, target);

    for (int16_t j = 0; j < spancount; ++j) {
        bool above = true, below = true;
        int16_t row = spanrow[j];
        for (int16_t c = spanstart[j]; previewpixel(c, row) == target; ++c) {
            scanneighbour(c, static_cast<int16_t>(row - 1), target, above);
            scanneighbour(c, static_cast<int16_t>(row + 1), target, below);
        }
    }

    sortspans();
    for (int16_t i = 0; i < spancount; ++i) {
        int16_t chosen = paintorder[i], row = spanrow[chosen];
        if (patterned()) {
            fillrun(spanstart[chosen], spanend[chosen], row, colour);
        } else {
            gridline(spanstart[chosen], row, spanend[chosen], row, colour);
            setcolor(colour);
            line(previewx() + spanstart[chosen], PREVIEW_TOP + row, previewx() + spanend[chosen],
                 PREVIEW_TOP + row);
        }
        spanrow[chosen] = -1;
    }
}
