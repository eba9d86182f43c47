// The tool dispatch: applies the current mode of the mode table at the cursor cell in the
// drawing colour. Every mode but a freehand one first waits for the left button's release, so
// one press is one action (Paint paints on every pass while the button is held, which makes
// dragging leave a trail). The two-point modes share one anchor: the first application takes
// it, the second draws the shape between anchor and cursor; other modes leave it as it is.
// After every completed action the preview is captured into the image, so a save writes it at
// once.
#include "editor/editstate.h"
#include "image/imagestore.h"
#include "tools/modes.h"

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
    m.apply(anchorx, anchory, curx, cury, drawcolor);
    captureimage();
}
