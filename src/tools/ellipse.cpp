// Circle and ball: the ellipse inscribed in the rectangle of two corner cells, from a centre
// and radii that are multiples of one half. It is walked twice, by columns and by rows, so that
// both the flat and the steep parts of the outline are covered, and each point is rounded to a
// cell by adding one half and truncating.
//
// The arithmetic is extended precision, rounded to double only where a value is stored (t, the
// root and the loop value). This decides some cells: for the 2 x 4 rectangle the row walk's t
// at y = 1.5 is 2^-66 rather than 0, which fills the corner cells (0,0) and (0,3).
//
// Every cell of a ball, its outline too, takes the fill pattern's colour.
#include "image/imagestore.h"
#include "platform/extreal.h"
#include "platform/graphics.h"
#include "screen/layout.h"
#include "tools/patterns.h"
#include "tools/tools.h"

namespace {

// Rounds a non-negative offset position to a cell: halves go up.
int16_t roundcell(extreal v) {
    return static_cast<int16_t>(exttrunc(v + extreal(0.5)));
}

// The four images of a point; with the pattern, they take its colours at their cells.
void plotpoints4(double a, double b, double cx, double cy, int16_t colour, bool pattern) {
    extreal ea = a, eb = b, ecx = cx, ecy = cy;
    int16_t right = roundcell(ecx + ea), left = roundcell(ecx - ea);
    int16_t lower = roundcell(ecy + eb), upper = roundcell(ecy - eb);
    const int16_t cols[4] = {right, left, right, left};
    const int16_t rows[4] = {lower, lower, upper, upper};
    int16_t colours[4] = {colour, colour, colour, colour};
    if (pattern)
        for (int i = 0; i < 4; ++i) colours[i] = patterncolour(cols[i], rows[i], colour);
    for (int i = 0; i < 4; ++i) paintcell(cols[i], rows[i], colours[i]);
    for (int i = 0; i < 4; ++i) putpixel(previewx() + cols[i], PREVIEW_TOP + rows[i], colours[i]);
}

}  // namespace

void plotellipse4(double a, double b, double cx, double cy, int16_t colour) {
    plotpoints4(a, b, cx, cy, colour, false);
}

namespace {

// The walk of drawellipse, made twice: PATTERN paints a ball's cells in the fill pattern; without
// it the walk is the plain one, whose extended-precision values stay in registers through it.
template <bool PATTERN>
void walkellipse(int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t colour, bool filled) {
    double cx = todouble(extreal(ax + bx) / extreal(2));
    double cy = todouble(extreal(ay + by) / extreal(2));
    extreal drx = extreal(cx) - extreal(ax), dry = extreal(cy) - extreal(ay);
    double rx = todouble(drx < extreal(0) ? extreal(0) - drx : drx);
    double ry = todouble(dry < extreal(0) ? extreal(0) - dry : dry);
    double rx2 = todouble(extreal(rx) * extreal(rx));
    double ry2 = todouble(extreal(ry) * extreal(ry));

    if (rx != 0) {
        for (double x = rx; x >= 0; x = todouble(extreal(x) - extreal(1))) {
            double t =
                todouble(extreal(ry2) - ((extreal(ry2) / extreal(rx2)) * extreal(x)) * extreal(x));
            if (t < 0) continue;
            plotpoints4(x, todouble(extsqrt(extreal(t))), cx, cy, colour, PATTERN);
        }
    }
    if (ry != 0) {
        for (double y = ry; y >= 0; y = todouble(extreal(y) - extreal(1))) {
            double t =
                todouble(extreal(rx2) - ((extreal(rx2) / extreal(ry2)) * extreal(y)) * extreal(y));
            if (t < 0) continue;
            double x = todouble(extsqrt(extreal(t)));
            if (!filled) {
                plotellipse4(x, y, cx, cy, colour);
                continue;
            }
            extreal ex = x, ey = y, ecx = cx, ecy = cy;
            int16_t left = roundcell(ecx - ex), right = roundcell(ecx + ex);
            if constexpr (PATTERN) {
                fillpatternrun(left, right, roundcell(ecy - ey), colour);
                fillpatternrun(left, right, roundcell(ecy + ey), colour);
            } else {
                plotline(left, roundcell(ecy - ey), right, roundcell(ecy - ey), colour);
                plotline(left, roundcell(ecy + ey), right, roundcell(ecy + ey), colour);
            }
        }
    }
}

}  // namespace

void drawellipse(int16_t ax, int16_t ay, int16_t bx, int16_t by, int16_t colour, bool filled) {
    if (filled && patterned())
        walkellipse<true>(ax, ay, bx, by, colour, filled);
    else
        walkellipse<false>(ax, ay, bx, by, colour, filled);
}
