// The tool dispatch: applies the current mode at the cursor cell in the drawing colour. Every
// mode but Paint first waits for the left button's release, so one press is one action (Paint
// paints on every pass while the button is held, which makes dragging leave a trail). The five
// two-point modes share one anchor: the first application takes it, the second draws the shape
// between anchor and cursor. After every completed action the preview is captured into the
// image, so a save writes it at once. With mirror drawing on, each action also draws its images
// about the icon's centre lines, within the same action and so the same undo step.
#include "editor/editcommands.h"
#include "editor/editstate.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "screen/layout.h"
#include "tools/tools.h"

namespace {

void drawshape(int16_t ax, int16_t ay, int16_t bx, int16_t by) {
    switch (mode) {
        case MODE_LINE:
            plotline(ax, ay, bx, by, drawcolor);
            break;
        case MODE_RECTANGLE:
            drawrectangle(ax, ay, bx, by, drawcolor);
            break;
        case MODE_BAR:
            drawbar(ax, ay, bx, by, drawcolor);
            break;
        case MODE_CIRCLE:
            drawellipse(ax, ay, bx, by, drawcolor, false);
            break;
        case MODE_BALL:
            drawellipse(ax, ay, bx, by, drawcolor, true);
            break;
        default:
            break;
    }
}

}  // namespace

void applytool() {
    if (mode == MODE_PAINT) {
        for (int k = 0; k < 4; ++k) {
            if (!mirrordrawn(k)) continue;
            int16_t x = mirrorx(k, curx), y = mirrory(k, cury);
            putpixel(previewx() + x, PREVIEW_TOP + y, drawcolor);
            paintcell(x, y, drawcolor);
        }
        captureimage();
        return;
    }
    waitrelease(1);
    if (mode == MODE_FLOOD) {
        for (int k = 0; k < 4; ++k)
            if (mirrordrawn(k)) fillregion(mirrorx(k, curx), mirrory(k, cury), drawcolor);
        captureimage();
        return;
    }
    if (!anchorset) {
        anchorx = curx;
        anchory = cury;
        anchorset = 1;
        return;
    }
    anchorset = 0;
    for (int k = 0; k < 4; ++k)
        if (mirrordrawn(k))
            drawshape(mirrorx(k, anchorx), mirrory(k, anchory), mirrorx(k, curx), mirrory(k, cury));
    captureimage();
}
