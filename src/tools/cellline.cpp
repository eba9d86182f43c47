// The cell line rasteriser. Every straight run of cells the editor draws, erases or fills goes
// through this one walk. The rubber band is drawn with gridline and erased with restoreline,
// and the finished line drawn with plotline, over the same end points, so all three must visit
// the same cells: the ends are ordered along the major axis first, which makes the walk
// independent of which end is given first.
//
// The accumulator is compared with the full major difference before each cell, so the minor
// coordinate steps as late as possible; this is deliberately not the midpoint line.
#include <cstdlib>

#include "image/imagestore.h"
#include "platform/graphics.h"
#include "screen/layout.h"
#include "tools/tools.h"

namespace {

template <typename visit>
void cellwalk(int16_t x1, int16_t y1, int16_t x2, int16_t y2, visit plot) {
    int16_t dx = static_cast<int16_t>(std::abs(x2 - x1));
    int16_t dy = static_cast<int16_t>(std::abs(y2 - y1));
    if (dx == 0 && dy == 0) {
        plot(x1, y1);
        return;
    }
    if (dx >= dy) {
        if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
        int16_t step = y2 - y1 >= 0 ? 1 : -1;
        int16_t acc = 0;
        for (int16_t x = x1, y = y1; x <= x2; ++x, acc = static_cast<int16_t>(acc + dy)) {
            if (acc >= dx) acc = static_cast<int16_t>(acc - dx), y = static_cast<int16_t>(y + step);
            plot(x, y);
        }
    } else {
        if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
        int16_t step = x2 - x1 >= 0 ? 1 : -1;
        int16_t acc = 0;
        for (int16_t y = y1, x = x1; y <= y2; ++y, acc = static_cast<int16_t>(acc + dx)) {
            if (acc >= dy) acc = static_cast<int16_t>(acc - dy), x = static_cast<int16_t>(x + step);
            plot(x, y);
        }
    }
}

}  // namespace

void gridline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    cellwalk(x1, y1, x2, y2, [colour](int16_t x, int16_t y) { paintcell(x, y, colour); });
}

void plotline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    cellwalk(x1, y1, x2, y2, [colour](int16_t x, int16_t y) { plotcell(x, y, colour); });
}

void restoreline(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    cellwalk(x1, y1, x2, y2, [](int16_t x, int16_t y) { paintcell(x, y, previewpixel(x, y)); });
}
