// Whole-image operations. Each works on a pixel array in place, or returns a new one
// where the shape changes (rotate, crop); none fails, since the editor only asks for
// rectangles that lie inside what it has.
#include "image/imageops.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "image/textform.h"

pixelarea makearea(int w, int h, uint8_t colour) {
    pixelarea a;
    a.w = w;
    a.h = h;
    a.pixels.assign(static_cast<size_t>(w) * h, colour);
    return a;
}

// Each row is reversed within its own a.w pixels, so the rows keep their order.
void flipleftright(pixelarea &a) {
    for (int y = 0; y < a.h; ++y) {
        auto row = a.pixels.begin() + static_cast<std::ptrdiff_t>(y) * a.w;
        std::reverse(row, row + a.w);
    }
}

// Rows are swapped in pairs from the outside in; with an odd height the middle row stays where it
// is.
void fliptopbottom(pixelarea &a) {
    for (int top = 0, bottom = a.h - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(a.pixels.begin() + static_cast<std::ptrdiff_t>(top) * a.w,
                         a.pixels.begin() + static_cast<std::ptrdiff_t>(top + 1) * a.w,
                         a.pixels.begin() + static_cast<std::ptrdiff_t>(bottom) * a.w);
}

pixelarea rotate90(const pixelarea &a) {
    pixelarea r = makearea(a.h, a.w);
    // Row y of the result is column y of a, read from the bottom up.
    uint8_t *out = r.pixels.data();
    for (int y = 0; y < r.h; ++y) {
        // Starts at the bottom pixel of column y and climbs one row a step. For a 3 x 2 area, row
        // 0 of the result takes pixels 3 and 0.
        const uint8_t *in = a.pixels.data() + static_cast<size_t>(a.h - 1) * a.w + y;
        for (int x = 0; x < r.w; ++x, in -= a.w) *out++ = *in;
    }
    return r;
}

void shiftwrap(pixelarea &a, int dx, int dy) {
    // The remainders below would otherwise divide by zero.
    if (a.w == 0 || a.h == 0) return;
    // The remainder of a negative number is zero or negative in C++, so the width is added and the
    // remainder taken again: dx = -1 at width 5 gives -1, then 4, the same place as one step left.
    int sx = ((dx % a.w) + a.w) % a.w, sy = ((dy % a.h) + a.h) % a.h;
    // Moving right by sx is a rotation of each row that brings its last sx pixels to the front.
    for (int y = 0; y < a.h && sx; ++y) {
        // With width 5 and sx = 2, a row ABCDE becomes DEABC.
        auto row = a.pixels.begin() + static_cast<std::ptrdiff_t>(y) * a.w;
        std::rotate(row, row + (a.w - sx), row + a.w);
    }
    // The same rotation on whole rows: the last sy rows come to the front.
    if (sy)
        std::rotate(a.pixels.begin(),
                    a.pixels.begin() + static_cast<std::ptrdiff_t>(a.h - sy) * a.w, a.pixels.end());
}

int replacecolour(pixelarea &a, uint8_t from, uint8_t to) {
    int changed = 0;
    // Without this, pixels that keep their colour would be counted as changed.
    if (from == to) return 0;
    for (uint8_t &p : a.pixels) {
        if (p != from) continue;
        p = to;
        ++changed;
    }
    return changed;
}

pixelarea croparea(const pixelarea &a, int x, int y, int w, int h) {
    pixelarea c = makearea(w, h);
    for (int row = 0; row < h; ++row)
        std::copy_n(a.pixels.begin() + static_cast<std::ptrdiff_t>(y + row) * a.w + x, w,
                    c.pixels.begin() + static_cast<std::ptrdiff_t>(row) * w);
    return c;
}

void pastearea(pixelarea &dest, const pixelarea &clip, int x, int y) {
    // The bounds are in clip's coordinates. At x = -2 copying starts at column 2; at x = 8 in a
    // dest 10 wide it stops before column 2. A clip wholly outside gives an empty range, so
    // nothing is copied.
    int left = std::max(0, -x), top = std::max(0, -y);
    int right = std::min(clip.w, dest.w - x), bottom = std::min(clip.h, dest.h - y);
    for (int row = top; row < bottom; ++row)
        for (int col = left; col < right; ++col) dest.at(x + col, y + row) = clip.at(col, row);
}

std::string areatotext(const pixelarea &a) {
    static const char HEX[] = "0123456789ABCDEF";
    // Filled with line feeds beforehand, so the outer loop only has to step over one after each
    // row. Colours 1 and 10 in a 2 x 1 area give "1A" and a line feed.
    std::string text(static_cast<size_t>(a.w + 1) * a.h, '\n');
    char *out = text.data();
    for (int y = 0; y < a.h; ++y, ++out)
        for (int x = 0; x < a.w; ++x) *out++ = HEX[a.at(x, y) & 15];
    return text;
}

bool textoarea(const std::string &text, int maxw, int maxh, pixelarea &a, std::string &reason) {
    iconpicture icon;
    if (!texttoicon(reinterpret_cast<const uint8_t *>(text.data()), text.size(), icon, reason, maxw,
                    maxh))
        return false;
    a.w = icon.width;
    a.h = icon.height;
    a.pixels = std::move(icon.pixels);
    return true;
}

// A scanline fill over a stack of seeds: each seed's run of the colour is marked whole, and the
// rows above and below it are seeded once per run they touch.
pixelarea regionmask(const pixelarea &a, int x, int y) {
    pixelarea m = makearea(a.w, a.h);
    const uint8_t colour = a.at(x, y);
    std::vector<std::pair<int, int>> seeds{{x, y}};
    while (!seeds.empty()) {
        auto [sx, sy] = seeds.back();
        seeds.pop_back();
        if (m.at(sx, sy)) continue;
        int left = sx, right = sx;
        while (left > 0 && a.at(left - 1, sy) == colour && !m.at(left - 1, sy)) --left;
        while (right < a.w - 1 && a.at(right + 1, sy) == colour && !m.at(right + 1, sy)) ++right;
        std::fill(&m.at(left, sy), &m.at(left, sy) + (right - left + 1), uint8_t{1});
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= a.h) continue;
            bool open = true;
            for (int c = left; c <= right; ++c) {
                bool match = a.at(c, ny) == colour && !m.at(c, ny);
                if (match && open) seeds.emplace_back(c, ny);
                open = !match;
            }
        }
    }
    return m;
}

pixelarea colourmask(const pixelarea &a, uint8_t colour) {
    pixelarea m = makearea(a.w, a.h);
    for (size_t i = 0; i < a.pixels.size(); ++i) m.pixels[i] = a.pixels[i] == colour;
    return m;
}

arearect maskbounds(const pixelarea &mask) {
    int left = mask.w, right = -1, top = mask.h, bottom = -1;
    for (int y = 0; y < mask.h; ++y)
        for (int x = 0; x < mask.w; ++x) {
            if (!mask.at(x, y)) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}
