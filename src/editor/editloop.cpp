// The main loop. Each pass shows the pointer and polls without pause until a key arrives, the
// pointer moves to another cell or a button is down, blinking the cursor cell or the rubber
// band through eight colours on the clock meanwhile. It then hides the pointer, erases what it
// showed, moves the cursor to the pointer's cell and dispatches to a tool, a colour choice or a
// key command. The image's changes go into the undo history at the start of the next pass,
// so that a Paint drag, which paints on every pass while the button is held, is one change.
// A close request or a dropped file also ends the poll. Everything is drawn while the pointer is
// hidden: the driver draws the pointer over the screen on its own, and a drawing under it would be
// spoilt.
#include <string>

#include "editor/conflicts.h"
#include "editor/diskcheck.h"
#include "editor/editcommands.h"
#include "editor/editstate.h"
#include "editor/history.h"
#include "editor/iconsize.h"
#include "editor/recovery.h"
#include "image/imagestore.h"
#include "platform/endrequest.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/tickclock.h"
#include "screen/layout.h"
#include "tools/tools.h"

int16_t curx, cury;
int16_t mousecellx, mousecelly;
int16_t anchorx, anchory, anchorset;
int16_t drawcolor = 15;
int16_t mode = MODE_PAINT;
int16_t blinkphase;
int32_t blinkdue;
int16_t keycode;
int16_t mousex, mousey, buttons;
int16_t quitflag;
const char *iconname = "";

void reseteditstate() {
    curx = cury = 0;
    mousecellx = mousecelly = 0;
    anchorx = anchory = anchorset = 0;
    drawcolor = 15;
    mode = MODE_PAINT;
    blinkphase = 0;
    blinkdue = 0;
    keycode = 0;
    mousex = mousey = buttons = 0;
    quitflag = 0;
    forgetnotice();
    reseteditcommands();
    resetresizes();
}

namespace {

// The last pass painted with the left button, and the poll has not seen it up since.
bool dragging;

// The cursor alone, or the band of a two-point mode whose anchor is set.
modeband whatisshown() {
    return anchorset ? drawmodes[mode].band : BAND_NONE;
}

void drawmarks(int16_t c) {
    drawconflictmarks();
    switch (whatisshown()) {
        case BAND_NONE:
            paintcell(curx, cury, c);
            break;
        case BAND_LINE:
            gridline(anchorx, anchory, curx, cury, c);
            break;
        case BAND_RECTANGLE:
            gridline(anchorx, anchory, curx, anchory, c);
            gridline(curx, anchory, curx, cury, c);
            gridline(curx, cury, anchorx, cury, c);
            gridline(anchorx, cury, anchorx, anchory, c);
            break;
    }
    drawselectionmarks(c);
}

void erasemarks() {
    eraseselectionmarks();
    switch (whatisshown()) {
        case BAND_NONE:
            paintcell(curx, cury,
                      static_cast<int16_t>(getpixel(previewx() + curx, PREVIEW_TOP + cury)));
            break;
        case BAND_LINE:
            restoreline(anchorx, anchory, curx, cury);
            break;
        case BAND_RECTANGLE:
            restoreline(anchorx, anchory, anchorx, cury);
            restoreline(anchorx, cury, curx, cury);
            restoreline(curx, cury, curx, anchory);
            restoreline(curx, anchory, anchorx, anchory);
            break;
    }
    eraseconflictmarks();
}

void poll() {
    do {
        if (tickclock() > blinkdue) {
            blinkdue = tickclock() + 1;
            blinkphase = static_cast<int16_t>((blinkphase + 1) & 7);
        }
        if (!(blinkphase & 8)) {
            mousehide();
            drawmarks(static_cast<int16_t>(7 - (blinkphase & 7)));
            mouseshow();
            blinkphase |= 8;
        }
        if (kbhit()) {
            keycode = static_cast<int16_t>(getch());
            if (kbhit()) keycode = static_cast<int16_t>(256 + getch());
        }
        mouseread(&mousex, &mousey, &buttons);
        if (!(buttons & 1)) dragging = false;
        keeprecovery();
        cellpos cell;
        if (screentocell(mousex, mousey, cell)) {
            mousecellx = cell.col;
            mousecelly = cell.row;
        }
    } while (keycode == 0 && mousecellx == curx && mousecelly == cury && buttons == 0 &&
             !closewaiting() && !dropwaiting());
}

}  // namespace

void beginicon() {
    reseteditstate();
    resethistory();
    marksaved();
    resetrecovery();
    notedisk(iconname);
    resetconflicts();
    dragging = false;
}

void editloop() {
    retitle();
    mouseshow();
    blinkdue = tickclock();
    do {
        blinkphase = 0;
        keycode = 0;
        mouseshow();
        poll();
        mousehide();
        erasemarks();
        blinkphase = 0;
        curx = mousecellx;
        cury = mousecelly;
        if (!(dragging && (buttons & 1) && !(buttons & 2) && keycode != 32)) commitchange();
        dragging = false;
        if (takeclose()) closecommand();
        if (std::string dropped; takedrop(dropped)) dropcommand(dropped);
        if (quitflag) break;
        if (editstatetakes()) {
            clearnotice();
        } else if (keycode == 32) {
            keycode = 0;
            clearnotice();
            applytool();
        } else if (buttons & 2) {
            clearnotice();
            rightclick();
        } else if (!(buttons & 1)) {
            if (keycode != 0) clearnotice();
            keycommand(keycode);
        } else {
            clearnotice();
            mouseread(&mousex, &mousey, &buttons);
            if (onpalette(mousex, mousey)) {
                paletteclick();
            } else {
                applytool();
                dragging = drawmodes[mode].kind == KIND_FREEHAND;
            }
        }
        noteimage();
        refreshtiles();
        showunsaved();
    } while (!quitflag);
}
