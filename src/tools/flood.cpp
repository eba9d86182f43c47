// The flood fill. It works in two phases: first it lists the whole region as horizontal spans,
// reading the preview and changing nothing; then it paints the listed spans, top row first.
// Because nothing is painted until the region is known, the fill never runs into its own output,
// and filling a region with its own colour ends normally.
//
// The span table is a fixed store of 1024 entries. A region that needs more is filled in part,
// breadth first from the seed's span; a further fill inside the rest continues from there.
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "screen/layout.h"
#include "tools/tools.h"

namespace {

constexpr int16_t MAXSPANS = 1024;

int16_t spanstart[MAXSPANS], spanend[MAXSPANS], spanrow[MAXSPANS];
int16_t spancount;

// Lists the run of target-coloured pixels through (p, r).
void listspan(int16_t p, int16_t r, int16_t target) {
    int16_t start = p, end = p;
    while (previewpixel(static_cast<int16_t>(start - 1), r) == target) --start;
    while (previewpixel(static_cast<int16_t>(end + 1), r) == target) ++end;
    spanstart[spancount] = start;
    spanend[spancount] = end;
    spanrow[spancount] = r;
    ++spancount;
}

bool listed(int16_t c, int16_t r) {
    for (int16_t k = 0; k < spancount; ++k)
        if (spanrow[k] == r && spanstart[k] <= c && c <= spanend[k]) return true;
    return false;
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

    for (;;) {
        int16_t minimum = 999, chosen = -1;
        for (int16_t k = 0; k < spancount; ++k) {
            if (spanrow[k] < minimum && spanrow[k] >= 0) {
                minimum = spanrow[k];
                chosen = k;
            }
        }
        if (chosen < 0) break;
        int16_t row = spanrow[chosen];
        gridline(spanstart[chosen], row, spanend[chosen], row, colour);
        setcolor(colour);
        line(previewx() + spanstart[chosen], 144 + row, previewx() + spanend[chosen], 144 + row);
        spanrow[chosen] = -1;
    }
}
