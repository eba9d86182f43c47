// The tool dispatch: applies the current mode of the mode table at the cursor cell in the
// drawing colour. Every mode but a freehand one first waits for the left button's release, so
// one press is one action (Paint paints on every pass while the button is held, which makes
// dragging leave a trail). The two-point modes share one anchor: the first application takes
// it, the second draws the shape between anchor and cursor; other modes leave it as it is.
// After every completed action the preview is captured into the image, so a save writes it at
// once. With mirror drawing on, each action also draws its images about the icon's centre
// lines, within the same action and so the same undo step.
#include "editor/editcommands.h"
#include "editor/editstate.h"
#include "image/imagestore.h"
#include "tools/modes.h"

namespace {

// The current mode's drawing: between the anchor and the cursor, or at the cursor.
void drawcurrent(int16_t colour) {
    drawmodes[mode].apply(anchorx, anchory, curx, cury, colour);
}

}  // namespace

void applytool() {
    const drawmode &m = drawmodes[mode];
    if (m.kind != KIND_FREEHAND) waitrelease(1);
    if (m.kind == KIND_TWOPOINT) {
        if (!anchorset) {
            anchorx = curx;
            anchory = cury;
            anchorset = 1;
            return;
        }
        anchorset = 0;
    }
    // A fill starts from each mirrored image of the cursor in turn, on the picture as it is.
    if (m.kind == KIND_FILL) {
        for (int k = 0; k < 4; ++k)
            if (mirrordrawn(k)) m.apply(0, 0, mirrorx(k, curx), mirrory(k, cury), drawcolor);
    } else {
        drawmirrored(drawcurrent);
    }
    captureimage();
}
