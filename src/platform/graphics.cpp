// The graphics surface. Every drawing operation works on screenbuf, one colour number per
// pixel, exactly as the editor expects of its graphics library: inclusive end points, only the
// low four bits of a colour, text in the 8 x 8 font with characters skipped when not wholly on
// screen, and images in the planar EGA buffer layout of the icon files (header words width - 1
// and height - 1, then per row the plane rows 3, 2, 1, 0, leftmost pixel in the high bit).
// initgraph starts the first registered host that wants to run and can start, walking the
// hosts the program registered in order; no host is named here, only the reason given when
// none can run tells the user how a build without the window is run.
#include "platform/graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/planes.h"

uint8_t screenbuf[SCREEN_HEIGHT][SCREEN_WIDTH];
int changedtop = SCREEN_HEIGHT, changedbottom = -1;
uint64_t rowmarks[(SCREEN_HEIGHT + 63) / 64];

const char EGAVGA_driver[] = "EGAVGA";
const hostprocs *activehost;

namespace {

int currentcolour = 15;
int fillcolour = 15;
int lasterror = grOk;
std::string hostreason;

// The hosts the program linked, in the order it registered them.
std::vector<const hostprocs *> &hosts() {
    static std::vector<const hostprocs *> registered;
    return registered;
}

// Starts the first registered host that wants to run and can start; null when none can, with
// the reasons of those that could not (in order) in reason.
const hostprocs *starthost(std::string &reason) {
    bool tried = false;
    for (const hostprocs *host : hosts()) {
        if (host->wanted && !host->wanted()) continue;
        std::string why;
        if (host->start(why)) return host;
        reason += (tried ? "; " : "") + why;
        tried = true;
        if (host->alone) break;
    }
    if (!tried)
        reason =
            "no host of this program can run (a build without the window runs only event scripts: "
            "set PIXOMAT_SCRIPT)";
    return nullptr;
}

// The bits of rows top..bottom (on the screen, top <= bottom) in each word of the row marks.
template <typename update>
void forrowmarks(int top, int bottom, update apply) {
    int first = top >> 6, last = bottom >> 6;
    uint64_t head = ~uint64_t{0} << (top & 63), tail = ~uint64_t{0} >> (63 - (bottom & 63));
    if (first == last) {
        apply(rowmarks[first], head & tail);
        return;
    }
    apply(rowmarks[first], head);
    for (int word = first + 1; word < last; ++word) apply(rowmarks[word], ~uint64_t{0});
    apply(rowmarks[last], tail);
}

// Rows top..bottom may change.
void touch(int top, int bottom) {
    if (top > bottom) std::swap(top, bottom);
    if (top < 0) top = 0;
    if (bottom >= SCREEN_HEIGHT) bottom = SCREEN_HEIGHT - 1;
    if (top > bottom) return;
    if (top < changedtop) changedtop = top;
    if (bottom > changedbottom) changedbottom = bottom;
    forrowmarks(top, bottom, [](uint64_t &word, uint64_t bits) { word |= bits; });
}

bool onscreen(int x, int y) {
    return x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT;
}

void setpixel(int x, int y, int colour) {
    if (onscreen(x, y)) screenbuf[y][x] = static_cast<uint8_t>(colour & 15);
}

// n >= 1 pixels of one colour from p on. Cells and bars are mostly a few dozen pixels wide,
// where stores of up to eight bytes, the last ones overlapping, beat both a call and a string
// instruction's start-up.
void fillrow(uint8_t *p, int n, uint8_t colour) {
    if (n < 4) {
        p[0] = p[n / 2] = p[n - 1] = colour;
    } else if (n < 8) {
        uint32_t pattern = 0x01010101u * colour;
        std::memcpy(p, &pattern, 4);
        std::memcpy(p + n - 4, &pattern, 4);
    } else {
        uint64_t pattern = 0x0101010101010101 * colour;
        for (int i = 0; i + 8 < n; i += 8) std::memcpy(p + i, &pattern, 8);
        std::memcpy(p + n - 8, &pattern, 8);
    }
}

// Horizontal run from x1 to x2 inclusive on row y, clipped to the screen.
void hrun(int x1, int x2, int y, int colour) {
    if (y < 0 || y >= SCREEN_HEIGHT) return;
    if (x1 > x2) std::swap(x1, x2);
    if (x1 < 0) x1 = 0;
    if (x2 >= SCREEN_WIDTH) x2 = SCREEN_WIDTH - 1;
    if (x1 > x2) return;
    fillrow(&screenbuf[y][x1], x2 - x1 + 1, static_cast<uint8_t>(colour & 15));
}

uint16_t word(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

bool (*pictureimporter)(const std::vector<uint8_t> &, bool, std::vector<uint8_t> &, bool &,
                        std::string &) = nullptr;
bool (*pictureexporter)(const std::vector<uint8_t> &, int, bool, std::vector<uint8_t> &,
                        std::string &) = nullptr;

std::string clipboardtoolarge(size_t bytes) {
    return "the clipboard holds " + std::to_string(bytes) + " bytes or more, more than the " +
           std::to_string(CLIPBOARD_LIMIT) + " bytes a paste takes";
}

void registerhost(const hostprocs *host) {
    std::vector<const hostprocs *> &registered = hosts();
    if (std::find(registered.begin(), registered.end(), host) == registered.end())
        registered.push_back(host);
}

int registerbgidriver(const void *driver) {
    return driver == EGAVGA_driver ? 0 : grError;
}

void initgraph(int *driver, int *mode, const char *) {
    if (activehost) closegraph();
    std::memset(screenbuf, 0, sizeof screenbuf);
    touch(0, SCREEN_HEIGHT - 1);
    currentcolour = 15;
    fillcolour = 15;
    lasterror = grOk;
    if (*driver != EGA || *mode != EGAHI) {
        hostreason = "only the EGA 640 x 350 mode is supported";
        lasterror = grNotDetected;
        return;
    }
    hostreason.clear();
    activehost = starthost(hostreason);
    if (!activehost) lasterror = grNotDetected;
}

int graphresult() {
    int code = lasterror;
    lasterror = grOk;
    return code;
}

const char *grapherrormsg(int code) {
    static std::string message;
    switch (code) {
        case grOk:
            return "No error";
        case grNotDetected:
            message = hostreason.empty() ? "Graphics hardware not detected" : hostreason;
            return message.c_str();
        case grError:
            return "Graphics error (image too large)";
        default:
            return "Graphics error";
    }
}

void closegraph() {
    if (!activehost) return;
    const hostprocs *host = activehost;
    activehost = nullptr;
    host->stop();
}

void clearrowmarks(int top, int bottom) {
    forrowmarks(std::max(top, 0), std::min(bottom, SCREEN_HEIGHT - 1),
                [](uint64_t &word, uint64_t bits) { word &= ~bits; });
}

void screenshown() {
    changedtop = SCREEN_HEIGHT;
    changedbottom = -1;
}

void graphtitle(const char *name, bool unsaved, const char *status) {
    if (activehost && activehost->title) activehost->title(name, unsaved, status ? status : "");
}

std::string windowtitle(const char *name, bool unsaved, const char *status) {
    if (!name || !*name) return "Pixomat";
    std::string title = unsaved ? "*" : "";
    title += name;
    if (status && *status) title = title + " " + status;
    return title + " - Pixomat";
}

void setcolor(int colour) {
    currentcolour = colour & 15;
}
int getcolor() {
    return currentcolour;
}

void setfillstyle(int, int colour) {
    fillcolour = colour & 15;
}

void line(int x1, int y1, int x2, int y2) {
    touch(y1, y2);
    if (y1 == y2) {
        hrun(x1, x2, y1, currentcolour);
        return;
    }
    // A vertical line, such as each of the grid's, is its column's pixels from end to end.
    if (x1 == x2) {
        if (x1 < 0 || x1 >= SCREEN_WIDTH) return;
        int top = std::max(std::min(y1, y2), 0),
            bottom = std::min(std::max(y1, y2), SCREEN_HEIGHT - 1);
        for (int y = top; y <= bottom; ++y)
            screenbuf[y][x1] = static_cast<uint8_t>(currentcolour & 15);
        return;
    }
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        setpixel(x1, y1, currentcolour);
        if (x1 == x2 && y1 == y2) break;
        int e2 = 2 * err;
        if (e2 >= dy) err += dy, x1 += sx;
        if (e2 <= dx) err += dx, y1 += sy;
    }
}

void rectangle(int left, int top, int right, int bottom) {
    line(left, top, right, top);
    line(right, top, right, bottom);
    line(right, bottom, left, bottom);
    line(left, bottom, left, top);
}

void bar(int left, int top, int right, int bottom) {
    touch(top, bottom);
    if (top > bottom) std::swap(top, bottom);
    if (left > right) std::swap(left, right);
    top = std::max(top, 0), bottom = std::min(bottom, SCREEN_HEIGHT - 1);
    left = std::max(left, 0), right = std::min(right, SCREEN_WIDTH - 1);
    if (left > right) return;
    for (int y = top; y <= bottom; ++y)
        fillrow(&screenbuf[y][left], right - left + 1, static_cast<uint8_t>(fillcolour));
}

void barspans(const int16_t *left, const int16_t *right, const uint8_t *colours, int count, int top,
              int bottom) {
    touch(top, bottom);
    if (top > bottom) std::swap(top, bottom);
    top = std::max(top, 0), bottom = std::min(bottom, SCREEN_HEIGHT - 1);
    for (int i = 0; i < count; ++i) {
        int l = std::max<int>(left[i], 0), r = std::min<int>(right[i], SCREEN_WIDTH - 1);
        if (l > r) continue;
        uint8_t colour = colours[i] & 15;
        // The cells of the largest icons, one or two pixels wide, are stored directly.
        if (r - l < 2) {
            for (int y = top; y <= bottom; ++y) screenbuf[y][l] = screenbuf[y][r] = colour;
            continue;
        }
        for (int y = top; y <= bottom; ++y) fillrow(&screenbuf[y][l], r - l + 1, colour);
    }
}

void putpixels(int x, int y, const uint8_t *colours, int count) {
    touch(y, y);
    if (y < 0 || y >= SCREEN_HEIGHT) return;
    int from = std::max(0, -x), to = std::min(count, SCREEN_WIDTH - x), i = from;
    for (; i + 8 <= to; i += 8) {
        uint64_t pixels;
        std::memcpy(&pixels, colours + i, 8);
        pixels &= 0x0F0F0F0F0F0F0F0F;
        std::memcpy(&screenbuf[y][x + i], &pixels, 8);
    }
    for (; i < to; ++i) screenbuf[y][x + i] = colours[i] & 15;
}

void barmasked(int left, int top, int right, int bottom, const uint8_t *columns,
               const uint8_t *rows, int colour) {
    touch(top, bottom);
    if (top > bottom) std::swap(top, bottom);
    if (left > right) std::swap(left, right);
    top = std::max(top, 0), bottom = std::min(bottom, SCREEN_HEIGHT - 1);
    left = std::max(left, 0), right = std::min(right, SCREEN_WIDTH - 1);
    uint8_t c = static_cast<uint8_t>(colour & 15);
    uint64_t pattern = 0x0101010101010101 * c;
    int n = right - left + 1;
    const uint8_t *marks = columns + left;
    for (int y = top; y <= bottom; ++y) {
        if (!rows[y]) continue;
        uint8_t *p = &screenbuf[y][left];
        int i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t pixels, mask;
            std::memcpy(&pixels, p + i, 8);
            std::memcpy(&mask, marks + i, 8);
            pixels = (pixels & ~mask) | (pattern & mask);
            std::memcpy(p + i, &pixels, 8);
        }
        for (; i < n; ++i)
            if (marks[i]) p[i] = c;
    }
}

void barmaskedtwo(int left, int top, int right, int bottom, const uint8_t *columns,
                  const uint8_t *rows, const uint8_t *on, int colour, int other) {
    touch(top, bottom);
    if (top > bottom) std::swap(top, bottom);
    if (left > right) std::swap(left, right);
    top = std::max(top, 0), bottom = std::min(bottom, SCREEN_HEIGHT - 1);
    left = std::max(left, 0), right = std::min(right, SCREEN_WIDTH - 1);
    const uint8_t c = static_cast<uint8_t>(colour & 15), o = static_cast<uint8_t>(other & 15);
    const uint64_t cs = 0x0101010101010101 * c, os = 0x0101010101010101 * o;
    int n = right - left + 1;
    const uint8_t *marks = columns + left, *ons = on + left;
    for (int y = top; y <= bottom; ++y) {
        if (!rows[y]) continue;
        uint8_t *p = &screenbuf[y][left];
        int i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t pixels, mask, set;
            std::memcpy(&pixels, p + i, 8);
            std::memcpy(&mask, marks + i, 8);
            std::memcpy(&set, ons + i, 8);
            pixels = (pixels & ~mask) | (((cs & set) | (os & ~set)) & mask);
            std::memcpy(p + i, &pixels, 8);
        }
        for (; i < n; ++i)
            if (marks[i]) p[i] = ons[i] ? c : o;
    }
}

void outtextxy(int x, int y, const char *text) {
    touch(y, y + 7);
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p, x += 8) {
        if (x < 0 || y < 0 || x + 7 >= SCREEN_WIDTH || y + 7 >= SCREEN_HEIGHT) continue;
        for (int row = 0; row < 8; ++row) {
            uint8_t bits = font8x8[*p][row];
            for (int col = 0; col < 8; ++col)
                if (bits & (0x80 >> col))
                    screenbuf[y + row][x + col] = static_cast<uint8_t>(currentcolour);
        }
    }
}

void putpixel(int x, int y, int colour) {
    touch(y, y);
    setpixel(x, y, colour);
}

long imagesize(int left, int top, int right, int bottom) {
    long w = std::labs(static_cast<long>(right) - left) + 1;
    long h = std::labs(static_cast<long>(bottom) - top) + 1;
    long size = 4 * ((w + 7) / 8) * h + 6;
    if (size >= 65536) {
        lasterror = grError;
        return -1;
    }
    return size;
}

void getimage(int left, int top, int right, int bottom, void *buffer) {
    // The corners are ordered as unsigned 16-bit numbers, as the driver compares them.
    uint16_t l = static_cast<uint16_t>(left), r = static_cast<uint16_t>(right);
    uint16_t t = static_cast<uint16_t>(top), b = static_cast<uint16_t>(bottom);
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    int w = r - l + 1, h = b - t + 1;
    size_t rowbytes = 4 * planebytes(w);
    uint8_t *out = static_cast<uint8_t *>(buffer);
    out[0] = static_cast<uint8_t>((r - l) & 0xFF);
    out[1] = static_cast<uint8_t>((r - l) >> 8);
    out[2] = static_cast<uint8_t>((b - t) & 0xFF);
    out[3] = static_cast<uint8_t>((b - t) >> 8);
    out += 4;
    // Pixels off screen read as 0. Rows on screen are packed straight from the framebuffer when
    // the rectangle ends left of the right edge, else through one row with the off-screen part
    // zeroed; rows below the screen come out all 0.
    int rows = std::clamp(SCREEN_HEIGHT - t, 0, h);
    int visible = std::clamp(SCREEN_WIDTH - l, 0, w);
    std::vector<uint8_t> clipped;
    if (visible < w) clipped.assign(static_cast<size_t>(w), 0);
    for (int row = 0; row < rows; ++row, out += rowbytes) {
        const uint8_t *src = screenbuf[t + row] + std::min<int>(l, SCREEN_WIDTH);
        if (visible < w) {
            std::memcpy(clipped.data(), src, static_cast<size_t>(visible));
            src = clipped.data();
        }
        packplanerows(src, w, out);
    }
    std::memset(out, 0, rowbytes * static_cast<size_t>(h - rows));
}

void putimage(int x, int y, const void *buffer, int op) {
    const uint8_t *in = static_cast<const uint8_t *>(buffer);
    int w = word(in) + 1, h = word(in + 2) + 1;
    size_t rowbytes = 4 * planebytes(w);
    // Nothing is drawn when the image would start left of or above the screen or pass its
    // right edge; rows below the bottom are dropped.
    if (x < 0 || y < 0 || x + w - 1 >= SCREEN_WIDTH) return;
    int rows = std::clamp(SCREEN_HEIGHT - y, 0, h);
    touch(y, y + rows - 1);
    in += 4;
    // COPY_PUT, the operator the editor draws with, unpacks straight into the framebuffer.
    if (op != XOR_PUT && op != OR_PUT && op != AND_PUT) {
        for (int row = 0; row < rows; ++row, in += rowbytes)
            unpackplanerows(in, w, screenbuf[y + row] + x);
        return;
    }
    uint8_t colours[SCREEN_WIDTH];
    for (int row = 0; row < rows; ++row, in += rowbytes) {
        unpackplanerows(in, w, colours);
        uint8_t *dst = screenbuf[y + row] + x;
        for (int i = 0; i < w; ++i)
            dst[i] = static_cast<uint8_t>(op == XOR_PUT  ? dst[i] ^ colours[i]
                                          : op == OR_PUT ? dst[i] | colours[i]
                                                         : dst[i] & colours[i]);
    }
}
