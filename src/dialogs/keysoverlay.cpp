// The command menu. It runs its own small loop while it is up, so nothing of the main loop's
// behaviour moves; the window's close request closes it and is left for the main loop. The lines
// that do not fit in the box scroll with the highlight.
#include "dialogs/keysoverlay.h"

#include <algorithm>

#include "dialogs/dialogs.h"
#include "platform/endrequest.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"

namespace {

// Sizes a centred box to the lines, saves what lies under it, then redraws and waits for an event
// until something closes it. step does all movement of the highlight and passes over headings,
// while first, the top line shown, follows the highlight. Each way out leaves the loop to the one
// restorearea at the end, and taken stays -1 unless a command was chosen.
constexpr int LINE_HEIGHT = 10;
constexpr int MARGIN = 8;
constexpr int SHOWN = (SCREEN_HEIGHT - 2 * MARGIN) / LINE_HEIGHT;
constexpr size_t WIDEST = (SCREEN_WIDTH - 2 * MARGIN) / 8;

// The corners are inclusive, and rows is how many lines show at once, which can be fewer than the
// menu has.
struct menubox {
    int left, top, right, bottom;
    int rows;
};

void drawmenu(const menubox &b, const std::vector<menuline> &lines, int first, int chosen) {
    setfillstyle(SOLID_FILL, 0);
    bar(b.left, b.top, b.right, b.bottom);
    setcolor(15);
    rectangle(b.left, b.top, b.right, b.bottom);
    for (int i = 0; i < b.rows && first + i < static_cast<int>(lines.size()); ++i) {
        const menuline &l = lines[static_cast<size_t>(first + i)];
        int y = b.top + MARGIN + i * LINE_HEIGHT;
        if (first + i == chosen) {
            setfillstyle(SOLID_FILL, 1);
            // The bar runs from y - 1 to y + 8, ten pixels or one LINE_HEIGHT, so bars on
            // neighbouring lines would meet without overlapping.
            bar(b.left + MARGIN - 2, y - 1, b.right - MARGIN + 2, y + 8);
        }
        drawtext(b.left + MARGIN, y, l.command ? 15 : 14, l.text, WIDEST);
    }
}

// Counts commands, not lines. With commands at 1, 2 and 4, two steps down from 1 end at 4. It
// stops at the last command it reached, and returns from unchanged when there is none that way.
// from may be -1 or the line count, which is how Home and End find the first and last command.
int step(const std::vector<menuline> &lines, int from, int by) {
    int n = static_cast<int>(lines.size()), at = from;
    for (int moved = 0; moved < std::abs(by);) {
        int next = at + (by > 0 ? 1 : -1);
        while (next >= 0 && next < n && !lines[static_cast<size_t>(next)].command)
            next += by > 0 ? 1 : -1;
        if (next < 0 || next >= n) break;
        at = next;
        ++moved;
    }
    return at;
}

}  // namespace

int showcommandmenu(const std::vector<menuline> &lines) {
    size_t widest = 0;
    // Longer lines are counted as WIDEST, the length at which drawmenu cuts them, so the box
    // cannot outgrow the screen.
    for (const menuline &l : lines) widest = std::max(widest, std::min(l.text.size(), WIDEST));
    menubox b;
    b.rows = std::min(static_cast<int>(lines.size()), SHOWN);
    int width = static_cast<int>(widest) * 8 + 2 * MARGIN,
        height = b.rows * LINE_HEIGHT + 2 * MARGIN;
    b.left = (SCREEN_WIDTH - width) / 2, b.top = (SCREEN_HEIGHT - height) / 2;
    b.right = b.left + width - 1, b.bottom = b.top + height - 1;
    savedarea covered;
    savearea(b.left, b.top, b.right, b.bottom, covered);

    int chosen = step(lines, -1, 1), first = 0, taken = -1;
    // The sign is tested first, so -1 is not used as an index. From here -1 means that nothing is
    // highlighted.
    if (chosen < 0 || !lines[static_cast<size_t>(chosen)].command) chosen = -1;
    for (;;) {
        // The headings above the first command stay in view at the top.
        if (chosen >= 0 && chosen < first) first = step(lines, chosen, -1) == chosen ? 0 : chosen;
        if (chosen >= first + b.rows) first = chosen - b.rows + 1;
        drawmenu(b, lines, first, chosen);
        dialogevent e = dialogwait();
        if (e.kind == dialogevent::CLOSE) break;
        if (e.kind == dialogevent::CLICK) {
            // The 1 added matches the highlight bar, which starts a pixel above its text. Division
            // rounds towards zero, so a click just above the first line would also give row 0; the
            // test against the top edge keeps it out.
            int row = (e.y - b.top - MARGIN + 1) / LINE_HEIGHT, at = first + row;
            if (e.x >= b.left && e.x <= b.right && e.y >= b.top + MARGIN - 1 && row < b.rows &&
                at < static_cast<int>(lines.size()) && lines[static_cast<size_t>(at)].command)
                taken = at;
            break;
        }
        if (e.kind != dialogevent::KEY) continue;
        if (e.key == KEY_UP)
            chosen = step(lines, chosen, -1);
        else if (e.key == KEY_DOWN)
            chosen = step(lines, chosen, 1);
        else if (e.key == KEY_PGUP)
            chosen = step(lines, chosen, -(b.rows - 1));
        else if (e.key == KEY_PGDN)
            chosen = step(lines, chosen, b.rows - 1);
        else if (e.key == KEY_HOME)
            chosen = step(lines, -1, 1);
        else if (e.key == KEY_END)
            chosen = step(lines, static_cast<int>(lines.size()), -1);
        else {
            // With nothing highlighted, Enter passes on -1, the same answer as closing the menu.
            if (e.key == KEY_ENTER) taken = chosen;
            break;
        }
    }
    restorearea(covered);
    return taken;
}
