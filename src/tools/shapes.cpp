// Rectangle and bar: built from cell lines, so the outline covers exactly the cells of the
// rectangular rubber band the editor showed between the same corners. The bar's rows take the
// fill pattern.
#include <utility>

#include "tools/patterns.h"
#include "tools/tools.h"

void drawrectangle(int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t colour) {
    plotline(ax, ay, ax, by, colour);
    plotline(ax, by, bx, by, colour);
    plotline(bx, by, bx, ay, colour);
    plotline(bx, ay, ax, ay, colour);
}

void drawbar(int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t colour) {
    int16_t top = ay, bottom = by;
    if (top > bottom) std::swap(top, bottom);
    for (int16_t row = top; row <= bottom; ++row) fillrun(ax, bx, row, colour);
}
