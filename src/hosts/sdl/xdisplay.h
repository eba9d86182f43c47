// The window host's dealings with the X server that SDL leaves to the program: errors that
// must not end the program through Xlib's default handlers, the connection to wait on, and
// whether a window manager runs. Everything here does nothing where the window is not on X11.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <string>
#include <vector>

// Takes over Xlib's error handling for the window's display: a protocol error is reported on
// standard error and the program goes on; a lost connection only sets xdisplaylost.
void xwatchstart(SDL_Window *window);
// After SDL has closed the display: Xlib's own handlers again.
void xwatchstop();
// The connection was lost: no further request reaches the server.
bool xdisplaylost();
// Waits until the display has input or ms milliseconds have passed: 1 when input came, 0 when
// the time ran out with none, -1 where the window is not on X11 (the caller waits through SDL
// then).
int xwait(int ms);
// Sends rectangles of the window's surface (w x h 32-bit XRGB pixels, pitch bytes a row) to
// the window, without waiting for the server as SDL does after each picture: false where this
// cannot be done (not X11, another visual), and the caller sends them through SDL.
bool xputrects(const void *pixels, int pitch, int w, int h, const SDL_Rect *rects, int n);
// Before SDL closes the window: what xputrects made is freed.
void xputstop();
// Whether a window manager that follows the desktop conventions runs on the display.
bool xwindowmanager();
// The keys held down now, as SDL key codes (the letters, digits and other characters, Enter,
// Esc, Backspace and Tab; others are not told), from the server's own state of the keyboard.
std::vector<SDL_Keycode> xheldkeys();
// The text of the CLIPBOARD selection, read here rather than through SDL, whose read takes no
// incremental transfer (the owner's way with large texts) and no limit: 1 with the text, 0
// when there is none or it is not taken (with the reason then: too large, no
// answer from its owner), -1 where the window is not on X11 or owns the selection itself (the
// caller asks SDL).
int xtakeclipboard(std::string &text, std::string &reason);
