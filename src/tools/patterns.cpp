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
// Counts the user patterns taken, so that the rows worked out for an older one are not reused.
int userversion;
}  // namespace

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
    ++userversion;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) userpattern[y][x] = pixels[y * w + x] != off;
    return true;
}

bool patternfills(int16_t m) {
    return m == MODE_BAR || m == MODE_BALL || m == MODE_FLOOD;
}

void resetpatterns() {
    ++userversion;
    fillpattern = PATTERN_SOLID;
    secondcolor = 0;
    userpatternw = userpatternh = 0;
    std::memset(userpattern, 0, sizeof userpattern);
}

// A fill paints row after row of the same pattern, whose rows repeat every few icon rows, so
// each pattern row is worked out once as marks of its on cells over every screen column of the
// grid and every icon column of the preview, and kept until the pattern or the icon's size
// changes; the colours are put in as the cells are painted.
namespace {

struct patternkey {
    int16_t pattern, width, height;
    int version;
    bool operator==(const patternkey &) const = default;
};
patternkey keptkey{-1, 0, 0, 0};
bool keptrow[PATTERN_MAX];
uint8_t gridon[PATTERN_MAX][SCREEN_WIDTH];
uint8_t iconon[PATTERN_MAX][ICON_MAX_WIDTH + 8];
uint8_t iconcolours[PATTERN_MAX][ICON_MAX_WIDTH + 8];
int16_t keptpair[PATTERN_MAX];

int patternheight() {
    if (fillpattern == PATTERN_USER && userpatternh > 0) return userpatternh;
    return fillpattern >= PATTERN_DITHER12 && fillpattern < PATTERN_USER ? 4 : 8;
}

// The marks of icon row y's pattern row, worked out when not kept.
int patternrow(int y) {
    patternkey key{fillpattern, iconw, iconh, userversion};
    if (!(key == keptkey)) {
        keptkey = key;
        std::memset(keptrow, 0, sizeof keptrow);
    }
    const int k = y % patternheight();
    if (keptrow[k]) return k;
    keptrow[k] = true;
    keptpair[k] = -1;
    for (int col = 0; col < iconw; ++col) {
        uint8_t on = patternon(fillpattern, col, y) ? 0xFF : 0;
        iconon[k][col] = on;
        std::memset(&gridon[k][cellleft[col]], on,
                    static_cast<size_t>(cellright[col] - cellleft[col] + 1));
    }
    return k;
}

// The preview's colours of pattern row k, from its marks eight at a time, kept for the colours
// they were worked out in.
const uint8_t *previewcolours(int k, int16_t colour) {
    const int16_t pair = static_cast<int16_t>((colour & 15) << 4 | (secondcolor & 15));
    if (keptpair[k] != pair) {
        keptpair[k] = pair;
        const uint64_t cs = 0x0101010101010101 * static_cast<uint64_t>(colour & 15),
                       os = 0x0101010101010101 * static_cast<uint64_t>(secondcolor & 15);
        for (int i = 0; i < iconw; i += 8) {
            uint64_t set;
            std::memcpy(&set, &iconon[k][i], 8);
            set = (cs & set) | (os & ~set);
            std::memcpy(&iconcolours[k][i], &set, 8);
        }
    }
    return iconcolours[k];
}

}  // namespace

void fillpatternrun(int16_t first, int16_t last, int16_t row, int16_t colour) {
    if (first > last) {
        int16_t t = first;
        first = last;
        last = t;
    }
    const int k = patternrow(row);
    paintcelltwo(first, last, row, gridon[k], colour, secondcolor);
    putpixels(previewx() + first, PREVIEW_TOP + row, &previewcolours(k, colour)[first],
              last - first + 1);
}
