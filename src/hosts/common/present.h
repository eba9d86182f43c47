// A host's picture of the screen, for any host that draws into a 32-bit picture of its own
// (the window's surface): where the picture sits in the window and which window pixels show a
// screen pixel, the starting window size, and the presenting of the framebuffer into the
// picture: rectangles around the rows that changed, scaled with nearest-neighbour pixels, the
// pointer drawn over them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics.h"

// The picture's rectangle in the window, in window pixels.
struct viewport {
    int x, y, w, h;
};

// The picture's height at scale 1: the 480 rows a 4:3 monitor gives the 350 screen rows, or
// the 350 rows themselves with square pixels.
int pictureheight(bool square);
// The largest whole scale at which the picture fits in availw x availh, at least 1.
int startscale(int availw, int availh, bool square);

// The window a start opens: the picture at the largest whole scale that fits availw x availh,
// or, where scale 2 does not fit, the largest picture between scale 1 and 2 that does; never
// below scale 1. A scale asked for (0: none) is taken where it fits; a larger one is clamped
// to the fitting size and clamped is set.
struct windowsize {
    int w, h;
    bool clamped;
};
windowsize startwindow(int availw, int availh, bool square, int asked);

// The largest picture of the right shape that fits in an outw x outh window, centred, with
// black bars on the other two sides.
viewport fitpicture(int outw, int outh, bool square);

// The first window column of screen column x (0..640; 640 gives the picture's right edge) and
// the first window row of screen row y (0..350). A screen pixel covers the window pixels from
// its own start up to the next one's; with a picture smaller than the screen some cover none.
int columnstart(const viewport &v, int x);
int rowstart(const viewport &v, int y);
// The screen pixel a window pixel shows, clamped to the screen outside the picture.
void windowtoscreen(const viewport &v, int px, int py, int &x, int &y);
// A window pixel in the middle of the window pixels that show screen pixel (x, y).
void screentowindow(const viewport &v, int x, int y, int &px, int &py);

// The pointer in screen pixels, its tip at the top left: '#' black outline, 'o' white body.
constexpr int ARROW_W = 9, ARROW_H = 14;
extern const char *const ARROW[ARROW_H];

// The pointer as the window shows it: drawn at (x, y) when shown.
struct pointerstate {
    bool shown;
    int x, y;
    bool operator==(const pointerstate &) const = default;
};

// A rectangle of window pixels.
struct windowrect {
    int x, y, w, h;
};

// The window picture presents draw into: w x h pixels of 32 bits, rows pitch bytes apart, and
// the pixel values of the 16 colours. The next present draws all of it.
void presentsetup(uint32_t *pixels, int pitch, int w, int h, bool square,
                  const uint32_t colours[16]);
// The next present draws all of the picture again.
void presentall();
const viewport &presentview();
// Whether a present would change the picture: the framebuffer's rows top..bottom may differ
// from what the picture shows (none when top > bottom), or the pointer p is not drawn.
bool presentwanted(int top, int bottom, const pointerstate &p);
// Brings the picture up to date with the framebuffer screen, whose rows top..bottom may have
// changed, and the pointer p; appends the window rectangles it changed to rects.
void presentframe(const uint8_t (*screen)[SCREEN_WIDTH], int top, int bottom, const pointerstate &p,
                  std::vector<windowrect> &rects);
