// The drawing tools: the cell line rasteriser and the shapes of the seven drawing modes. Each
// writes icon pixels into the grid cells and the preview together; none captures the image
// (the tool dispatch does that once the shape is complete).
#pragma once

#include <cstdint>

// One walk over the cells from (x1, y1) to (x2, y2), the same cells in the same order whichever
// end comes first. gridline paints the cells on the grid only, plotline on the grid and in the
// preview, restoreline repaints them on the grid from the preview.
void gridline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void plotline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void restoreline(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// The outline and the filled rectangle with (ax, ay) and (bx, by) as opposite corners.
void drawrectangle(int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t colour);
void drawbar(int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t colour);

// The ellipse inscribed in the rectangle of the two corners: outline, or filled.
void drawellipse(int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t colour, bool filled);
void plotellipse4(double a, double b, double cx, double cy, int16_t colour);

// Replaces the colour of the region of one colour around (x, y), neighbours across edges.
void fillregion(int16_t x, int16_t y, int16_t colour);
