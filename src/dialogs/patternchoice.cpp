// The pattern choice: every fill pattern as a swatch in the drawing colour over the second
// colour, and the sixteen colours for the second colour under them. Arrows move between the
// swatches, C steps the second colour, Enter takes the pattern with the focus, a click on a
// swatch takes it and a click on a colour chooses the second colour; Esc leaves both as they
// were. The swatches show the pattern as it lies on the icon's first 24 x 24 pixels.
#include "dialogs/patternchoice.h"

#include <string>

#include "dialogs/dialogs.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "tools/patterns.h"

namespace {

constexpr int COLUMNS = 8, SWATCH = 24, GAP = 8;
constexpr int WIDTH = COLUMNS * (SWATCH + GAP) + GAP;
constexpr int LEFT = (SCREEN_WIDTH - WIDTH) / 2, RIGHT = LEFT + WIDTH - 1;
constexpr int TOP = 90, GRIDTOP = TOP + 20;
constexpr int ROWS = (PATTERN_COUNT + COLUMNS - 1) / COLUMNS;
constexpr int NAMEY = GRIDTOP + ROWS * (SWATCH + GAP);
constexpr int COLOURTOP = NAMEY + 22, COLOURW = (WIDTH - 2 * GAP) / 16, COLOURH = 12;
constexpr int HINTY = COLOURTOP + COLOURH + 8, BOTTOM = HINTY + 28;

box swatchbox(int p) {
    int left = LEFT + GAP + (p % COLUMNS) * (SWATCH + GAP);
    int top = GRIDTOP + (p / COLUMNS) * (SWATCH + GAP);
    return {left, top, left + SWATCH - 1, top + SWATCH - 1};
}

box colourbox(int c) {
    int left = LEFT + GAP + c * COLOURW;
    return {left, COLOURTOP, left + COLOURW - 2, COLOURTOP + COLOURH - 1};
}

void drawswatch(int p, int16_t colour, int16_t second, bool focused) {
    box b = swatchbox(p);
    for (int y = 0; y < SWATCH; ++y)
        for (int x = 0; x < SWATCH; ++x)
            putpixel(b.left + x, b.top + y,
                     patternon(static_cast<int16_t>(p), x, y) ? colour : second);
    setcolor(focused ? 14 : 1);
    rectangle(b.left - 2, b.top - 2, b.right + 2, b.bottom + 2);
}

void drawchoice(int focus, int16_t colour, int16_t second) {
    for (int p = 0; p < PATTERN_COUNT; ++p) drawswatch(p, colour, second, p == focus);
    setfillstyle(SOLID_FILL, 1);
    bar(LEFT + 1, NAMEY, RIGHT - 1, NAMEY + 7);
    std::string name = patternname(static_cast<int16_t>(focus));
    if (focus == PATTERN_USER && userpatternw == 0) name += " (none yet: Ctrl+U takes one)";
    drawtext(LEFT + GAP, NAMEY, 15, name);
    drawtext(LEFT + GAP, COLOURTOP - 10, 7, "Second colour:");
    for (int c = 0; c < 16; ++c) {
        box b = colourbox(c);
        setfillstyle(SOLID_FILL, c);
        bar(b.left, b.top, b.right, b.bottom);
        setcolor(c == second ? 15 : 1);
        rectangle(b.left - 1, b.top - 1, b.right + 1, b.bottom + 1);
    }
}

}  // namespace

bool choosepattern(int16_t colour, int16_t &pattern, int16_t &second) {
    savedarea covered;
    savearea(LEFT, TOP, RIGHT, BOTTOM, covered);
    drawpanel(LEFT, TOP, RIGHT, BOTTOM, "Fill pattern");
    drawtext(LEFT + GAP, HINTY, 7, "Arrows: pattern, C: 2nd colour");
    drawtext(LEFT + GAP, HINTY + 10, 7, "Enter, click: take; Esc: leave");
    int focus = pattern;
    int16_t chosen = second;
    bool taken = false;
    for (;;) {
        drawchoice(focus, colour, chosen);
        dialogevent e = dialogwait();
        if (e.kind == dialogevent::CLOSE) break;
        if (e.kind == dialogevent::CLICK) {
            int hit = -1;
            for (int p = 0; p < PATTERN_COUNT; ++p)
                if (swatchbox(p).holds(e.x, e.y)) hit = p;
            if (hit >= 0) {
                focus = hit;
                taken = true;
                break;
            }
            for (int c = 0; c < 16; ++c)
                if (colourbox(c).holds(e.x, e.y)) chosen = static_cast<int16_t>(c);
            continue;
        }
        if (e.kind != dialogevent::KEY) continue;
        if (e.key == KEY_ESC) break;
        if (e.key == KEY_ENTER || e.key == KEY_SPACE) {
            taken = true;
            break;
        }
        if (e.key == 'c' || e.key == 'C') chosen = static_cast<int16_t>((chosen + 1) % 16);
        if (e.key == KEY_LEFT && focus > 0) --focus;
        if (e.key == KEY_RIGHT && focus < PATTERN_COUNT - 1) ++focus;
        if (e.key == KEY_UP && focus >= COLUMNS) focus -= COLUMNS;
        if (e.key == KEY_DOWN && focus + COLUMNS < PATTERN_COUNT) focus += COLUMNS;
    }
    restorearea(covered);
    if (!taken) return false;
    pattern = static_cast<int16_t>(focus);
    second = chosen;
    return true;
}
