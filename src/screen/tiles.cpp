// The tiled preview: copies of the icon at actual size around the preview, so that the seams of
// a tile show. The icon itself stays where it always is (it is the working copy every tool
// reads), and the copies lie on the same grid of tiles: 3 x 3 with the icon top-middle where
// that fits in the preview's box, else 2 x 2 with the icon top-left, else as much of the tiling
// as the box holds around the icon (its wrapped edges beside and below it).
//
// The copies follow the icon on every pass of the main loop: the icon's pixels as last copied
// are kept, and only those that differ now are written into each copy, so a Paint action costs
// a few pixels.
#include <cstring>
#include <vector>

#include "image/imagestore.h"
#include "platform/graphics.h"
#include "screen/layout.h"

bool tiledpreview;

namespace {

// The box the copies may use, and the tiles they fill, in tiles from the icon's own.
constexpr int BOXLEFT = PANEL_LEFT, BOXRIGHT = PANEL_LEFT + PANEL_WIDTH - 1;
constexpr int BOXTOP = PREVIEW_TOP, BOXBOTTOM = PREVIEW_BOTTOM;

struct tiling {
    int w = 0, h = 0, px = 0;
    int firstcol = 0, lastcol = 0, lastrow = 0;  // lastcol, lastrow inclusive; rows start at 0
    bool clipped = false;                        // the whole box, cut at its edges
};

tiling shown;
std::vector<uint8_t> copied;  // the icon as last copied into the tiles

tiling tilingnow() {
    tiling t;
    t.w = iconw, t.h = iconh, t.px = previewx();
    const int boxh = BOXBOTTOM - BOXTOP + 1;
    const bool threewide = t.px - t.w >= BOXLEFT && t.px + 2 * t.w - 1 <= BOXRIGHT;
    if (threewide && 3 * t.h <= boxh) {
        t.firstcol = -1, t.lastcol = 1, t.lastrow = 2;
    } else if (t.px + 2 * t.w - 1 <= BOXRIGHT && 2 * t.h <= boxh) {
        t.firstcol = 0, t.lastcol = 1, t.lastrow = 1;
    } else {
        t.clipped = true;
        t.firstcol = -((t.px - BOXLEFT + t.w - 1) / t.w);
        t.lastcol = (BOXRIGHT - t.px) / t.w;
        t.lastrow = (boxh - 1) / t.h;
    }
    return t;
}

bool inbox(int x, int y) {
    return x >= BOXLEFT && x <= BOXRIGHT && y >= BOXTOP && y <= BOXBOTTOM;
}

// Icon pixel (x, y) in colour c into every copy.
void copypixel(const tiling &t, int x, int y, int c) {
    for (int row = 0; row <= t.lastrow; ++row)
        for (int col = t.firstcol; col <= t.lastcol; ++col) {
            if (row == 0 && col == 0) continue;
            int sx = t.px + col * t.w + x, sy = BOXTOP + row * t.h + y;
            if (!t.clipped || inbox(sx, sy)) putpixel(sx, sy, c);
        }
}

// Every copy's pixels in colour 0 (erase) or the icon's.
void paintcopies(const tiling &t, bool erase) {
    for (int y = 0; y < t.h; ++y)
        for (int x = 0; x < t.w; ++x)
            copypixel(t, x, y, erase ? 0 : screenbuf[BOXTOP + y][t.px + x]);
}

}  // namespace

void refreshtiles() {
    if (!tiledpreview) return;
    tiling t = tilingnow();
    if (t.w != shown.w || t.h != shown.h) {
        // A new size: the box around the icon holds nothing of the old tiles any more.
        shown = t;
        copied.assign(static_cast<size_t>(t.w) * t.h, 0);
        for (int y = 0; y < t.h; ++y)
            std::memcpy(&copied[static_cast<size_t>(y) * t.w], &screenbuf[BOXTOP + y][t.px],
                        static_cast<size_t>(t.w));
        paintcopies(t, false);
        return;
    }
    for (int y = 0; y < t.h; ++y) {
        const uint8_t *now = &screenbuf[BOXTOP + y][t.px];
        uint8_t *was = &copied[static_cast<size_t>(y) * t.w];
        if (std::memcmp(now, was, static_cast<size_t>(t.w)) == 0) continue;
        for (int x = 0; x < t.w; ++x)
            if (now[x] != was[x]) {
                was[x] = now[x];
                copypixel(t, x, y, now[x]);
            }
    }
}

void settiledpreview(bool on) {
    if (on == tiledpreview) return;
    tiledpreview = on;
    if (on) {
        shown = tiling{};
        refreshtiles();
        return;
    }
    paintcopies(shown, true);
    shown = tiling{};
}

void forgettiles() {
    shown = tiling{};
}
