#include "hosts/sdl/xdisplay.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>

namespace {

Display *display;
bool lost;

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

}  // namespace

void xwatchstart(SDL_Window *window) {
    display = nullptr;
    lost = false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    display = info.info.x11.display;
    XSetErrorHandler(onerror);
    XSetIOErrorHandler(onioerror);
    XSetIOErrorExitHandler(display, onlost, nullptr);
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
    // Events Xlib has read already (SDL reads them all, but the answer to a request may bring
    // more along) would not wake the poll.
    XFlush(display);
    if (lost || XEventsQueued(display, QueuedAlready)) return 1;
    pollfd p = {ConnectionNumber(display), POLLIN, 0};
    return poll(&p, 1, ms) != 0;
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
