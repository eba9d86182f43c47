// The fill patterns. Each style is eight rows of eight bits (bit 7 the leftmost cell); the
// dithers threshold a 4 x 4 ordered (Bayer) matrix, so the 12.5, 25, 50 and 75% dithers turn on
// 2, 4, 8 and 12 of every 16 cells, each one's cells a subset of the next one's. Cells are
// indexed by their icon position, never by the fill's own origin.
#include "tools/patterns.h"

#include <cstring>

#include "image/imagestore.h"
#include "platform/graphics.h"
#include "screen/layout.h"
#include "tools/modes.h"
#include "tools/tools.h"

int16_t fillpattern = PATTERN_SOLID;
int16_t secondcolor = 0;
int16_t userpatternw, userpatternh;
bool userpattern[PATTERN_MAX][PATTERN_MAX];

namespace {

struct patternstyle {
    const char *name;
    uint8_t rows[8];
};

const patternstyle styles[] = {
    {"Solid", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"Lines", {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}},
    {"Light slashes", {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},
    {"Slashes", {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81}},
    {"Backslashes", {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81}},
    {"Light backslashes", {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
    {"Hatch", {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88}},
    {"Cross hatch", {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}},
    {"Interleave", {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33}},
    {"Wide dots", {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00}},
    {"Close dots", {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}},
};

const char *const dithernames[] = {"Dither 12.5%", "Dither 25%", "Dither 50%", "Dither 75%"};
const int ditheron[] = {2, 4, 8, 12};
const uint8_t bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

static_assert(std::size(styles) == PATTERN_DITHER12);
static_assert(std::size(dithernames) == PATTERN_USER - PATTERN_DITHER12);

}  // namespace

const char *patternname(int16_t pattern) {
    if (pattern < PATTERN_DITHER12) return styles[pattern].name;
    if (pattern < PATTERN_USER) return dithernames[pattern - PATTERN_DITHER12];
    return "User";
}

bool patternon(int16_t p, int x, int y) {
    if (p < PATTERN_DITHER12) return (styles[p].rows[y & 7] >> (7 - (x & 7))) & 1;
    if (p < PATTERN_USER) return bayer[y & 3][x & 3] < ditheron[p - PATTERN_DITHER12];
    if (userpatternw == 0) return true;
    return userpattern[y % userpatternh][x % userpatternw];
}

bool takeuserpattern(const uint8_t *pixels, int w, int h, uint8_t off, std::string &reason) {
    if (w <= 0 || h <= 0) {
        reason = "the selection is empty";
        return false;
    }
    if (w > PATTERN_MAX || h > PATTERN_MAX) {
        reason = "the selection is " + std::to_string(w) + " x " + std::to_string(h) +
                 ", more than " + std::to_string(PATTERN_MAX) + " x " + std::to_string(PATTERN_MAX);
        return false;
    }
    userpatternw = static_cast<int16_t>(w);
    userpatternh = static_cast<int16_t>(h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) userpattern[y][x] = pixels[y * w + x] != off;
    return true;
}

bool patternfills(int16_t m) {
    return m == MODE_BAR || m == MODE_BALL || m == MODE_FLOOD;
}

void resetpatterns() {
    fillpattern = PATTERN_SOLID;
    secondcolor = 0;
    userpatternw = userpatternh = 0;
    std::memset(userpattern, 0, sizeof userpattern);
}

// The colours of a run repeat with the pattern's width, so one period of them is worked out
// and copied along the run; the preview's pixels go in in one pass.
void fillrun(int16_t first, int16_t last, int16_t row, int16_t colour) {
    if (!patterned()) {
        plotline(first, row, last, row, colour);
        return;
    }
    if (first > last) {
        int16_t t = first;
        first = last;
        last = t;
    }
    const int period = fillpattern == PATTERN_USER && userpatternw > 0 ? userpatternw
                       : fillpattern >= PATTERN_DITHER12               ? 4
                                                                       : 8;
    uint8_t colours[ICON_MAX_WIDTH];
    const int count = last - first + 1;
    for (int i = 0; i < period && i < count; ++i)
        colours[i] = static_cast<uint8_t>(patterncolour(first + i, row, colour) & 15);
    for (int n = period; n < count; n *= 2)
        std::memcpy(colours + n, colours, static_cast<size_t>(n < count - n ? n : count - n));
    paintcellcolours(first, last, row, colours);
    putpixels(previewx() + first, PREVIEW_TOP + row, colours, count);
}
