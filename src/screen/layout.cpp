// The screen layout and the grid geometry. drawscreen draws everything once at start-up: the
// frame, the panel's texts, the preview, the grid and the palette. The geometry it sets up here
// stays fixed for the run and is what the cell primitives, the pointer mapping and the cursor
// keys use.
//
// Every real expression is evaluated in extended precision and truncated: the grid positions
// depend on it (for a 7 x 7 icon the grid starts at x = 46, where double arithmetic gives 47).
#include "screen/layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "image/imagestore.h"
#include "platform/extreal.h"
#include "platform/graphics.h"

double cellw, cellh;
int16_t gridx, gridy;
int16_t linex[ICON_MAX_WIDTH + 1], liney[ICON_MAX_HEIGHT + 1];
int16_t cellleft[ICON_MAX_WIDTH], cellright[ICON_MAX_WIDTH];
int16_t celltop[ICON_MAX_HEIGHT], cellbottom[ICON_MAX_HEIGHT];
uint8_t cellcolumns[SCREEN_WIDTH], cellrows[SCREEN_HEIGHT];

namespace {

const char *const helplines[] = {
    "[Arrows]/Mouse = move", "[Space]/Left   = plot", "[C]/Right      = color",
    "[ALT-S]        = save", "[ALT-L]        = load", "[ALT-C]        = clear",
    "[ALT-M]        = mode", "[ALT-X]        = quit",
};

int16_t trunc16(extreal v) {
    return static_cast<int16_t>(exttrunc(v));
}

// The panel is 24 characters wide. A longer name shows its last 24 characters, the part of a
// path that tells files apart, left-aligned.
void drawfilename(const char *name) {
    char shown[25];
    size_t n = std::strlen(name);
    const char *tail = n > 24 ? name + n - 24 : name;
    size_t len = n > 24 ? 24 : n;
    for (size_t i = 0; i < len; ++i) {
        char c = tail[i];
        shown[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    shown[len] = 0;
    outtextxy(PANEL_LEFT + (PANEL_WIDTH - 8 * static_cast<int>(len)) / 2, 112, shown);
}

}  // namespace

void showfilename(const char *name) {
    setfillstyle(SOLID_FILL, 0);
    bar(PANEL_LEFT, 112, SCREEN_WIDTH - 1, 119);
    setcolor(14);
    drawfilename(name);
}

// The geometry is fixed for the run, so every grid line and cell edge is computed here once, by
// the formulas in the grid's arithmetic, and drawing a cell costs no real arithmetic at all.
void computegeometry() {
    cellw = todouble(extreal(440) / extreal(iconw));
    cellh = todouble(extreal(348) / extreal(iconh));
    gridx = 1;
    gridy = 1;
    if (cellw >= cellh) {
        cellw = cellh;
        gridx = trunc16((extreal(440) - extreal(iconw) * extreal(cellw)) / extreal(2) + extreal(1));
    } else {
        cellh = cellw;
        gridy = trunc16((extreal(348) - extreal(iconh) * extreal(cellh)) / extreal(2) + extreal(1));
    }
    extreal gx = gridx, gy = gridy, w = cellw, h = cellh, one = 1;
    for (int i = 0; i <= iconw; ++i) linex[i] = trunc16(gx + extreal(i) * w);
    for (int j = 0; j <= iconh; ++j) liney[j] = trunc16(gy + extreal(j) * h);
    for (int col = 0; col < iconw; ++col) {
        cellleft[col] = trunc16((gx + extreal(col) * w) + one);
        cellright[col] = trunc16((gx + extreal(col + 1) * w) - one);
    }
    for (int row = 0; row < iconh; ++row) {
        celltop[row] = trunc16((gy + extreal(row) * h) + one);
        cellbottom[row] = trunc16((gy + extreal(row + 1) * h) - one);
    }
    std::memset(cellcolumns, 0, sizeof cellcolumns);
    std::memset(cellrows, 0, sizeof cellrows);
    for (int col = 0; col < iconw; ++col)
        for (int x = std::max<int>(cellleft[col], 0);
             x <= std::min<int>(cellright[col], SCREEN_WIDTH - 1); ++x)
            cellcolumns[x] = 0xFF;
    for (int row = 0; row < iconh; ++row)
        for (int y = std::max<int>(celltop[row], 0);
             y <= std::min<int>(cellbottom[row], SCREEN_HEIGHT - 1); ++y)
            cellrows[y] = 0xFF;
}

void drawgridlines() {
    setcolor(8);
    for (int i = 0; i <= iconw; ++i) line(linex[i], gridy, linex[i], liney[iconh]);
    for (int j = 0; j <= iconh; ++j) line(gridx, liney[j], linex[iconw], liney[j]);
}

namespace {

// The column under screen x, or -1 when x is not strictly inside the grid; likewise rows.
int16_t columnat(int16_t x) {
    if (!(x > gridx && extreal(x) < extreal(gridx) + extreal(iconw) * extreal(cellw))) return -1;
    return trunc16(extreal(x - gridx) / extreal(cellw));
}

int16_t rowat(int16_t y) {
    if (!(y > gridy && extreal(y) < extreal(gridy) + extreal(iconh) * extreal(cellh))) return -1;
    return trunc16(extreal(y - gridy) / extreal(cellh));
}

// The pointer is mapped on every poll, so the two axes' answers for every screen position are
// kept once made, by the same arithmetic, until the geometry changes. Each is made when first
// asked for (NOTMADE until then): the editor's first picture waits for no more than it shows.
constexpr int16_t NOTMADE = -2;
int16_t columns[SCREEN_WIDTH], rows[SCREEN_HEIGHT];
struct geometry {
    double w, h;
    int16_t x, y, iw, ih;
    bool operator==(const geometry &) const = default;
};
geometry tabled{0, 0, 0, 0, 0, 0};

}  // namespace

bool screentocell(int16_t x, int16_t y, cellpos &cell) {
    if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT) {
        int16_t col = columnat(x), row = rowat(y);
        if (col < 0 || row < 0) return false;
        cell = {col, row};
        return true;
    }
    geometry now{cellw, cellh, gridx, gridy, iconw, iconh};
    if (!(now == tabled)) {
        std::fill(std::begin(columns), std::end(columns), NOTMADE);
        std::fill(std::begin(rows), std::end(rows), NOTMADE);
        tabled = now;
    }
    if (columns[x] == NOTMADE) columns[x] = columnat(x);
    if (rows[y] == NOTMADE) rows[y] = rowat(y);
    if (columns[x] < 0 || rows[y] < 0) return false;
    cell = {columns[x], rows[y]};
    return true;
}

screenpos cellcentre(int16_t col, int16_t row) {
    extreal w = cellw, h = cellh;
    return {trunc16((extreal(gridx) + extreal(col) * w) + w / extreal(2)),
            trunc16((extreal(gridy) + extreal(row) * h) + h / extreal(2))};
}

void drawsizelabels(int16_t colour) {
    setcolor(colour);
    char label[24];
    std::snprintf(label, sizeof label, "Width:  %3d", iconw);
    outtextxy(500, 120, label);
    std::snprintf(label, sizeof label, "Height: %3d", iconh);
    outtextxy(500, 128, label);
}

void drawscreen(const char *name) {
    setcolor(8);
    rectangle(0, 0, 441, 349);
    setcolor(9);
    outtextxy(PANEL_LEFT, 0, "PIXOMAT 1.10 Icon Editor");
    outtextxy(PANEL_LEFT, 8, "by the Pixomat authors");
    setcolor(15);
    for (size_t i = 0; i < std::size(helplines); ++i)
        outtextxy(PANEL_LEFT, 24 + 8 * static_cast<int>(i), helplines[i]);
    outtextxy(PANEL_LEFT, 96, "Color: \xDB  Mode: Paint");
    computegeometry();
    forgettiles();
    setcolor(14);
    drawfilename(name);
    drawsizelabels(6);
    showimage();
    drawgridlines();
    refreshgrid();
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 8; ++j) {
            setfillstyle(SOLID_FILL, 8 * i + j);
            int left = PANEL_LEFT + SWATCH_WIDTH * j, top = PALETTE_TOP + SWATCH_HEIGHT * i;
            bar(left, top, left + SWATCH_WIDTH - 2, top + SWATCH_HEIGHT - 2);
        }
    }
}
