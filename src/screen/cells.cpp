// The cell primitives. The preview holds the icon's pixels while the editor runs; each grid
// cell shows its preview pixel enlarged. Tools write a pixel into both; the cursor and the
// rubber band are painted on cells only and erased by painting the cells again from the preview.
#include <cstring>

#include "image/imagestore.h"
#include "platform/graphics.h"
#include "platform/palette.h"
#include "screen/layout.h"

onionlayer onion;
bool colournumbers;

namespace {

void onionsquare(int left, int top, int right, int bottom, int colour) {
    if (left > right || top > bottom) return;
    setfillstyle(SOLID_FILL, colour);
    bar(left, top, right, bottom);
}

// A cell must hold the whole 8 x 8 glyph.
bool numbersfit() {
    return colournumbers && cellright[0] - cellleft[0] + 1 >= 8 &&
           cellbottom[0] - celltop[0] + 1 >= 8;
}

// The digit of the colour a cell is painted in (its pixel's, but for the cursor and the band),
// centred in it, in black on light colours and white on dark; the drawing colour is left as it
// was.
void numbercell(int16_t col, int16_t row, int16_t painted) {
    static const char digits[] = "0123456789ABCDEF";
    const int c = painted & 15;
    const int light = 299 * egared(c) + 587 * egagreen(c) + 114 * egablue(c);
    const char text[2] = {digits[c], 0};
    cellrect r = cellrectangle(col, row);
    int before = getcolor();
    setcolor(light > 110000 ? 0 : 15);
    outtextxy((r.left + r.right + 1) / 2 - 4, (r.top + r.bottom + 1) / 2 - 4, text);
    setcolor(before);
}

void numberrun(int16_t first, int16_t last, int16_t row, const uint8_t *painted) {
    if (!numbersfit()) return;
    for (int16_t col = first; col <= last; ++col) numbercell(col, row, painted[col - first]);
}

}  // namespace

void onioncell(int16_t col, int16_t row, int16_t colour) {
    cellrect r = cellrectangle(col, row);
    int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    if (w < 3 || h < 3) return;
    size_t at = static_cast<size_t>(row) * onion.width + static_cast<size_t>(col);
    int before = onion.before ? onion.before[at] : -1, after = onion.after ? onion.after[at] : -1;
    // Compared with the icon's own pixel, so the cursor's blink over a cell changes nothing.
    const int own = previewpixel(col, row);
    bool showbefore = before >= 0 && before != own, showafter = after >= 0 && after != own;
    if (!showbefore && !showafter) return;
    int ix = w / 4 > 0 ? w / 4 : 1, iy = h / 4 > 0 ? h / 4 : 1;
    int left = r.left + ix, top = r.top + iy, right = r.right - ix, bottom = r.bottom - iy;
    if (onion.before && onion.after) {
        int midx = (left + right) / 2, midy = (top + bottom) / 2;
        if (showbefore) onionsquare(left, top, midx, midy, before);
        if (showafter) onionsquare(midx + 1, midy + 1, right, bottom, after);
    } else {
        onionsquare(left, top, right, bottom, showbefore ? before : after);
    }
    setfillstyle(SOLID_FILL, colour);
}

void paintcell(int16_t col, int16_t row, int16_t colour) {
    cellrect r = cellrectangle(col, row);
    setfillstyle(SOLID_FILL, colour);
    bar(r.left, r.top, r.right, r.bottom);
    if (onionshown()) onioncell(col, row, colour);
    if (numbersfit()) numbercell(col, row, colour);
}

void plotcell(int16_t col, int16_t row, int16_t colour) {
    paintcell(col, row, colour);
    putpixel(previewx() + col, PREVIEW_TOP + row, colour);
}

// A run of cells of one colour is one masked bar: the grid lines between them are left alone.
void paintcellrun(int16_t first, int16_t last, int16_t row, int16_t colour) {
    barmasked(cellleft[first], celltop[row], cellright[last], cellbottom[row], cellcolumns,
              cellrows, colour);
    if (onionshown())
        for (int16_t col = first; col <= last; ++col) onioncell(col, row, colour);
    if (numbersfit())
        for (int16_t col = first; col <= last; ++col) numbercell(col, row, colour);
    setfillstyle(SOLID_FILL, colour);
}

void paintcelltwo(int16_t first, int16_t last, int16_t row, const uint8_t *on, int16_t colour,
                  int16_t other) {
    barmaskedtwo(cellleft[first], celltop[row], cellright[last], cellbottom[row], cellcolumns,
                 cellrows, on, colour, other);
    if (numbersfit())
        for (int16_t col = first; col <= last; ++col)
            numbercell(col, row, on[cellleft[col]] ? colour : other);
    setfillstyle(SOLID_FILL, on[cellleft[last]] ? colour : other);
}

void paintcellcolumn(int16_t col, int16_t first, int16_t last, int16_t colour) {
    barmasked(cellleft[col], celltop[first], cellright[col], cellbottom[last], cellcolumns,
              cellrows, colour);
    if (onionshown())
        for (int16_t row = first; row <= last; ++row) onioncell(col, row, colour);
    if (numbersfit())
        for (int16_t row = first; row <= last; ++row) numbercell(col, row, colour);
    setfillstyle(SOLID_FILL, colour);
}

// Each stretch of cells whose preview pixels agree is painted as one.
void restorecellcolumn(int16_t col, int16_t first, int16_t last) {
    for (int16_t row = first; row <= last;) {
        int16_t colour = previewpixel(col, row), end = row;
        while (end < last && previewpixel(col, static_cast<int16_t>(end + 1)) == colour) ++end;
        paintcellcolumn(col, row, end, colour);
        row = static_cast<int16_t>(end + 1);
    }
}

// The preview's colours are copied out first: the bars' stores then never wait on loads from
// the same screen rows.
void restorecellrun(int16_t first, int16_t last, int16_t row) {
    uint8_t colours[ICON_MAX_WIDTH];
    int count = last - first + 1;
    std::memcpy(colours, &screenbuf[PREVIEW_TOP + row][previewx() + first],
                static_cast<size_t>(count));
    barspans(cellleft + first, cellright + first, colours, count, celltop[row], cellbottom[row]);
    if (onionshown())
        for (int16_t col = first; col <= last; ++col) onioncell(col, row, colours[col - first]);
    numberrun(first, last, row, colours);
    setfillstyle(SOLID_FILL, previewpixel(last, row));
}

// Cells never overlap, so painting them row by row, each row of cells in one pass, leaves the
// screen exactly as painting them one by one, column by column, would; the fill style ends as
// the last cell, the bottom-right one, leaves it.
void refreshgrid() {
    for (int16_t row = 0; row < iconh; ++row)
        restorecellrun(0, static_cast<int16_t>(iconw - 1), row);
}

void setcolournumbers(bool on) {
    colournumbers = on;
    refreshgrid();
}
