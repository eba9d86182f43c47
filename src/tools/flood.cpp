// The flood fill. It works in two phases: first it lists the whole region as horizontal spans,
// reading the preview and changing nothing; then it paints the listed spans, top row first.
// Because nothing is painted until the region is known, the fill never runs into its own output,
// and filling a region with its own colour ends normally. With a fill pattern each span is
// painted cell by cell in the pattern's colours.
//
// The span table is a fixed store of 1024 entries. A region that needs more is filled in part,
// breadth first from the seed's span; a further fill inside the rest continues from there.
#include <bit>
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

// The preview's pixels are read a word of eight at a time: the rows are compared with the
// target colour in every byte at once.
constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7F, HIGH = 0x8080808080808080;

// The high bit of each byte of w that equals target's byte in pattern; every other bit clear.
uint64_t equalbytes(uint64_t w, uint64_t pattern) {
    uint64_t x = w ^ pattern;
    return ~(((x & LOW7) + LOW7) | x) & HIGH;
}

uint64_t load(const uint8_t *p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

constexpr bool WORDWISE = std::endian::native == std::endian::little;

// The first column c in from..to (from <= to + 1) whose pixel is (same) or is not (!same) the
// target, or to + 1 when there is none.
int16_t findright(const uint8_t *row, int16_t from, int16_t to, uint8_t target, bool same) {
    // Runs of a pixel or two, as in a picture of fine detail, end before a word is read.
    if (from > to || (row[from] == target) == same) return from;
    int c = from + 1;
    if constexpr (WORDWISE) {
        uint64_t pattern = 0x0101010101010101 * target, flip = same ? 0 : HIGH;
        for (; c + 7 <= to; c += 8)
            if (uint64_t hits = equalbytes(load(row + c), pattern) ^ flip)
                return static_cast<int16_t>(c + std::countr_zero(hits) / 8);
    }
    while (c <= to && (row[c] == target) != same) ++c;
    return static_cast<int16_t>(c);
}

// The first column of the run of target pixels through column c.
int16_t runleft(const uint8_t *row, int16_t c, uint8_t target) {
    if (c == 0 || row[c - 1] != target) return c;
    int start = c - 1;
    if constexpr (WORDWISE) {
        uint64_t pattern = 0x0101010101010101 * target;
        for (; start >= 8; start -= 8)
            if (uint64_t misses = equalbytes(load(row + start - 8), pattern) ^ HIGH)
                return static_cast<int16_t>(start - std::countl_zero(misses) / 8);
    }
    while (start > 0 && row[start - 1] == target) --start;
    return static_cast<int16_t>(start);
}

const uint8_t *previewrow(int16_t r) {
    return &screenbuf[PREVIEW_TOP + r][previewx()];
}

// Lists the run of target-coloured pixels through (p, r).
void listspan(int16_t p, int16_t r, uint8_t target) {
    const uint8_t *row = previewrow(r);
    int16_t start = runleft(row, p, target);
    int16_t end =
        static_cast<int16_t>(findright(row, p, static_cast<int16_t>(iconw - 1), target, false) - 1);
    spanstart[spancount] = start;
    spanend[spancount] = end;
    spanrow[spancount] = r;
    ++spancount;
    std::memset(&covered[r][start], 1, static_cast<size_t>(end - start + 1));
}

// The runs of the target colour in one neighbouring row of a span, from the left: each is
// examined at its first column inside the span's range, next.
struct neighbour {
    const uint8_t *row;
    int16_t r, next, to;
    uint8_t target;

    neighbour(int16_t r, int16_t from, int16_t to, uint8_t target) : r(r), to(to), target(target) {
        row = r >= 0 && r < iconh ? previewrow(r) : nullptr;
        next = row ? findright(row, from, to, target, true) : static_cast<int16_t>(to + 1);
    }
    bool more() const { return next <= to; }
    // Lists the run at next unless some entry covers it already, and moves on to the next run.
    void take() {
        if (!covered[r][next] && spancount < MAXSPANS) listspan(next, r, target);
        int16_t after = findright(row, next, to, target, false);
        next = findright(row, after, to, target, true);
    }
};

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

// One listed span painted: its cells in one run on the grid, then its pixels in the preview;
// with a fill pattern, cell by cell in the pattern's colours.
void paintspan(int16_t first, int16_t last, int16_t row, int16_t colour) {
    if (patterned()) {
        fillrun(first, last, row, colour);
        return;
    }
    gridline(first, row, last, row, colour);
    setcolor(colour);
    line(previewx() + first, PREVIEW_TOP + row, previewx() + last, PREVIEW_TOP + row);
}

}  // namespace

void fillregion(int16_t x, int16_t y, int16_t colour) {
    spancount = 0;
    uint8_t colour8 = static_cast<uint8_t>(previewpixel(x, y));
    listspan(x, y, colour8);

    // Along each listed span, the runs of the rows above and below are taken in the order of
    // their first columns in its range, the row above first where both start in one column.
    for (int16_t j = 0; j < spancount; ++j) {
        int16_t row = spanrow[j];
        neighbour above(static_cast<int16_t>(row - 1), spanstart[j], spanend[j], colour8);
        neighbour below(static_cast<int16_t>(row + 1), spanstart[j], spanend[j], colour8);
        while (above.more() || below.more()) {
            if (above.more() && (!below.more() || above.next <= below.next))
                above.take();
            else
                below.take();
        }
    }

    sortspans();
    for (int16_t i = 0; i < spancount; ++i) {
        int16_t chosen = paintorder[i];
        paintspan(spanstart[chosen], spanend[chosen], spanrow[chosen], colour);
        spanrow[chosen] = -1;
    }
}
