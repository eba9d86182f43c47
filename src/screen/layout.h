// The editor screen: the fixed layout, the grid geometry that maps icon pixels to enlarged
// cells, and the cell primitives that keep the grid and the preview in step.
#pragma once

#include <cstdint>

// Cell size (equal once set up; horizontal arithmetic uses cellw, vertical cellh) and the
// screen position of the grid's first vertical and horizontal line.
extern double cellw, cellh;
extern int16_t gridx, gridy;

struct cellpos {
    int16_t col, row;
};
struct screenpos {
    int16_t x, y;
};

void drawscreen(const char *name);
void computegeometry();
void drawgridlines();
// The cell under a screen point; false when the point is not strictly inside the grid.
bool screentocell(int16_t x, int16_t y, cellpos &cell);
screenpos cellcentre(int16_t col, int16_t row);

// Grid line positions and the cell rectangle, in the grid's extended-precision arithmetic.
int16_t gridlinex(int i);
int16_t gridliney(int j);
struct cellrect {
    int16_t left, top, right, bottom;
};
cellrect cellrectangle(int16_t col, int16_t row);

void paintcell(int16_t col, int16_t row, int16_t colour);
void plotcell(int16_t col, int16_t row, int16_t colour);
// The colour of an icon pixel in the preview, or 16 outside the icon.
int16_t previewpixel(int16_t col, int16_t row);
void refreshgrid();

constexpr int16_t OUTSIDE = 16;
