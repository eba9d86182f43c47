// The cell primitives. The preview holds the icon's pixels while the editor runs; each grid
// cell shows its preview pixel enlarged. Tools write a pixel into both; the cursor and the
// rubber band are painted on cells only and erased by painting the cells again from the preview.
#include <cstring>

#include "image/imagestore.h"
#include "platform/graphics.h"
#include "screen/layout.h"

void paintcell(int16_t col, int16_t row, int16_t colour) {
    cellrect r = cellrectangle(col, row);
    setfillstyle(SOLID_FILL, colour);
    bar(r.left, r.top, r.right, r.bottom);
}

void plotcell(int16_t col, int16_t row, int16_t colour) {
    paintcell(col, row, colour);
    putpixel(previewx() + col, PREVIEW_TOP + row, colour);
}

void paintcellrun(int16_t first, int16_t last, int16_t row, int16_t colour) {
    uint8_t colours[ICON_MAX_WIDTH];
    int count = last - first + 1;
    std::memset(colours, colour & 15, static_cast<size_t>(count));
    barspans(cellleft + first, cellright + first, colours, count, celltop[row], cellbottom[row]);
    setfillstyle(SOLID_FILL, colour);
}

void restorecellrun(int16_t first, int16_t last, int16_t row) {
    barspans(cellleft + first, cellright + first, &screenbuf[PREVIEW_TOP + row][previewx() + first],
             last - first + 1, celltop[row], cellbottom[row]);
    setfillstyle(SOLID_FILL, previewpixel(last, row));
}

// Cells never overlap, so painting them row by row, each row of cells in one pass, leaves the
// screen exactly as painting them one by one, column by column, would; the fill style ends as
// the last cell, the bottom-right one, leaves it.
void refreshgrid() {
    for (int16_t row = 0; row < iconh; ++row)
        restorecellrun(0, static_cast<int16_t>(iconw - 1), row);
}
