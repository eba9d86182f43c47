// The set view, over the whole screen: the folder's path, then a page of places, one an icon,
// each its picture above its name and size. Every place is as large as the set's largest icon
// needs (within the most a page can give while keeping two rows), so a set of small icons shows
// many at once; an icon larger than its place is drawn scaled down by the smallest whole factor
// that fits, one pixel of each square of that many. Only the places on the page are drawn.
#include <algorithm>

#include "dialogs/dialogs.h"
#include "platform/graphics.h"

namespace {

// Lays the set out once in layoutfor, then redraws the page and waits for an event until a choice
// is made. Drawing and click tests share placebox, so both agree on where an icon lies. Nothing in
// the set is changed here: the function returns the kind of action and the index it applies to,
// and acting on it is left to the caller.
constexpr int TOP = 28, BOTTOM = 316, LEFT = 16, RIGHT = 623, KEYS_Y = 322, FOOT_Y = 334;
// At these limits a place is 200 x 144 pixels, so the page of 608 x 289 holds three columns and
// two rows. A taller area would lose the second row.
constexpr int AREA_WIDEST = 192, AREA_TALLEST = 120, NAME_CHARS = 12;

// The area is the room for the picture alone; the place adds the text and the edges. 16 x 16 is
// the least area, which also serves a set that is empty or has no readable icon.
struct layout {
    int areaw = 16, areah = 16, placew = 0, placeh = 0, cols = 1, rows = 1;
};

layout layoutfor(const std::vector<setentry> &entries) {
    layout l;
    for (const setentry &e : entries) {
        l.areaw = std::max(l.areaw, std::min(e.width, AREA_WIDEST));
        l.areah = std::max(l.areah, std::min(e.height, AREA_TALLEST));
    }
    // A place is never narrower than a 12 character name. Icons of 16 x 16 give places of 104 x
    // 40, so five columns and seven rows.
    l.placew = std::max(l.areaw, 8 * NAME_CHARS) + 8;
    l.placeh = l.areah + 24;
    l.cols = std::max(1, (RIGHT - LEFT + 1) / l.placew);
    l.rows = std::max(1, (BOTTOM - TOP + 1) / l.placeh);
    return l;
}

// The whole factor an icon is drawn scaled down by in its place.
int factorfor(const layout &l, const setentry &e) {
    // The division rounds up, so a partly filled last column counts. An icon 385 wide in an area
    // of 192 needs 3, since half of it is still 193. The loop ends because a large enough factor
    // brings both sides down to 1.
    int f = 1;
    while ((e.width + f - 1) / f > l.areaw || (e.height + f - 1) / f > l.areah) ++f;
    return f;
}

// slot counts from the first icon on the page, not from the start of the set. With five columns of
// 104 x 40, slot 7 is the third in the second row, at 224, 68. Taking 2 off leaves a one pixel gap
// between places.
box placebox(const layout &l, int slot) {
    int left = LEFT + (slot % l.cols) * l.placew, top = TOP + (slot / l.cols) * l.placeh;
    return {left, top, left + l.placew - 2, top + l.placeh - 2};
}

void drawplace(const layout &l, const setentry &e, const box &b, bool chosen) {
    setfillstyle(SOLID_FILL, 0);
    bar(b.left, b.top, b.right, b.bottom);
    // The current icon's frame lies one pixel inside the frame of the chosen one, so both show
    // when they are the same icon.
    if (e.current) {
        setcolor(14);
        rectangle(b.left + 1, b.top + 1, b.right - 1, b.bottom - 1);
    }
    if (chosen) {
        setcolor(15);
        rectangle(b.left, b.top, b.right, b.bottom);
    }
    int x0 = b.left + 4, y0 = b.top + 3;
    // A width of 0 marks an entry that is no icon, and its pixels are not touched.
    if (e.width > 0) {
        // Rounding up still keeps each sample inside the icon: 385 wide with factor 3 draws 129
        // columns, and the last reads column 128 * 3 = 384.
        int f = factorfor(l, e), w = (e.width + f - 1) / f, h = (e.height + f - 1) / f;
        x0 += (l.areaw - w) / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                putpixel(
                    x0 + x, y0 + y,
                    e.pixels[static_cast<size_t>(y * f) * e.width + static_cast<size_t>(x * f)]);
    } else {
        drawtext(x0, y0, 12, "? no icon");
    }
    std::string name = (e.unsaved ? "*" : "") + e.name;
    // The name starts right below the picture area and the size ten pixels lower, both measured
    // from the bottom so that they line up across a row.
    drawtext(b.left + 4, b.bottom - 19, e.open ? 10 : 15, pathtail(name, NAME_CHARS));
    std::string size =
        e.width > 0 ? std::to_string(e.width) + " x " + std::to_string(e.height) : "not an icon";
    drawtext(b.left + 4, b.bottom - 9, 7, size);
}

}  // namespace

// selected is read as the starting choice and keeps the final one after the return. reason is
// shown at the foot for as long as the view is up.
setchoice setview(const std::string &folder, const std::vector<setentry> &entries, int &selected,
                  const std::string &reason) {
    savedarea covered;
    savearea(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1, covered);
    const layout l = layoutfor(entries);
    const int count = static_cast<int>(entries.size()), page = l.cols * l.rows;
    // An empty set is handled apart because std::clamp must not be given an upper bound below the
    // lower one.
    selected = count == 0 ? 0 : std::clamp(selected, 0, count - 1);
    // Moves by whole rows, so each icon keeps its column. With five columns and a page of 35,
    // choosing icon 36 moves first to 5, and icons 5 to 39 show.
    int first = 0;
    setchoice choice;
    drawpanel(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1, "Pixomat 1.10 - Set");
    drawtext(16, 15, 14, pathtail(folder + " (" + std::to_string(count) + ")", 75));
    drawtext(16, KEYS_Y, 7, "Enter/click open  N new  U duplicate  Del delete  [ ] move  Esc back");
    for (bool done = false; !done;) {
        // The page follows the choice a row at a time.
        while (selected < first) first -= l.cols;
        while (selected >= first + page) first += l.cols;
        setfillstyle(SOLID_FILL, 1);
        bar(LEFT, TOP, RIGHT, BOTTOM);
        bar(16, FOOT_Y, RIGHT, FOOT_Y + 7);
        if (count == 0) drawtext(LEFT + 4, TOP + 4, 8, "(no icons in this folder)");
        for (int i = first; i < count && i < first + page; ++i)
            drawplace(l, entries[static_cast<size_t>(i)], placebox(l, i - first), i == selected);
        // The caller's reason hides the fault of the selected entry.
        std::string foot = reason;
        if (foot.empty() && count > 0 && !entries[static_cast<size_t>(selected)].fault.empty())
            foot = entries[static_cast<size_t>(selected)].name + ": " +
                   entries[static_cast<size_t>(selected)].fault;
        drawtext(16, FOOT_Y, 12, foot, 75);
        dialogevent e = dialogwait();
        // Events other than keys become 0, which matches none of the key tests below.
        int key = e.kind == dialogevent::KEY ? e.key : 0;
        if (e.kind == dialogevent::CLOSE || key == KEY_ESC) {
            done = true;
        } else if (e.kind == dialogevent::CLICK) {
            for (int i = first; i < count && i < first + page; ++i)
                if (placebox(l, i - first).holds(e.x, e.y)) {
                    selected = i;
                    choice.kind = setchoice::OPEN;
                    done = true;
                }
        } else if (key == KEY_LEFT && selected > 0) {
            --selected;
        } else if (key == KEY_RIGHT && selected + 1 < count) {
            ++selected;
        } else if (key == KEY_UP) {
            if (selected >= l.cols) selected -= l.cols;
        } else if (key == KEY_DOWN) {
            // Down stays put when there is no icon directly below: with 8 icons in five columns,
            // icon 4 would lead to 9, which does not exist.
            if (selected + l.cols < count) selected += l.cols;
        } else if (key == KEY_PGUP) {
            selected = std::max(0, selected - page);
        } else if (key == KEY_PGDN) {
            // The outer max turns the -1 of an empty set into 0.
            selected = std::max(0, std::min(count - 1, selected + page));
        } else if (key == KEY_HOME) {
            selected = 0;
        } else if (key == KEY_END) {
            selected = std::max(0, count - 1);
        } else if (key == KEY_ENTER && count > 0) {
            choice.kind = setchoice::OPEN;
            done = true;
        } else if (key == 'n' || key == 'N') {
            // Allowed in an empty set too, with index 0.
            choice.kind = setchoice::NEW;
            done = true;
        } else if (key == 'u' || key == 'U') {
            choice.kind = setchoice::DUPLICATE;
            done = true;
        } else if (key == KEY_DEL && count > 0) {
            choice.kind = setchoice::DELETE;
            done = true;
        } else if (key == '[' && selected > 0) {
            // Moving is offered just when there is a neighbour on that side to change places with.
            choice.kind = setchoice::EARLIER;
            done = true;
        } else if (key == ']' && selected + 1 < count) {
            choice.kind = setchoice::LATER;
            done = true;
        }
    }
    // Filled in after the loop, so every way out, Esc included, reports the icon that was
    // selected.
    choice.index = selected;
    restorearea(covered);
    return choice;
}
