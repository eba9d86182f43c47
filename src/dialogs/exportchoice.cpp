// The PNG export's screen: the file it writes, the pixel size (Left and Right, or + and -, from
// 1 to 16), the 4:3 rows (A or Space turns them on and off), and Export or Cancel (Tab moves
// between them, Enter takes the focused one, E and C take theirs, Esc cancels). A click on a
// button takes it; a click on the size or the rows changes them.
#include "dialogs/exportchoice.h"

#include <string>

#include "dialogs/dialogs.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"

namespace {

constexpr int LEFT = 160, RIGHT = 479, TOP = 110, BOTTOM = 220;
constexpr int SIZEY = TOP + 44, ROWSY = TOP + 58, BUTTONY = BOTTOM - 22;
constexpr int EXPORTX = LEFT + 80, CANCELX = RIGHT - 80 - (8 * 6 + 16);  // "Cancel"

void drawchoice(const std::string &file, int scale, bool aspect, int focus) {
    drawpanel(LEFT, TOP, RIGHT, BOTTOM, "Export PNG");
    drawtext(LEFT + 8, TOP + 20, 15, pathtail(file, 38));
    drawtext(LEFT + 8, SIZEY, 15,
             "Pixel size:  < " + std::to_string(scale) + " x " + std::to_string(scale) + " >");
    drawtext(LEFT + 8, ROWSY, 15, std::string("4:3 rows:    [") + (aspect ? "X" : " ") + "]");
    drawtext(LEFT + 8, ROWSY + 14, 7, "Left/Right: size, A: 4:3 rows");
    drawbutton(EXPORTX, BUTTONY, buttonwidth("Export"), "Export", focus == 0);
    drawbutton(CANCELX, BUTTONY, buttonwidth("Cancel"), "Cancel", focus == 1);
}

}  // namespace

bool chooseexport(const std::string &file, int &scale, bool &aspect) {
    savedarea covered;
    savearea(LEFT, TOP, RIGHT, BOTTOM, covered);
    int focus = 0;
    bool taken = false;
    for (;;) {
        drawchoice(file, scale, aspect, focus);
        dialogevent e = dialogwait();
        if (e.kind == dialogevent::CLOSE) break;
        if (e.kind == dialogevent::CLICK) {
            box exportbox{EXPORTX, BUTTONY, EXPORTX + buttonwidth("Export") - 1,
                          BUTTONY + BUTTON_HEIGHT - 1};
            box cancelbox{CANCELX, BUTTONY, CANCELX + buttonwidth("Cancel") - 1,
                          BUTTONY + BUTTON_HEIGHT - 1};
            if (exportbox.holds(e.x, e.y)) {
                taken = true;
                break;
            }
            if (cancelbox.holds(e.x, e.y)) break;
            if (box{LEFT, SIZEY, RIGHT, SIZEY + 7}.holds(e.x, e.y))
                scale = scale % 16 + 1;
            else if (box{LEFT, ROWSY, RIGHT, ROWSY + 7}.holds(e.x, e.y))
                aspect = !aspect;
            continue;
        }
        if (e.kind != dialogevent::KEY) continue;
        if (e.key == KEY_ESC || e.key == 'c' || e.key == 'C') break;
        if (e.key == 'e' || e.key == 'E') {
            taken = true;
            break;
        }
        if (e.key == KEY_ENTER) {
            taken = focus == 0;
            break;
        }
        if (e.key == KEY_TAB || e.key == KEY_SHIFT_TAB) focus = 1 - focus;
        if ((e.key == KEY_RIGHT || e.key == '+') && scale < 16) ++scale;
        if ((e.key == KEY_LEFT || e.key == '-') && scale > 1) --scale;
        if (e.key == 'a' || e.key == 'A' || e.key == KEY_SPACE) aspect = !aspect;
    }
    restorearea(covered);
    return taken;
}
