// The cell line rasteriser. Every straight run of cells the editor draws, erases or fills goes
// through this one walk. The rubber band is drawn with gridline and erased with restoreline,
// and the finished line drawn with plotline, over the same end points, so all three must visit
// the same cells: the ends are ordered along the major axis first, which makes the walk
// independent of which end is given first.
//
// The accumulator is compared with the full major difference before each cell, so the minor
// coordinate steps as late as possible; this is deliberately not the midpoint line.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "image/imagestore.h"
#include "platform/graphics.h"
#include "screen/layout.h"
#include "tools/tools.h"

namespace {

// The walk runs in major and minor coordinates (u, v): x and y for a line at most as steep as a
// diagonal (ties go to x), y and x for a steeper one.
template <typename visit>
void cellwalk(int16_t x1, int16_t y1, int16_t x2, int16_t y2, visit plot) {
    int16_t dx = static_cast<int16_t>(std::abs(x2 - x1));
    int16_t dy = static_cast<int16_t>(std::abs(y2 - y1));
    if (dx == 0 && dy == 0) {
        plot(x1, y1);
        return;
    }
    bool ymajor = dy > dx;
    int16_t u1 = ymajor ? y1 : x1, v1 = ymajor ? x1 : y1;
    int16_t u2 = ymajor ? y2 : x2, v2 = ymajor ? x2 : y2;
    int16_t du = ymajor ? dy : dx, dv = ymajor ? dx : dy;
    if (u1 > u2) std::swap(u1, u2), std::swap(v1, v2);
    int16_t step = v2 - v1 >= 0 ? 1 : -1;
    int16_t acc = 0;
    for (int16_t u = u1, v = v1; u <= u2; ++u, acc = static_cast<int16_t>(acc + dv)) {
        if (acc >= du) acc = static_cast<int16_t>(acc - du), v = static_cast<int16_t>(v + step);
        if (ymajor)
            plot(v, u);
        else
            plot(u, v);
    }
}

}  // namespace

// A horizontal walk visits the cells of one row from the left end to the right, a vertical one
// those of a column from the top down: those are painted (or restored) as one run, and plotline's
// preview pixels as one bar in the fill style the run leaves, which gives the same screen and fill
// style as going cell by cell. Bars, balls, floods and the rubber band's rectangles are made of
// such lines.
void gridline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    if (y1 == y2) {
        paintcellrun(std::min(x1, x2), std::max(x1, x2), y1, colour);
        return;
    }
    if (x1 == x2) {
        paintcellcolumn(x1, std::min(y1, y2), std::max(y1, y2), colour);
        return;
    }
    cellwalk(x1, y1, x2, y2, [colour](int16_t x, int16_t y) { paintcell(x, y, colour); });
}

void plotline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    if (y1 == y2) {
        paintcellrun(std::min(x1, x2), std::max(x1, x2), y1, colour);
        bar(previewx() + std::min(x1, x2), PREVIEW_TOP + y1, previewx() + std::max(x1, x2),
            PREVIEW_TOP + y1);
        return;
    }
    cellwalk(x1, y1, x2, y2, [colour](int16_t x, int16_t y) { plotcell(x, y, colour); });
}

void restoreline(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (y1 == y2) {
        restorecellrun(std::min(x1, x2), std::max(x1, x2), y1);
        return;
    }
    if (x1 == x2) {
        restorecellcolumn(x1, std::min(y1, y2), std::max(y1, y2));
        return;
    }
    cellwalk(x1, y1, x2, y2, [](int16_t x, int16_t y) { paintcell(x, y, previewpixel(x, y)); });
}
