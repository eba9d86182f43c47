// The conflicts of a merge. Opening an icon reads the conflict list beside it (the image layer's
// reader checks it against the icon); each open conflict is marked on its grid cell by a small
// square in a colour that stands out from the cell's, drawn at the start of the main loop's
// poll and erased after it, as the cursor is, so the preview and the file never hold a mark.
//
// Taking a side writes the pixels through the preview and commits them at once as one change,
// even when the colour stays (taking ours where the icon holds ours): each resolution is one
// undo step. A resolution remembers the number of its change, and a cell is open while no
// resolution of it is held by the image, so undo opens it again and redo closes it.
#include "editor/conflicts.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dialogs/dialogs.h"
#include "editor/editstate.h"
#include "editor/history.h"
#include "editor/iconsize.h"
#include "image/iconmerge.h"
#include "image/imagestore.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "screen/layout.h"

namespace {

// A conflict list is a line a pixel; the largest icon's whole list, with room for comments.
constexpr size_t CONFLICT_LIST_LIMIT = size_t(4) << 20;

// The open icon's list and what became of it; the other open icons keep theirs in their
// documents (swapconflicts).
conflictskept now;
bool &loaded = now.loaded;
std::string &listname = now.listname;
conflictlist &list = now.list;
// Per pixel of the icon: the index of its conflict in list.cells, or -1.
std::vector<int> &cellof = now.cellof;
std::vector<bool> &opencells = now.opencells;
std::vector<uint8_t> &wholestart = now.wholestart;
conflictskept::wholeresolution &wholeby = now.wholeby;
size_t &wholechange = now.wholechange;
std::vector<conflictskept::resolution> &resolutions = now.resolutions;
size_t &seenchange = now.seenchange;
// The conflict the last step went to.
int &stepped = now.stepped;
// The cells whose marks are on the screen.
std::vector<int> shown;

enum side { OURS, THEIRS, BASE };

// Whether the list applies to the icon as it is (a crop or turn leaves it behind).
bool fits() {
    return loaded && iconw == list.width && iconh == list.height;
}

// Every cell open but those the image holds a resolution of.
void followhistory() {
    if (list.whole) return;
    std::fill(opencells.begin(), opencells.end(), true);
    for (const conflictskept::resolution &r : resolutions)
        if (changeapplied(r.change))
            for (int c : r.cells) opencells[static_cast<size_t>(c)] = false;
    seenchange = lastchange();
}

// Whether a whole conflict is open: not resolved, or its resolution undone.
bool wholeopen() {
    switch (wholeby) {
        case conflictskept::WHOLE_OURS:
            return !changeapplied(wholechange);
        case conflictskept::WHOLE_PICTURE:
            return wholestart.size() == imagelen &&
                   std::equal(wholestart.begin(), wholestart.end(), imagebuf);
        default:
            return true;
    }
}

size_t countopen() {
    if (!loaded) return 0;
    if (list.whole) return wholeopen() ? 1 : 0;
    return static_cast<size_t>(std::count(opencells.begin(), opencells.end(), true));
}

// The mark's colour: white on the dark colours, black on the light ones.
int16_t markcolour(int16_t colour) {
    return colour == 7 || colour >= 9 ? 0 : 15;
}

// The square in the middle of a cell, a third of its size and at least a pixel.
cellrect markrect(int16_t col, int16_t row) {
    cellrect r = cellrectangle(col, row);
    int16_t w = static_cast<int16_t>(r.right - r.left + 1),
            h = static_cast<int16_t>(r.bottom - r.top + 1);
    int16_t mw = std::max<int16_t>(1, static_cast<int16_t>(w / 3)),
            mh = std::max<int16_t>(1, static_cast<int16_t>(h / 3));
    int16_t left = static_cast<int16_t>(r.left + (w - mw) / 2),
            top = static_cast<int16_t>(r.top + (h - mh) / 2);
    return {left, top, static_cast<int16_t>(left + mw - 1), static_cast<int16_t>(top + mh - 1)};
}

void paintmark(int16_t col, int16_t row, bool on) {
    cellrect m = markrect(col, row);
    int16_t colour = previewpixel(col, row);
    if (on) colour = markcolour(colour);
    for (int16_t y = m.top; y <= m.bottom; ++y)
        for (int16_t x = m.left; x <= m.right; ++x) putpixel(x, y, colour);
}

// The open conflict of the cursor's cell, or -1.
int cursorconflict() {
    if (!fits() || list.whole) return -1;
    int c = cellof[static_cast<size_t>(cury) * iconw + curx];
    return c >= 0 && opencells[static_cast<size_t>(c)] ? c : -1;
}

uint8_t colourof(const mergeconflict &m, side s) {
    return s == OURS ? m.ours : s == THEIRS ? m.theirs : m.base;
}

void tellleft() {
    size_t left = countopen();
    char text[40];
    if (left)
        std::snprintf(text, sizeof text, "%zu conflict%s left", left, left == 1 ? "" : "s");
    else
        std::snprintf(text, sizeof text, "No conflicts left");
    shownotice(text);
}

// A whole conflict: ours as it is, or the picture of a side, with the trailer the icon holds.
void takewhole(side s) {
    if (s == BASE && list.base.width == 0) {
        shownotice("No base: added twice");
        return;
    }
    if (s != OURS) {
        const iconpicture &p = s == THEIRS ? list.theirs : list.base;
        iconpicture taken = p;
        size_t end = iconpixelend(iconw, iconh);
        taken.tail.assign(imagebuf + std::min<size_t>(end, imagelen), imagebuf + imagelen);
        resizechange(encodeicon(taken));
        wholeby = conflictskept::WHOLE_PICTURE;
    } else {
        commitchange(true);
        wholeby = conflictskept::WHOLE_OURS;
        wholechange = lastchange();
    }
    tellleft();
}

// Takes a side for the given open cells as one change.
void take(const std::vector<int> &cells, side s) {
    int16_t px = previewx();
    for (int c : cells) {
        const mergeconflict &m = list.cells[static_cast<size_t>(c)];
        int16_t colour = colourof(m, s);
        if (getpixel(px + m.x, PREVIEW_TOP + m.y) != colour)
            plotcell(static_cast<int16_t>(m.x), static_cast<int16_t>(m.y), colour);
    }
    captureimage();
    commitchange(true);
    resolutions.push_back({lastchange(), cells});
    followhistory();
    tellleft();
}

// Takes side s for the conflict under the cursor, or for every one left (all); a whole
// conflict is taken either way.
void takeside(side s, bool all) {
    if (!fits()) {
        shownotice(loaded ? "The list fits no more" : "No conflict list");
        return;
    }
    if (list.whole) {
        if (wholeopen()) takewhole(s);
        return;
    }
    std::vector<int> cells;
    if (!all) {
        int c = cursorconflict();
        if (c < 0) {
            shownotice("No conflict here");
            return;
        }
        cells.push_back(c);
    }
    for (size_t c = 0; all && c < opencells.size(); ++c)
        if (opencells[c]) cells.push_back(static_cast<int>(c));
    if (cells.empty()) {
        tellleft();
        return;
    }
    take(cells, s);
}

}  // namespace

void resetconflicts() {
    loaded = false;
    listname.clear();
    list = conflictlist{};
    cellof.clear();
    opencells.clear();
    wholestart.clear();
    wholeby = conflictskept::WHOLE_OPEN;
    wholechange = 0;
    resolutions.clear();
    seenchange = 0;
    stepped = -1;
    shown.clear();
}

void swapconflicts(conflictskept &other) {
    std::swap(now, other);
    shown.clear();
}

void loadconflicts(const char *name) {
    resetconflicts();
    std::string file = conflictlistname(name), reason;
    if (namemissing(file.c_str())) return;
    std::vector<uint8_t> data;
    bool read = readwholefile(file.c_str(), CONFLICT_LIST_LIMIT + 1, data, reason);
    if (read && data.size() > CONFLICT_LIST_LIMIT) {
        read = false;
        reason = "it holds more than any icon's conflicts";
    }
    if (!read || !readconflicts(data.data(), data.size(), iconw, iconh, list, reason)) {
        std::fprintf(stderr, "The conflict list %s is not used: %s.\n", file.c_str(),
                     reason.c_str());
        list = conflictlist{};
        shownotice("Conflict list refused");
        return;
    }
    loaded = true;
    listname = file;
    cellof.assign(static_cast<size_t>(iconw) * iconh, -1);
    for (size_t c = 0; c < list.cells.size(); ++c)
        cellof[static_cast<size_t>(list.cells[c].y) * iconw + list.cells[c].x] =
            static_cast<int>(c);
    opencells.assign(list.cells.size(), true);
    if (list.whole) wholestart.assign(imagebuf, imagebuf + imagelen);
    seenchange = lastchange();
    size_t n = countopen();
    if (list.whole)
        std::fprintf(stderr,
                     "%s: the whole icon is a conflict (base %dx%d, theirs %dx%d): Shift+F6, F7 "
                     "or F8 takes ours, theirs or base.\n",
                     file.c_str(), list.base.width, list.base.height, list.theirs.width,
                     list.theirs.height);
    else
        std::fprintf(stderr, "%s: %zu conflicting cells are marked; Shift+F5 goes to the next.\n",
                     file.c_str(), n);
    tellleft();
}

size_t openconflicts() {
    if (loaded && !list.whole && lastchange() != seenchange) followhistory();
    return countopen();
}

void drawconflictmarks() {
    if (!shown.empty() || !fits()) return;
    if (lastchange() != seenchange) followhistory();
    if (list.whole) {
        if (!wholeopen()) return;
        for (int16_t row = 0; row < iconh; ++row)
            for (int16_t col = 0; col < iconw; ++col) {
                paintmark(col, row, true);
                shown.push_back(row * iconw + col);
            }
        return;
    }
    for (size_t c = 0; c < list.cells.size(); ++c) {
        if (!opencells[c]) continue;
        const mergeconflict &m = list.cells[c];
        paintmark(static_cast<int16_t>(m.x), static_cast<int16_t>(m.y), true);
        shown.push_back(m.y * iconw + m.x);
    }
}

void eraseconflictmarks() {
    for (int cell : shown)
        if (cell < iconw * iconh)
            paintmark(static_cast<int16_t>(cell % iconw), static_cast<int16_t>(cell / iconw),
                      false);
    shown.clear();
}

void conflictssaved(const char *name) {
    if (!loaded || openconflicts() > 0 || listname != conflictlistname(name)) return;
    for (const std::string &file : {listname, listname + ".png"})
        if (std::string fault; removename(file.c_str(), fault))
            std::fprintf(stderr, "No conflict is left: %s removed.\n", file.c_str());
    loaded = false;
}

void nextconflictcommand() {
    if (!fits() || countopen() == 0) {
        shownotice(!loaded   ? "No conflict list"
                   : !fits() ? "The list fits no more"
                             : "No conflicts left");
        return;
    }
    if (list.whole) return;
    if (lastchange() != seenchange) followhistory();
    const int n = static_cast<int>(list.cells.size());
    for (int k = 1; k <= n; ++k) {
        int c = (stepped + k) % n;
        if (!opencells[static_cast<size_t>(c)]) continue;
        stepped = c;
        curx = static_cast<int16_t>(list.cells[static_cast<size_t>(c)].x);
        cury = static_cast<int16_t>(list.cells[static_cast<size_t>(c)].y);
        return;
    }
}

void takeourscommand() {
    takeside(OURS, false);
}

void taketheirscommand() {
    takeside(THEIRS, false);
}

void takebasecommand() {
    takeside(BASE, false);
}

void takeallcommand() {
    if (!fits() || countopen() == 0) {
        shownotice(!loaded   ? "No conflict list"
                   : !fits() ? "The list fits no more"
                             : "No conflicts left");
        return;
    }
    if (lastchange() != seenchange) followhistory();
    const size_t left = countopen();
    const std::string conflicts = left == 1 ? "the conflict" : std::to_string(left) + " conflicts";
    switch (askquestion("Conflicts", "Take which side for " + conflicts + " left?",
                        {"Ours", "Theirs", "Base", "Cancel"}, 0, 3)) {
        case 0:
            takeside(OURS, true);
            break;
        case 1:
            takeside(THEIRS, true);
            break;
        case 2:
            takeside(BASE, true);
            break;
        default:
            break;
    }
}
