#include "hosts/sdl/xdisplay.h"

#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <poll.h>
// Xlibint.h's own min and max would stand in for the standard library's.
#undef min
#undef max

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/host.h"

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

namespace {

// The next event of the kind for the window among those the server sent, waiting for it up to
// the deadline; false when none came (or the connection is gone).
bool awaitevent(XEvent &event, Bool (*match)(Display *, XEvent *, XPointer), XPointer arg,
                std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (lost) return false;
        if (XCheckIfEvent(display, &event, match, arg)) return true;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return false;
        pollfd p = {ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left));
        XEventsQueued(display, QueuedAfterReading);
    }
}

Bool isselectionnotify(Display *, XEvent *e, XPointer) {
    return e->type == SelectionNotify && e->xselection.requestor == xwindow;
}

// A new value of the property, set after the request numbered since was made (the value of
// the property as an earlier request found it has been taken).
struct newvalue {
    Atom property;
    unsigned long since;
};

Bool isnewvalue(Display *, XEvent *e, XPointer arg) {
    const newvalue &v = *reinterpret_cast<newvalue *>(arg);
    return e->type == PropertyNotify && e->xproperty.window == xwindow &&
           e->xproperty.atom == v.property && e->xproperty.state == PropertyNewValue &&
           e->xproperty.serial >= v.since;
}

// Takes the property's value (deleting it) into text, up to limit bytes; false with the
// reason when it holds more. type is the property's type.
bool takeproperty(Atom property, size_t limit, std::string &text, Atom &type, std::string &reason) {
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    const long units = static_cast<long>(limit / 4 + 1);
    if (XGetWindowProperty(display, xwindow, property, 0, units, True, AnyPropertyType, &type,
                           &format, &count, &after, &data) != Success) {
        reason = "its text could not be read";
        return false;
    }
    const size_t bytes = count * static_cast<size_t>(format / 8) + after;
    if (type != XInternAtom(display, "INCR", False)) {
        if (text.size() + bytes > limit) {
            reason = clipboardtoolarge(text.size() + bytes);
            if (data) XFree(data);
            return false;
        }
        if (format == 8 && data) text.append(reinterpret_cast<char *>(data), count);
    } else if (count == 1 && format == 32 && data) {
        // An incremental transfer announces a lower bound of its length.
        const unsigned long announced = *reinterpret_cast<unsigned long *>(data);
        if (announced > limit) {
            reason = clipboardtoolarge(announced);
            XFree(data);
            return false;
        }
    }
    if (data) XFree(data);
    return true;
}

}  // namespace

int xtakeclipboard(std::string &text, std::string &reason) {
    const size_t limit = CLIPBOARD_LIMIT;
    if (!display || lost) return -1;
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Window owner = XGetSelectionOwner(display, clipboard);
    if (owner == None) return 0;
    if (owner == xwindow) return -1;
    Atom property = XInternAtom(display, "PIXOMAT_CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    // The pieces of an incremental transfer are announced as changes of the property.
    XWindowAttributes a;
    if (XGetWindowAttributes(display, xwindow, &a) && !(a.your_event_mask & PropertyChangeMask))
        XSelectInput(display, xwindow, a.your_event_mask | PropertyChangeMask);
    XDeleteProperty(display, xwindow, property);
    XConvertSelection(display, clipboard, utf8, property, xwindow, CurrentTime);
    XFlush(display);
    using clock = std::chrono::steady_clock;
    XEvent e;
    if (!awaitevent(e, isselectionnotify, nullptr, clock::now() + std::chrono::seconds(2))) {
        reason = "the program that holds the clipboard does not answer";
        return 0;
    }
    if (e.xselection.property == None) return 0;  // no text
    text.clear();
    Atom type;
    newvalue next = {property, NextRequest(display)};
    if (!takeproperty(property, limit, text, type, reason)) return 0;
    if (type == incr) {
        // Each piece is taken (deleting the property asks for the next) until an empty one.
        for (;;) {
            if (!awaitevent(e, isnewvalue, reinterpret_cast<XPointer>(&next),
                            clock::now() + std::chrono::seconds(2))) {
                reason = "the program that holds the clipboard stopped sending it";
                return 0;
            }
            const size_t before = text.size();
            next.since = NextRequest(display);
            if (!takeproperty(property, limit, text, type, reason)) return 0;
            if (text.size() == before) break;
        }
    }
    XFlush(display);
    return text.empty() ? 0 : 1;
}

std::vector<SDL_Keycode> xheldkeys() {
    std::vector<SDL_Keycode> held;
    if (!display || lost) return held;
    char keys[32];
    XQueryKeymap(display, keys);
    for (int code = 8; code < 256; ++code) {
        if (!(keys[code / 8] & (1 << (code % 8)))) continue;
        KeySym sym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
        // Latin-1 keysyms are SDL's key codes; of the function keys, those with an ASCII code.
        if (sym > 0 && sym < 0x100)
            held.push_back(static_cast<SDL_Keycode>(sym));
        else if (sym == XK_Return || sym == XK_Escape || sym == XK_BackSpace || sym == XK_Tab)
            held.push_back(static_cast<SDL_Keycode>(sym & 0xFF));
    }
    return held;
}
