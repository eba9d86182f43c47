#include "hosts/sdl/xdisplay.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cstdio>

namespace {

Display *display;
Window xwindow;
bool lost;
unsigned long lastanswer;  // the last request answered when xwait last read

// Small pictures go straight to the window (xputrects): the window's surface as an XImage.
GC putgc;
Visual *putvisual;
XImage *putimage;
enum { PUT_UNKNOWN, PUT_YES, PUT_NO } putsuits;  // the window's visual is 24-bit XRGB
const void *imagepixels;
int imagew, imageh, imagepitch;

int onerror(Display *d, XErrorEvent *e) {
    char text[128];
    XGetErrorText(d, e->error_code, text, sizeof text);
    std::fprintf(stderr, "window: the X server refused request %d: %s\n", e->request_code, text);
    return 0;
}

int onioerror(Display *) {
    return 0;
}

// Called once the connection is gone; returning lets the program go on, every later request
// being dropped.
void onlost(Display *, void *) {
    lost = true;
}

void forgetimage() {
    if (putimage) {
        putimage->data = nullptr;  // the pixels are the surface's, freed by SDL
        XDestroyImage(putimage);
    }
    putimage = nullptr;
    imagepixels = nullptr;
}

// Hands what Xlib holds to the server. XFlush would then also read what the server has sent:
// two more system calls at each present.
void sendrequests() {
    LockDisplay(display);
    _XSend(display, nullptr, 0);
    UnlockDisplay(display);
}

bool suitsput() {
    if (putsuits == PUT_UNKNOWN) {
        XWindowAttributes a;
        putsuits = XGetWindowAttributes(display, xwindow, &a) && a.depth == 24 &&
                           a.visual->red_mask == 0xff0000 && a.visual->green_mask == 0xff00 &&
                           a.visual->blue_mask == 0xff
                       ? PUT_YES
                       : PUT_NO;
        if (putsuits == PUT_YES) {
            putvisual = a.visual;
            putgc = XCreateGC(display, xwindow, 0, nullptr);
        }
        if (!putgc) putsuits = PUT_NO;
    }
    return putsuits == PUT_YES;
}

}  // namespace

void xwatchstart(SDL_Window *window) {
    display = nullptr;
    lost = false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    display = info.info.x11.display;
    xwindow = info.info.x11.window;
    putsuits = PUT_UNKNOWN;
    lastanswer = LastKnownRequestProcessed(display) - 1;
    XSetErrorHandler(onerror);
    XSetIOErrorHandler(onioerror);
    XSetIOErrorExitHandler(display, onlost, nullptr);
}

void xputstop() {
    if (!display) return;
    forgetimage();
    if (putgc && !lost) XFreeGC(display, putgc);
    putgc = nullptr;
    putsuits = PUT_NO;
}

void xwatchstop() {
    if (!display) return;
    XSetErrorHandler(nullptr);
    XSetIOErrorHandler(nullptr);
    display = nullptr;
}

bool xdisplaylost() {
    return lost;
}

int xwait(int ms) {
    if (!display) return -1;
    // Events Xlib has read already would not wake the poll. SDL takes all it reads, but events
    // that came while Xlib waited for an answer wait in its queues: after any answer, XFlush
    // reads them into the queue looked at below. Otherwise the requests only are sent, which
    // saves two reads at every sleep.
    if (LastKnownRequestProcessed(display) != lastanswer) {
        XFlush(display);
        lastanswer = LastKnownRequestProcessed(display);
    } else {
        sendrequests();
    }
    if (lost || XEventsQueued(display, QueuedAlready)) return 1;
    pollfd p = {ConnectionNumber(display), POLLIN, 0};
    return poll(&p, 1, ms) != 0;
}

bool xputrects(const void *pixels, int pitch, int w, int h, const SDL_Rect *rects, int n) {
    if (!display || lost || !suitsput()) return false;
    if (pixels != imagepixels || w != imagew || h != imageh || pitch != imagepitch) {
        forgetimage();
        putimage = XCreateImage(display, putvisual, 24, ZPixmap, 0,
                                static_cast<char *>(const_cast<void *>(pixels)), w, h, 32, pitch);
        if (!putimage) return false;
        putimage->byte_order = LSBFirst;
        imagepixels = pixels;
        imagew = w;
        imageh = h;
        imagepitch = pitch;
    }
    for (int i = 0; i < n; ++i)
        XPutImage(display, xwindow, putgc, putimage, rects[i].x, rects[i].y, rects[i].x, rects[i].y,
                  rects[i].w, rects[i].h);
    sendrequests();
    return true;
}

bool xwindowmanager() {
    if (!display) return true;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                    XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                 type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
}
