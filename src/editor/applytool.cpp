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

// The shape from the anchor to the cursor.
void drawshape(int16_t colour) {
    switch (mode) {
        case MODE_LINE:
            plotline(anchorx, anchory, curx, cury, colour);
            break;
        case MODE_RECTANGLE:
            drawrectangle(anchorx, anchory, curx, cury, colour);
            break;
        case MODE_BAR:
            drawbar(anchorx, anchory, curx, cury, colour);
            break;
        case MODE_CIRCLE:
            drawellipse(anchorx, anchory, curx, cury, colour, false);
            break;
        case MODE_BALL:
            drawellipse(anchorx, anchory, curx, cury, colour, true);
            break;
        default:
            break;
    }
}

void paint(int16_t colour) {
    putpixel(previewx() + curx, PREVIEW_TOP + cury, colour);
    paintcell(curx, cury, colour);
}

}  // namespace

void applytool() {
    if (mode == MODE_PAINT) {
        drawmirrored(paint);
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
    drawmirrored(drawshape);
    captureimage();
}
