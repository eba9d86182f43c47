// The conflicts of a merge. Opening an icon reads the conflict list beside it (the image layer's
// reader checks it against the icon); each open conflict is marked on its grid cell by a small
// square in a colour that stands out from the cell's, drawn at the start of the main loop's
// poll and erased after it, as the cursor is, so the preview and the file never hold a mark.
//
// Taking a side writes the pixels through the preview and commits them at once as one change,
// even when the colour stays (taking ours where the icon holds ours): each resolution is one
// undo step. A crop or a turn of the whole icon moves the cells with their pixels, and leaves
// out those outside what it kept. Each resolution and size change is a step that remembers the
// number of its change; the cells' places and which are open follow from the steps the icon
// holds (through the history and the steps kept from before a size change), so undo and redo
// take marks and places back and forth with the pixels. A step the icon can neither undo nor
// redo any more (the history dropped it, or a new change left it behind) stays as it last was.
// A save with conflicts left writes the list again when it no longer says what is left.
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
using place = conflictskept::place;
std::vector<place> &places = now.places;
std::vector<bool> &opencells = now.opencells;
std::vector<int> &cellof = now.cellof;
int &placedw = now.placedw, &placedh = now.placedh;
std::vector<conflictskept::step> &steps = now.steps;
size_t &seenchange = now.seenchange;
// The conflict the last step went to.
int &stepped = now.stepped;
// The cells whose marks are on the screen.
std::vector<int> shown;

enum side { OURS, THEIRS, BASE };

// Whether the places follow the icon's size (every size change is told here).
bool fits() {
    return loaded && iconw == placedw && iconh == placedh;
}

// Whether the whole conflict is open: no resolution of it held.
bool wholeopen() {
    return std::none_of(steps.begin(), steps.end(),
                        [](const conflictskept::step &s) { return s.whole && s.held; });
}

// The places and open cells of the steps the icon holds, in their order. A step the icon can
// neither undo nor redo any more keeps what it was when last looked at: held when the history
// dropped it as its oldest, not held when a new change left it behind undone.
void followhistory() {
    std::vector<size_t> held, undone;
    iconchanges(held, undone);
    for (conflictskept::step &s : steps)
        if (std::binary_search(held.begin(), held.end(), s.change))
            s.held = true;
        else if (std::binary_search(undone.begin(), undone.end(), s.change))
            s.held = false;
    placedw = list.width;
    placedh = list.height;
    places.resize(list.cells.size());
    for (size_t c = 0; c < places.size(); ++c) places[c] = {list.cells[c].x, list.cells[c].y};
    opencells.assign(list.cells.size(), true);
    for (const conflictskept::step &s : steps) {
        if (!s.held) continue;
        for (int c : s.cells) opencells[static_cast<size_t>(c)] = false;
        if (!s.sized) continue;
        for (place &p : places) {
            if (p.x < 0) continue;
            int x = p.x - s.left, y = p.y - s.top;
            if (x < 0 || y < 0 || x >= s.width || y >= s.height)
                p = {-1, -1};
            else
                p = s.turned ? place{s.height - 1 - y, x} : place{x, y};
        }
        placedw = s.turned ? s.height : s.width;
        placedh = s.turned ? s.width : s.height;
    }
    cellof.assign(static_cast<size_t>(placedw) * placedh, -1);
    for (size_t c = 0; c < places.size(); ++c) {
        if (places[c].x < 0) {
            opencells[c] = false;
            continue;
        }
        cellof[static_cast<size_t>(places[c].y) * placedw + places[c].x] = static_cast<int>(c);
    }
    seenchange = lastheldchange();
}

void catchup() {
    if (loaded && lastheldchange() != seenchange) followhistory();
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
    int c = cellof[static_cast<size_t>(cury) * placedw + curx];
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
    conflictskept::step taken{};
    taken.whole = true;
    if (s != OURS) {
        const iconpicture &p = s == THEIRS ? list.theirs : list.base;
        iconpicture picture = p;
        size_t end = iconpixelend(iconw, iconh);
        picture.tail.assign(imagebuf + std::min<size_t>(end, imagelen), imagebuf + imagelen);
        taken.change = resizechange(encodeicon(picture));
        taken.sized = true;
        taken.width = p.width;
        taken.height = p.height;
    } else {
        commitchange(true);
        taken.change = lastchange();
    }
    steps.push_back(std::move(taken));
    followhistory();
    tellleft();
}

// Takes a side for the given open cells as one change.
void take(const std::vector<int> &cells, side s) {
    int16_t px = previewx();
    for (int c : cells) {
        const mergeconflict &m = list.cells[static_cast<size_t>(c)];
        const place &at = places[static_cast<size_t>(c)];
        int16_t colour = colourof(m, s);
        if (getpixel(px + at.x, PREVIEW_TOP + at.y) != colour)
            plotcell(static_cast<int16_t>(at.x), static_cast<int16_t>(at.y), colour);
    }
    captureimage();
    commitchange(true);
    conflictskept::step taken{};
    taken.change = lastchange();
    taken.cells = cells;
    steps.push_back(std::move(taken));
    followhistory();
    tellleft();
}

// Takes side s for the conflict under the cursor, or for every one left (all); a whole
// conflict is taken either way.
void takeside(side s, bool all) {
    catchup();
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
    now = conflictskept{};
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
    followhistory();
    now.filew = placedw;
    now.fileh = placedh;
    for (size_t c = 0; c < list.cells.size(); ++c) now.filecells.push_back(static_cast<int>(c));
    now.fileplaces = places;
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
    catchup();
    return countopen();
}

void conflictsresized(size_t change, int left, int top, int width, int height, bool turned) {
    if (!loaded) return;
    conflictskept::step s{};
    s.change = change;
    s.sized = true;
    s.turned = turned;
    s.left = left;
    s.top = top;
    s.width = width;
    s.height = height;
    steps.push_back(std::move(s));
    followhistory();
}

void drawconflictmarks() {
    if (!shown.empty()) return;
    catchup();
    if (!fits()) return;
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
        const place &p = places[c];
        paintmark(static_cast<int16_t>(p.x), static_cast<int16_t>(p.y), true);
        shown.push_back(p.y * iconw + p.x);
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
    if (!loaded || listname != conflictlistname(name)) return;
    if (openconflicts() == 0) {
        for (const std::string &file : {listname, listname + ".png"})
            if (std::string fault; removename(file.c_str(), fault))
                std::fprintf(stderr, "No conflict is left: %s removed.\n", file.c_str());
        loaded = false;
        return;
    }
    std::vector<int> cells;
    std::vector<place> at;
    for (size_t c = 0; c < opencells.size(); ++c)
        if (opencells[c]) {
            cells.push_back(static_cast<int>(c));
            at.push_back(places[c]);
        }
    if (placedw == now.filew && placedh == now.fileh && cells == now.filecells &&
        std::equal(at.begin(), at.end(), now.fileplaces.begin(), now.fileplaces.end(),
                   [](place p, place q) { return p.x == q.x && p.y == q.y; }))
        return;
    // The list for what is left: the open cells at their places, or the whole conflict at the
    // icon's size.
    mergeresult left;
    left.merged.width = placedw;
    left.merged.height = placedh;
    left.whole = list.whole;
    for (size_t k = 0; k < cells.size(); ++k) {
        mergeconflict m = list.cells[static_cast<size_t>(cells[k])];
        m.x = at[k].x;
        m.y = at[k].y;
        left.conflicts.push_back(m);
    }
    std::string text = conflicttext(name, list.base, list.theirs, left), reason;
    if (!replacefile(listname.c_str(), reinterpret_cast<const uint8_t *>(text.data()), text.size(),
                     reason)) {
        tellfailed("Conflict list not written",
                   "Unable to write " + listname + ": " + reason + ".");
        return;
    }
    now.filew = placedw;
    now.fileh = placedh;
    now.filecells = std::move(cells);
    now.fileplaces = std::move(at);
    const size_t n = countopen();
    std::fprintf(stderr, "%s now holds the %zu conflict%s left.\n", listname.c_str(), n,
                 n == 1 ? "" : "s");
}

void nextconflictcommand() {
    catchup();
    if (!fits() || countopen() == 0) {
        shownotice(!loaded   ? "No conflict list"
                   : !fits() ? "The list fits no more"
                             : "No conflicts left");
        return;
    }
    if (list.whole) return;
    const int n = static_cast<int>(list.cells.size());
    for (int k = 1; k <= n; ++k) {
        int c = (stepped + k) % n;
        if (!opencells[static_cast<size_t>(c)]) continue;
        stepped = c;
        curx = static_cast<int16_t>(places[static_cast<size_t>(c)].x);
        cury = static_cast<int16_t>(places[static_cast<size_t>(c)].y);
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
    catchup();
    if (!fits() || countopen() == 0) {
        shownotice(!loaded   ? "No conflict list"
                   : !fits() ? "The list fits no more"
                             : "No conflicts left");
        return;
    }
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
