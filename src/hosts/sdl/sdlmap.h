// The window host's translations, apart from the window itself: where the picture sits in the
// window and which screen pixel a window pixel shows, the starting scale, what a key press
// sends into the key queue, and which driver button an SDL button is. SDL enters only through
// its key, scan code and button definitions, so all of this runs without a display.
#pragma once

#include <SDL_keycode.h>
#include <SDL_mouse.h>
#include <SDL_scancode.h>

#include <cstdint>

// The picture's rectangle in the window, in window pixels.
struct viewport {
    int x, y, w, h;
};

// The picture's height at scale 1: the 480 rows a 4:3 monitor gives the 350 screen rows, or
// the 350 rows themselves with square pixels.
int pictureheight(bool square);
// The largest whole scale at which the picture fits in availw x availh, at least 1.
int startscale(int availw, int availh, bool square);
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

// What one key press sends to the program: up to two codes (an extended key is 0 and its PC
// scan code), or the host's own full-screen toggle. count 0 means the key types a character,
// which arrives as text, or means nothing to the program.
struct keycodes {
    int count;
    int code[2];
    bool fullscreen;
};
keycodes translatekey(SDL_Scancode scancode, SDL_Keycode key, uint16_t mod);

// Whether the text that followed a press with Alt held is only that key's own character
// (SDL's echo of the press, which went to the program as an Alt code) rather than a character
// the layout composes with the key, such as AltGr+Q giving @.
bool altecho(const char *text, SDL_Keycode key);

// The driver's button bit for an SDL button: left 1, right 2, middle 4; 0 for others.
int buttonbit(uint8_t sdlbutton);
