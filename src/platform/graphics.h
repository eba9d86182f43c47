// The graphics surface: one 640 x 350 screen of colour numbers 0..15 and the drawing
// operations the editor uses, in software. Only the low four bits of a colour are kept.
#pragma once

#include <array>
#include <cstdint>

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 350;

constexpr int EGA = 3;
constexpr int EGAHI = 1;
constexpr int SOLID_FILL = 1;

constexpr int COPY_PUT = 0;
// The operators a program uses to draw a sprite over what is there: its mask with AND, then the
// picture with OR or XOR (the converter's masks are tested by them).
constexpr int XOR_PUT = 1;
constexpr int OR_PUT = 2;
constexpr int AND_PUT = 3;

constexpr int grOk = 0;
constexpr int grNotDetected = -2;
constexpr int grError = -11;

// The framebuffer, row by row. Hosts read it to present and to take shots; only the drawing
// operations below write it. Every write widens the range of rows changedtop..changedbottom
// that it may have changed (empty while changedtop > changedbottom); a host that has shown the
// changes clears the range with screenshown.
extern uint8_t screenbuf[SCREEN_HEIGHT][SCREEN_WIDTH];
extern int changedtop, changedbottom;
// Rows written since their mark was last cleared, one bit a row: every write also marks each
// row that it may have changed, so that a reader that keeps a copy of some rows (the image
// capture) can clear their marks when it has read them and later read again only the rows
// marked since.
extern uint64_t rowmarks[(SCREEN_HEIGHT + 63) / 64];
inline bool rowmarked(int y) {
    return (rowmarks[y >> 6] >> (y & 63)) & 1;
}
void clearrowmarks(int top, int bottom);
inline bool screenchanged() {
    return changedtop <= changedbottom;
}
void screenshown();

// The linked display driver, registered before initgraph.
extern const char EGAVGA_driver[];
int registerbgidriver(const void *driver);
void initgraph(int *driver, int *mode, const char *path);
int graphresult();
const char *grapherrormsg(int code);
void closegraph();
// Hands the icon file's name, whether it has unsaved changes and the editor's status (see
// hostprocs::title) to the host (a window shows them in its title).
void graphtitle(const char *name, bool unsaved = false, const char *status = "");

void setcolor(int colour);
int getcolor();
void setfillstyle(int pattern, int colour);
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom);
// Bars side by side over the same rows top..bottom, bar i from left[i] to right[i] in colour
// colours[i] (low four bits), all in one pass over each row; a bar with left[i] > right[i] is
// empty. The fill style is left as it was.
void barspans(const int16_t *left, const int16_t *right, const uint8_t *colours, int count, int top,
              int bottom);
// Pixels x to x + count - 1 of row y, pixel i in colours[i] (low four bits), clipped to the
// screen: putpixel of each in turn, in one pass.
void putpixels(int x, int y, const uint8_t *colours, int count);
// A bar from left to right over rows top..bottom in one colour that paints only the pixels
// whose column and row are both marked, columns[x] and rows[y] (screen coordinates, each
// 0 or 0xFF): the cells of a grid without the lines between them, in one pass over each row,
// eight pixels at a time. The fill style is left as it was.
void barmasked(int left, int top, int right, int bottom, const uint8_t *columns,
               const uint8_t *rows, int colour);
// The same bar in two colours: column x in colour where on[x] is 0xFF, in other where it is 0.
void barmaskedtwo(int left, int top, int right, int bottom, const uint8_t *columns,
                  const uint8_t *rows, const uint8_t *on, int colour, int other);
void outtextxy(int x, int y, const char *text);
void putpixel(int x, int y, int colour);
inline int getpixel(int x, int y) {
    return x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT ? screenbuf[y][x] : 0;
}

// Length of the image buffer for the rectangle, or -1 (and graphresult grError) when it
// would reach 64 KB.
long imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void *buffer);
void putimage(int x, int y, const void *buffer, int op);

// The 8 x 8 font: 256 glyphs of eight rows, bit 7 the leftmost pixel.
extern const std::array<std::array<uint8_t, 8>, 256> font8x8;
