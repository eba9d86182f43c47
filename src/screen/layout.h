// The editor screen: the fixed layout, the grid geometry that maps icon pixels to enlarged
// cells, and the cell primitives that keep the grid and the preview in step.
#pragma once

#include <cstdint>

#include "image/iconfile.h"
#include "image/imagestore.h"
#include "platform/graphics.h"

// The palette under the preview's box: two rows of eight swatches, each in a cell of
// SWATCH_WIDTH x SWATCH_HEIGHT pixels with a one-pixel gap right and below.
constexpr int16_t PALETTE_TOP = PREVIEW_BOTTOM + 1;
constexpr int16_t SWATCH_WIDTH = 24;
constexpr int16_t SWATCH_HEIGHT = 12;
// Whether a click at (x, y) is on the palette.
inline bool onpalette(int16_t x, int16_t y) {
    return x >= PANEL_LEFT && y >= PALETTE_TOP;
}

// Cell size (equal once set up; horizontal arithmetic uses cellw, vertical cellh) and the
// screen position of the grid's first vertical and horizontal line.
extern double cellw, cellh;
extern int16_t gridx, gridy;

constexpr int16_t OUTSIDE = 16;

struct cellpos {
    int16_t col, row;
};
struct screenpos {
    int16_t x, y;
};

void drawscreen(const char *name);
// The file name in the panel replaced, after the icon was saved under another name.
void showfilename(const char *name);
// The icon's width and height under the file name; drawn in black, they are erased.
void drawsizelabels(int16_t colour);
void computegeometry();
void drawgridlines();
// The cell under a screen point; false when the point is not strictly inside the grid.
bool screentocell(int16_t x, int16_t y, cellpos &cell);
screenpos cellcentre(int16_t col, int16_t row);

// The grid lines and the cell edges of every column and row, set by computegeometry in the
// grid's extended-precision arithmetic: vertical line i at linex[i] = trunc(gridx + i * cellw),
// and column col from cellleft[col] = trunc((gridx + col * cellw) + 1) to cellright[col] =
// trunc((gridx + (col + 1) * cellw) - 1); likewise liney, celltop and cellbottom with gridy and
// cellh.
extern int16_t linex[ICON_MAX_WIDTH + 1], liney[ICON_MAX_HEIGHT + 1];
extern int16_t cellleft[ICON_MAX_WIDTH], cellright[ICON_MAX_WIDTH];
extern int16_t celltop[ICON_MAX_HEIGHT], cellbottom[ICON_MAX_HEIGHT];
// The screen's columns and rows that lie inside a cell, 0xFF, and those of the grid lines and
// beyond the grid, 0: the masks that paint a run of cells in one pass (barmasked).
extern uint8_t cellcolumns[SCREEN_WIDTH], cellrows[SCREEN_HEIGHT];
inline int16_t gridlinex(int i) {
    return linex[i];
}
inline int16_t gridliney(int j) {
    return liney[j];
}

struct cellrect {
    int16_t left, top, right, bottom;
};
inline cellrect cellrectangle(int16_t col, int16_t row) {
    return {cellleft[col], celltop[row], cellright[col], cellbottom[row]};
}

void paintcell(int16_t col, int16_t row, int16_t colour);
void plotcell(int16_t col, int16_t row, int16_t colour);
// Cells first..last (first <= last) of one row in one colour, the same as paintcell of each
// from first to last; restorecellrun paints each in the colour of its preview pixel.
void paintcellrun(int16_t first, int16_t last, int16_t row, int16_t colour);
void restorecellrun(int16_t first, int16_t last, int16_t row);
// Cells first..last of one row in two colours: colour where on marks the screen columns a cell
// covers (indexed by screen x, 0xFF or 0, the same for all of a cell's columns), else other.
void paintcelltwo(int16_t first, int16_t last, int16_t row, const uint8_t *on, int16_t colour,
                  int16_t other);
// Cells first..last (first <= last) of one column, the same as paintcell of each from first to
// last; restorecellcolumn paints each in the colour of its preview pixel.
void paintcellcolumn(int16_t col, int16_t first, int16_t last, int16_t colour);
void restorecellcolumn(int16_t col, int16_t first, int16_t last);
// The colour of an icon pixel in the preview, or 16 outside the icon.
inline int16_t previewpixel(int16_t col, int16_t row) {
    if (col < 0 || row < 0 || col >= iconw || row >= iconh) return OUTSIDE;
    return static_cast<int16_t>(screenbuf[PREVIEW_TOP + row][previewx() + col]);
}
void refreshgrid();

// The onion skin: up to two other pictures of the icon's size (one colour number a pixel, row
// by row; null for none), the one before and the one after, shown through in the grid only. A
// cell whose own pixel (in the preview) differs from such a picture's pixel gets a small square of
// that pixel's colour inside it (the one before up and left of the one after when both show), so
// the other picture is seen without being taken for the icon's own pixels; cells too small for a
// square inside them show none. The preview and the image never hold it.
struct onionlayer {
    const uint8_t *before = nullptr, *after = nullptr;
    int16_t width = 0, height = 0;
};
extern onionlayer onion;
// Whether the onion skin shows over the grid of the icon as it is now.
inline bool onionshown() {
    return (onion.before || onion.after) && onion.width == iconw && onion.height == iconh;
}
// The onion's squares in the cell, just painted in colour (which the fill style is left at).
void onioncell(int16_t col, int16_t row, int16_t colour);

// The tiled preview: copies of the icon beside and below the preview. refreshtiles brings them
// up to date with the icon (all of them after a change of size); forgettiles, for a screen
// drawn afresh, has them all drawn again at the next refresh.
extern bool tiledpreview;
void settiledpreview(bool on);
void refreshtiles();
void forgettiles();

// Colour numbers: each grid cell large enough shows its pixel's colour as a hex digit, in black
// or white, whichever stands out from what the cell is painted in. Only the grid shows them.
extern bool colournumbers;
void setcolournumbers(bool on);
