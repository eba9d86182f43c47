#include "hosts/common/present.h"

#include <algorithm>
#include <cstring>

const char *const ARROW[ARROW_H] = {
    "#        ", "##       ", "#o#      ", "#oo#     ", "#ooo#    ", "#oooo#   ", "#ooooo#  ",
    "#oooooo# ", "#ooooooo#", "#oooo####", "#o##oo#  ", "##  #oo# ", "     #oo#", "      ###",
};

int pictureheight(bool square) {
    return square ? SCREEN_HEIGHT : 480;
}

int startscale(int availw, int availh, bool square) {
    return std::max(1, std::min(availw / SCREEN_WIDTH, availh / pictureheight(square)));
}

windowsize startwindow(int availw, int availh, bool square, int asked) {
    const int pw = SCREEN_WIDTH, ph = pictureheight(square);
    int whole = startscale(availw, availh, square);
    if (asked && asked <= whole) return {pw * asked, ph * asked, false};
    windowsize s = {pw * whole, ph * whole, asked != 0};
    if (whole == 1) {
        // Between scale 1 and 2: the widest picture of the right shape that fits.
        int w = std::min(availw, static_cast<int>(static_cast<long>(availh) * pw / ph));
        if (w > pw) s = {w, static_cast<int>(static_cast<long>(w) * ph / pw), s.clamped};
    }
    return s;
}

viewport fitpicture(int outw, int outh, bool square) {
    const int pw = SCREEN_WIDTH, ph = pictureheight(square);
    outw = std::max(outw, 1);
    outh = std::max(outh, 1);
    int w, h;
    if (static_cast<long>(outw) * ph <= static_cast<long>(outh) * pw) {
        w = outw;
        h = std::max(1, static_cast<int>((static_cast<long>(outw) * ph + pw / 2) / pw));
    } else {
        h = outh;
        w = std::max(1, static_cast<int>((static_cast<long>(outh) * pw + ph / 2) / ph));
    }
    return {(outw - w) / 2, (outh - h) / 2, w, h};
}

int columnstart(const viewport &v, int x) {
    return v.x + static_cast<int>(static_cast<long>(x) * v.w / SCREEN_WIDTH);
}

int rowstart(const viewport &v, int y) {
    return v.y + static_cast<int>(static_cast<long>(y) * v.h / SCREEN_HEIGHT);
}

namespace {

// The screen pixel among count whose window span [start(i), start(i + 1)) holds offset d of a
// picture length long: the largest i with i * length / count <= d.
int spanindex(int d, int length, int count) {
    if (d < 0) return 0;
    int i = static_cast<int>((static_cast<long>(d + 1) * count - 1) / length);
    return std::min(i, count - 1);
}

int spanmiddle(int start, int next) {
    return next > start ? (start + next - 1) / 2 : start;
}

}  // namespace

void windowtoscreen(const viewport &v, int px, int py, int &x, int &y) {
    x = spanindex(px - v.x, v.w, SCREEN_WIDTH);
    y = spanindex(py - v.y, v.h, SCREEN_HEIGHT);
}

void screentowindow(const viewport &v, int x, int y, int &px, int &py) {
    px = spanmiddle(columnstart(v, x), columnstart(v, x + 1));
    py = spanmiddle(rowstart(v, y), rowstart(v, y + 1));
}

// Presenting.

namespace {

uint8_t *target;  // the window picture
int targetpitch, targetw, targeth;
bool pictureissquare;
viewport view;
int colstarts[SCREEN_WIDTH + 1], rowstarts[SCREEN_HEIGHT + 1];
uint32_t palette[16];
uint8_t shown[SCREEN_HEIGHT][SCREEN_WIDTH];  // the framebuffer as the picture shows it
pointerstate drawn;                          // the pointer as the picture shows it
bool whole = true;                           // the next present draws everything

// A rectangle of screen pixels.
struct screenrect {
    int x, y, w, h;
};

// Screen row y from x0 to x1 as the window shows it: the framebuffer, the pointer over it.
void composerow(const uint8_t *row, int y, int x0, int x1, uint8_t *out) {
    std::memcpy(out, row + x0, static_cast<size_t>(x1 - x0));
    int r = y - drawn.y;
    if (!drawn.shown || r < 0 || r >= ARROW_H) return;
    for (int x = std::max(x0, drawn.x); x < std::min(x1, drawn.x + ARROW_W); ++x) {
        char c = ARROW[r][x - drawn.x];
        if (c != ' ') out[x - x0] = c == '#' ? 0 : 15;
    }
}

// Scales the screen rectangle r into the picture.
void drawrect(const uint8_t (*screen)[SCREEN_WIDTH], const screenrect &r) {
    static uint8_t colours[SCREEN_WIDTH];
    static std::vector<uint32_t> line;
    const int px0 = colstarts[r.x], px1 = colstarts[r.x + r.w];
    if (px1 == px0) return;
    line.resize(static_cast<size_t>(px1 - px0));
    for (int y = r.y; y < r.y + r.h; ++y) {
        if (rowstarts[y] == rowstarts[y + 1]) continue;
        composerow(screen[y], y, r.x, r.x + r.w, colours);
        uint32_t *p = line.data();
        for (int x = r.x; x < r.x + r.w; ++x)
            p = std::fill_n(p, colstarts[x + 1] - colstarts[x], palette[colours[x - r.x]]);
        for (int py = rowstarts[y]; py < rowstarts[y + 1]; ++py)
            std::memcpy(target + static_cast<size_t>(py) * targetpitch + px0 * 4, line.data(),
                        line.size() * 4);
    }
}

windowrect inwindow(const screenrect &r) {
    return {colstarts[r.x], rowstarts[r.y], colstarts[r.x + r.w] - colstarts[r.x],
            rowstarts[r.y + r.h] - rowstarts[r.y]};
}

// The first and the last column from which rows a and b differ, in words of eight pixels
// first; -1 when they are equal.
int firstdifference(const uint8_t *a, const uint8_t *b) {
    if (std::memcmp(a, b, SCREEN_WIDTH) == 0) return -1;
    int x = 0;
    for (uint64_t u, v;; x += 8) {
        std::memcpy(&u, a + x, 8);
        std::memcpy(&v, b + x, 8);
        if (u != v) break;
    }
    while (a[x] == b[x]) ++x;
    return x;
}

int lastdifference(const uint8_t *a, const uint8_t *b) {
    int x = SCREEN_WIDTH - 8;
    for (uint64_t u, v;; x -= 8) {
        std::memcpy(&u, a + x, 8);
        std::memcpy(&v, b + x, 8);
        if (u != v) break;
    }
    x += 7;
    while (a[x] == b[x]) --x;
    return x;
}

// Adds rectangles around the framebuffer's differences from what the picture shows, and takes
// the differences as shown. A rectangle covers a run of changed rows, from the first to the
// last changed column; a row whose changes do not touch the run's columns starts another.
void addchanges(const uint8_t (*screen)[SCREEN_WIDTH], int top, int bottom,
                std::vector<screenrect> &rects) {
    screenrect run = {0, 0, 0, 0};
    for (int y = top; y <= bottom + 1; ++y) {
        int first = y <= bottom ? firstdifference(screen[y], shown[y]) : -1, last = -1;
        if (first >= 0) {
            last = lastdifference(screen[y], shown[y]);
            std::memcpy(&shown[y][first], &screen[y][first], static_cast<size_t>(last - first + 1));
        }
        if (run.h && first >= 0 && first <= run.x + run.w && last >= run.x - 1) {
            int right = std::max(run.x + run.w, last + 1);
            run.x = std::min(run.x, first);
            run.w = right - run.x;
            ++run.h;
            continue;
        }
        if (run.h) rects.push_back(run);
        run = first >= 0 ? screenrect{first, y, last - first + 1, 1} : screenrect{0, 0, 0, 0};
    }
}

void addpointer(std::vector<screenrect> &rects, const pointerstate &p) {
    if (!p.shown) return;
    int x0 = std::max(p.x, 0), y0 = std::max(p.y, 0);
    int x1 = std::min(p.x + ARROW_W, SCREEN_WIDTH), y1 = std::min(p.y + ARROW_H, SCREEN_HEIGHT);
    if (x1 > x0 && y1 > y0) rects.push_back({x0, y0, x1 - x0, y1 - y0});
}

void fill(const windowrect &r, uint32_t value) {
    for (int y = r.y; y < r.y + r.h; ++y)
        std::fill_n(
            reinterpret_cast<uint32_t *>(target + static_cast<size_t>(y) * targetpitch) + r.x, r.w,
            value);
}

}  // namespace

void presentsetup(uint32_t *pixels, int pitch, int w, int h, bool square,
                  const uint32_t colours[16]) {
    target = reinterpret_cast<uint8_t *>(pixels);
    targetpitch = pitch;
    targetw = w;
    targeth = h;
    pictureissquare = square;
    std::copy(colours, colours + 16, palette);
    view = fitpicture(w, h, square);
    for (int x = 0; x <= SCREEN_WIDTH; ++x) colstarts[x] = columnstart(view, x);
    for (int y = 0; y <= SCREEN_HEIGHT; ++y) rowstarts[y] = rowstart(view, y);
    whole = true;
}

void presentall() {
    whole = true;
}

const viewport &presentview() {
    return view;
}

bool presentwanted(int top, int bottom, const pointerstate &p) {
    return whole || top <= bottom || !(p == drawn);
}

void presentframe(const uint8_t (*screen)[SCREEN_WIDTH], int top, int bottom, const pointerstate &p,
                  std::vector<windowrect> &rects) {
    const pointerstate was = drawn;
    drawn = p;
    if (whole) {
        whole = false;
        // Black bars beside the picture where the window's shape differs from it.
        const windowrect bars[] = {
            {0, 0, targetw, view.y},
            {0, view.y + view.h, targetw, targeth - view.y - view.h},
            {0, view.y, view.x, view.h},
            {view.x + view.w, view.y, targetw - view.x - view.w, view.h},
        };
        for (const windowrect &b : bars)
            if (b.w > 0 && b.h > 0) fill(b, palette[0]);
        std::memcpy(shown, screen, sizeof shown);
        drawrect(screen, {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
        rects.push_back({0, 0, targetw, targeth});
        return;
    }
    std::vector<screenrect> changed;
    if (top <= bottom)
        addchanges(screen, std::max(top, 0), std::min(bottom, SCREEN_HEIGHT - 1), changed);
    if (!(was == drawn)) {
        addpointer(changed, was);
        addpointer(changed, drawn);
    }
    for (const screenrect &r : changed) {
        drawrect(screen, r);
        windowrect w = inwindow(r);
        if (w.w > 0 && w.h > 0) rects.push_back(w);
    }
}
