// The tool dispatch: applies the current mode at the cursor cell in the drawing colour. Every
// mode but Paint first waits for the left button's release, so one press is one action (Paint
// paints on every pass while the button is held, which makes dragging leave a trail). The five
// two-point modes share one anchor: the first application takes it, the second draws the shape
// between anchor and cursor. After every completed action the preview is captured into the
// image, so a save writes it at once.
#include "editor/editstate.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "screen/layout.h"
#include "tools/tools.h"

namespace {

void drawshape() {
    switch (mode) {
        case MODE_LINE:
            plotline(anchorx, anchory, curx, cury, drawcolor);
            break;
        case MODE_RECTANGLE:
            drawrectangle(anchorx, anchory, curx, cury, drawcolor);
            break;
        case MODE_BAR:
            drawbar(anchorx, anchory, curx, cury, drawcolor);
            break;
        case MODE_CIRCLE:
            drawellipse(anchorx, anchory, curx, cury, drawcolor, false);
            break;
        case MODE_BALL:
            drawellipse(anchorx, anchory, curx, cury, drawcolor, true);
            break;
        default:
            break;
    }
}

}  // namespace

void applytool() {
    if (mode == MODE_PAINT) {
        putpixel(previewx() + curx, PREVIEW_TOP + cury, drawcolor);
        captureimage();
        paintcell(curx, cury, drawcolor);
        return;
    }
    waitrelease(1);
    if (mode == MODE_FLOOD) {
        fillregion(curx, cury, drawcolor);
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
    drawshape();
    captureimage();
}
