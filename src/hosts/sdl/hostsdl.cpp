// The window host: shows the framebuffer in an SDL window and feeds the keyboard queue and the
// mouse driver from the window's input.
//
// Everything happens in sdlread, which ends every keyboard test and mouse read of the program,
// through the read step every host shares (hosts/common/readstep.h). It takes SDL's events as
// they come into the input feeder (hosts/common/pacing.h), which feeds
// them to the program one at a time, each once the program has finished reacting to the one before.
// It presents when the framebuffer or the pointer changed: at once when the program has
// finished reacting, otherwise at most once a display frame. And only when the program has
// finished reacting and waits with nothing left to feed, it sleeps on the display's
// connection until input arrives or the next clock tick that changes the screen falls due
// (the cursor blinks every second tick; the ticks between wake nobody).
//
// Presenting (hosts/common/present.cpp) compares screenbuf with a copy of what the window shows,
// scales only rectangles around the changes, with the pointer drawn over them, into the window's
// surface (on X11 SDL's shared-memory image) and sends just those rectangles: small ones on X11 in
// the request itself (xdisplay.cpp), for SDL waits for the server after each picture it sends. An
// idle editor changes one cell nine times a second; SDL's renderers would rescale and send the
// whole window each time, and their GL back ends load a GL driver of some 100 MB, so the host does
// its own scaling. The pointer is an overlay of the window's picture, never part of the
// framebuffer, so it stays in sight even while the program has it hidden to draw.
#include "hosts/sdl/hostsdl.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/pacing.h"
#include "hosts/common/pixels.h"
#include "hosts/common/present.h"
#include "hosts/common/readstep.h"
#include "hosts/sdl/sdlmap.h"
#include "hosts/sdl/xdisplay.h"
#include "platform/endrequest.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/palette.h"
#include "platform/tickclock.h"

namespace {

using hostclock = std::chrono::steady_clock;

// Settings, from the environment.
bool square;
int askedscale;

SDL_Window *window;
SDL_Surface *surface;  // the window's surface as last fetched
SDL_Surface *shadow;   // a 32-bit picture, drawn and then blitted when the window's is not
SDL_Surface *target;   // surface or shadow: where pictures are scaled into
int surfacew, surfaceh;
bool mapped;
// The title the window shows, kept while the window is closed; a new one waits until the
// pixels of the same change are on their way, so that it never delays them.
std::string showntitle = "Pixomat";
bool titledue;

hostclock::time_point started, lastpresent;
// Window pixels up to which a picture is sent in the X request itself.
constexpr long SMALL_PICTURE = 128 * 128;
hostclock::duration frame;

bool pointerinside;  // the pointer is over the window, so the window draws it
// Keys that were held down when the window got the focus, until they are released. A press
// of one counts only once its release follows: until then it may be the server's repeat of a
// press the window never had (a key left down by a program that ended before releasing it,
// whose repeats would otherwise type into whatever window has the focus next).
struct heldkey {
    SDL_Scancode scancode;
    bool pressed;             // a press came since the focus, held back
    SDL_KeyboardEvent press;  // the last one
    std::string text;         // the text it typed
};
std::vector<heldkey> heldbefore;
// Full screen without a window manager: a borderless window over the display, and the window
// it replaced.
bool coveringdisplay;
SDL_Rect windowed;

// Clock.

int64_t elapsedns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(hostclock::now() - started).count();
}

int32_t currenttick() {
    return tickat(elapsedns());
}

hostclock::time_point tickstart(int64_t tick) {
    return started + std::chrono::nanoseconds(tickstartns(tick));
}

// Picture.

void setupsurface(SDL_Surface *s) {
    surface = s;
    surfacew = s->w;
    surfaceh = s->h;
    if (s->format->BytesPerPixel == 4) {
        SDL_FreeSurface(shadow);
        shadow = nullptr;
        target = s;
    } else {
        if (!shadow || shadow->w != s->w || shadow->h != s->h) {
            SDL_FreeSurface(shadow);
            shadow = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_XRGB8888);
        }
        target = shadow;
    }
    if (!target) return;
    uint32_t colours[EGA_COLOURS];
    const SDL_PixelFormat *f = target->format;
    palettepixels(colours, f->Rshift, f->Gshift, f->Bshift, f->Amask);
    presentsetup(static_cast<uint32_t *>(target->pixels), target->pitch, s->w, s->h, square,
                 colours);
}

pointerstate currentpointer() {
    int x, y, b;
    mouseposition(&x, &y, &b);
    return {pointerinside, x, y};
}

// Whether the window shows less than it should: changed rows or a moved pointer.
bool presentdue() {
    return presentwanted(changedtop, changedbottom, currentpointer());
}

void sdlpresent() {
    lastpresent = hostclock::now();
    SDL_Surface *s = SDL_GetWindowSurface(window);
    if (!s) return;  // due still; tried again at the next read
    if (s != surface || s->w != surfacew || s->h != surfaceh) setupsurface(s);
    if (!target) return;
    static std::vector<windowrect> rects;
    rects.clear();
    presentframe(screenbuf, changedtop, changedbottom, currentpointer(), rects);
    screenshown();
    if (rects.empty()) return;
    if (!mapped) {
        // The window appears with its first picture, so a start that is refused shows none.
        SDL_ShowWindow(window);
        mapped = true;
    }
    static std::vector<SDL_Rect> out;
    out.clear();
    for (const windowrect &r : rects) {
        SDL_Rect w = {r.x, r.y, r.w, r.h};
        if (shadow) SDL_BlitSurface(shadow, &w, surface, &w);
        out.push_back(w);
    }
    // A blink or a cell goes straight to the window; larger pictures through SDL's shared
    // memory, which then waits for the server to have taken them.
    long area = 0;
    for (const SDL_Rect &r : out) area += long(r.w) * r.h;
    if (area <= SMALL_PICTURE && xputrects(surface->pixels, surface->pitch, surface->w, surface->h,
                                           out.data(), static_cast<int>(out.size())))
        return;
    // A window resized meanwhile has a new surface; everything goes again into that.
    if (SDL_UpdateWindowSurfaceRects(window, out.data(), static_cast<int>(out.size())) != 0)
        presentall();
}

// Full screen: the desktop's own where a window manager runs; without one, nothing would take
// the window to full screen, so the host covers the display with a borderless window and
// puts the window back as it was on the way back.
void togglefullscreen() {
    if (coveringdisplay) {
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, windowed.w, windowed.h);
        SDL_SetWindowPosition(window, windowed.x, windowed.y);
        coveringdisplay = false;
    } else if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) {
        SDL_SetWindowFullscreen(window, 0);
    } else if (xwindowmanager()) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_Rect display;
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &display) != 0) return;
        SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
        SDL_GetWindowSize(window, &windowed.w, &windowed.h);
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, display.x, display.y);
        SDL_SetWindowSize(window, display.w, display.h);
        coveringdisplay = true;
    }
    presentall();
}

// Input.

// Printable ASCII, one press a character; the console had no other characters to offer.
void queuetext(const char *text) {
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
        if (*p >= ' ' && *p < 127) queuekey(1, *p, 0);
}

// The keys held down as the window gets the focus.
void noteheldkeys() {
    heldbefore.clear();
    for (SDL_Keycode key : xheldkeys())
        heldbefore.push_back({SDL_GetScancodeFromKey(key), false, {}, ""});
}

heldkey *heldbeforefocus(SDL_Scancode scancode) {
    for (heldkey &h : heldbefore)
        if (h.scancode == scancode) return &h;
    return nullptr;
}

// A press and the text it typed (hastext false: none).
void takepress(const SDL_KeyboardEvent &e, bool hastext, const char *text) {
    const SDL_Keysym &k = e.keysym;
    hostkeys c = translatekey(k.scancode, k.sym, k.mod);
    if (c.fullscreen) {
        if (!e.repeat) togglefullscreen();
        return;
    }
    // AltGr arrives as right Alt: it types a character when the text is not the key's own.
    bool rightaltonly = (k.mod & KMOD_RALT) && !(k.mod & KMOD_LALT);
    if (hastext && rightaltonly && !altecho(text, k.sym))
        queuetext(text);
    else if (c.count)
        queuekey(c.count, c.code[0], c.code[1]);
    else if (hastext && !(k.mod & (KMOD_ALT | KMOD_CTRL)))
        queuetext(text);
}

void keypress(const SDL_KeyboardEvent &e) {
    // SDL sends the text a press types right after the press; it is taken with it.
    SDL_Event next;
    bool hastext = SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
                   next.type == SDL_TEXTINPUT;
    if (hastext) SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
    if (heldkey *h = heldbeforefocus(e.keysym.scancode)) {
        *h = {h->scancode, true, e, hastext ? next.text.text : ""};
        return;
    }
    takepress(e, hastext, hastext ? next.text.text : "");
}

// A key held down since before the focus is released: its last press since then was one.
void heldrelease(SDL_Scancode scancode) {
    heldkey *h = heldbeforefocus(scancode);
    if (!h) return;
    heldkey was = *h;
    heldbefore.erase(heldbefore.begin() + (h - heldbefore.data()));
    if (was.pressed) takepress(was.press, !was.text.empty(), was.text.c_str());
}

// The pointer is at (wx, wy) in the window.
void pointerat(int wx, int wy) {
    int x, y;
    windowtoscreen(presentview(), wx, wy, x, y);
    queuemotion(x, y);
    pointerinside = true;
}

// Takes one of SDL's events into the input queue.
void handleevent(const SDL_Event &e) {
    switch (e.type) {
        case SDL_KEYDOWN:
            keypress(e.key);
            break;
        case SDL_KEYUP:
            heldrelease(e.key.keysym.scancode);
            break;
        case SDL_TEXTINPUT:  // without a press: from an input method
            queuetext(e.text.text);
            break;
        case SDL_MOUSEMOTION:
            pointerat(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            pointerat(e.button.x, e.button.y);
            int bit = buttonbit(e.button.button);
            queuebuttons(e.type == SDL_MOUSEBUTTONDOWN ? queuedbuttons() | bit
                                                       : queuedbuttons() & ~bit);
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED:
                    presentall();
                    break;
                case SDL_WINDOWEVENT_ENTER:
                case SDL_WINDOWEVENT_LEAVE:
                    // The pointer crossed the window's edge: no walk across the outside.
                    pointerinside = e.window.event == SDL_WINDOWEVENT_ENTER;
                    pacingjump();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    noteheldkeys();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Releases elsewhere are not seen; no button stays held down.
                    queuebuttons(0);
                    break;
            }
            break;
        case SDL_QUIT:
            // The window's close button: the program decides whether to ask first.
            closeevent();
            pacingwoke();
            break;
        case SDL_DROPFILE:
            // A file dropped on the window: the program opens it, asking first as it must.
            if (e.drop.file) dropevent(e.drop.file);
            SDL_free(e.drop.file);
            pacingwoke();
            break;
    }
}

// Reads of the program come microseconds apart; asking the display for input more often than
// this only costs system calls.
constexpr auto PUMP_INTERVAL = std::chrono::milliseconds(1);
hostclock::time_point lastpump;

// Takes everything that happened since the last look into the input queue, in order.
void drainevents(bool pumpnow) {
    if (pumpnow || hostclock::now() - lastpump >= PUMP_INTERVAL) {
        SDL_PumpEvents();
        lastpump = hostclock::now();
    }
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handleevent(e);
}

// With the display gone nothing more can be shown or typed: the program ends at once with the
// status of a hangup (and a recovery copy of unsaved changes), even while a tool waits for a
// button's release.
[[noreturn]] void displaylost() {
    pacingreset();
    requestend({END_DISPLAYLOST, 128 + SIGHUP, "",
                "window: the connection to the display was lost; the editor quits\n"});
}

// Sleeps until input arrives or the clock's next tick that matters falls due.
void waitforinput() {
    hostclock::time_point until = tickstart(pacingsleeptick(currenttick()));
    // A program that named the moment of its next change is woken then, and not at the ticks
    // before it.
    if (int64_t wake = wakeasked(elapsedns())) until = started + std::chrono::nanoseconds(wake);
    if (presentdue()) until = std::min(until, lastpresent + frame);
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - hostclock::now()).count();
    if (ms <= 0) return;
    int timeout = static_cast<int>(std::min<long>(ms, INT_MAX));
    // Waiting on the connection itself rather than in SDL_WaitEventTimeout, which on X11 wakes
    // itself through a second connection with events sent to the window: such an event still
    // on its way when the window is destroyed at quit gets a BadWindow error, and Xlib's
    // default handler ends the program.
    int came = xwait(timeout);
    if (came < 0) SDL_WaitEventTimeout(nullptr, timeout);
    // A wait that ran out found the connection as quiet as a look at it would.
    if (came == 0)
        lastpump = hostclock::now();
    else
        drainevents(true);
    pacingslept(currenttick(), hostclock::now() >= until);
}

// Host procedures.

bool failstart(std::string &reason, const std::string &what) {
    reason = what + ": " + SDL_GetError();
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
    return false;
}

bool readsettings(std::string &reason) {
    const char *aspect = std::getenv("PIXOMAT_ASPECT");
    const char *scale = std::getenv("PIXOMAT_SCALE");
    square = aspect && std::strcmp(aspect, "square") == 0;
    if (aspect && *aspect && !square && std::strcmp(aspect, "4:3") != 0) {
        reason = std::string("PIXOMAT_ASPECT must be square or 4:3, not \"") + aspect + "\"";
        return false;
    }
    askedscale = 0;
    if (scale && *scale) {
        char *end;
        long n = std::strtol(scale, &end, 10);
        if (*end || n < 1 || n > 16) {
            reason = std::string("PIXOMAT_SCALE must be a whole number from 1 to 16, not \"") +
                     scale + "\"";
            return false;
        }
        askedscale = static_cast<int>(n);
    }
    return true;
}

// Where SDL is to find a display. Without one SDL would try its other drivers, whose libraries
// print their own complaints, and fall back to drivers that show nothing.
bool choosedriver(std::string &reason) {
    const char *asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && *asked) return true;
    const char *x = std::getenv("DISPLAY"), *wayland = std::getenv("WAYLAND_DISPLAY");
    bool hasx = x && *x, haswayland = wayland && *wayland;
    if (!hasx && !haswayland) {
        reason = "no display: set DISPLAY or run from a desktop session";
        return false;
    }
    if (!haswayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    return true;
}

// Hints the user may override from the environment. The framebuffer stays in the X server's
// shared memory rather than going through a GL texture; signals end the program as usual; the
// screen saver and the desktop's compositor go on as for any window.
void sethints() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "Pixomat");
    // The program reads plain ASCII only, so X11 need not load the locale's compose table
    // (thousands of sequences; parsing it takes a third of the start-up time) unless the user
    // names one.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
}

// SDL's video, on a driver that shows something (the others serve only when asked for by
// name).
bool startvideo(std::string &reason) {
    SDL_ClearError();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const char *display = std::getenv("DISPLAY");
        const char *driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if (display && driver && !std::strcmp(driver, "x11")) {
            reason = std::string("no display: cannot reach display ") + display +
                     " (set DISPLAY or run from a desktop session)";
            SDL_Quit();
            return false;
        }
        return failstart(reason, "cannot open a window");
    }
    const char *driver = SDL_GetCurrentVideoDriver();
    const char *asked = std::getenv("SDL_VIDEODRIVER");
    if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) &&
        !(asked && *asked)) {
        reason = "no display: set DISPLAY or run from a desktop session";
        SDL_Quit();
        return false;
    }
    return true;
}

// The window, hidden until its first picture, at the starting size for the desktop, and its
// surface to draw into.
bool openwindow(std::string &reason) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 640, 480};
    // Room for the title bar.
    windowsize size = startwindow(usable.w, usable.h - 48, square, askedscale);
    if (size.clamped)
        std::fprintf(stderr,
                     "PIXOMAT_SCALE=%d does not fit the desktop (%d x %d): the window opens at "
                     "%d x %d\n",
                     askedscale, usable.w, usable.h, size.w, size.h);
    window = SDL_CreateWindow(showntitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              size.w, size.h, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window) return failstart(reason, "cannot open a window");
    // Never below one window pixel a screen pixel, so that no grid line drops out.
    SDL_SetWindowMinimumSize(window, SCREEN_WIDTH, pictureheight(square));
    SDL_Surface *s = SDL_GetWindowSurface(window);
    if (!s) return failstart(reason, "cannot draw into the window");
    setupsurface(s);
    if (!target) return failstart(reason, "cannot draw into the window");
    return true;
}

// A display frame, the least time between two pictures sent while the program is busy.
hostclock::duration displayframe() {
    SDL_DisplayMode mode;
    int rate = SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0
                   ? mode.refresh_rate
                   : 0;
    return std::chrono::duration_cast<hostclock::duration>(std::chrono::seconds(1)) /
           (rate > 0 ? rate : 60);
}

// The session's state as at a first start: no picture shown, no input waiting, the clock at 0.
void startsession() {
    mapped = false;
    pointerinside = false;
    coveringdisplay = false;
    lastpresent = {};
    readstepreset();
    pacingreset();
    keyflush();
    mouseattach(true);
    started = hostclock::now();
}

bool sdlstart(std::string &reason) {
    if (!readsettings(reason) || !choosedriver(reason)) return false;
    sethints();
    if (!startvideo(reason) || !openwindow(reason)) return false;
    xwatchstart(window);
    frame = displayframe();
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    startsession();
    return true;
}

void sdlstop() {
    SDL_FreeSurface(shadow);
    xputstop();
    // With the connection gone SDL's teardown would wait for answers that cannot come, and
    // Xlib would end the program over SDL's second connection; SDL is left as it is.
    if (window && !xdisplaylost()) {
        SDL_DestroyWindow(window);
        SDL_Quit();
    }
    window = nullptr;
    surface = shadow = target = nullptr;
    xwatchstop();
}

void pumpevents() {
    drainevents(false);
    if (xdisplaylost()) displaylost();
}

// While the program is busy, at most once a display frame.
void presentchanges(bool settled) {
    if (presentdue() && (settled || hostclock::now() - lastpresent >= frame)) sdlpresent();
    if (titledue && window && !presentdue()) {
        titledue = false;
        SDL_SetWindowTitle(window, showntitle.c_str());
    }
}

bool displayheld() {
    return !xdisplaylost();
}

const readprocs sdlreading = {.pump = pumpevents,
                              .present = presentchanges,
                              .currenttick = currenttick,
                              .canwait = displayheld,
                              .sleep = waitforinput};

void sdlread(bool idle) {
    readstep(sdlreading, idle);
}

int32_t sdlticks() {
    return tickseen(currenttick());
}

int64_t sdlnanos() {
    const int64_t ns = elapsedns();
    tickseen(tickat(ns));
    return ns;
}

void sdlwarp(int x, int y) {
    if (!window || SDL_GetMouseFocus() != window) return;
    int wx, wy;
    screentowindow(presentview(), x, y, wx, wy);
    // Motion still queued is older than the warp and must not undo it.
    drainevents(true);
    pacingwarp(x, y);
    SDL_WarpMouseInWindow(window, wx, wy);
}

void sdltitle(const char *name, bool unsaved, const char *status) {
    std::string title = windowtitle(name, unsaved, status);
    if (title == showntitle) return;
    showntitle = title;
    titledue = true;
}

}  // namespace

namespace {

// The system clipboard through SDL (on X the CLIPBOARD selection, which SDL keeps serving to
// other programs while the window is open).
void sdlsetclipboard(const std::string &text) {
    if (SDL_SetClipboardText(text.c_str()) != 0)
        std::fprintf(stderr, "Unable to set the clipboard: %s\n", SDL_GetError());
}

// On X11 read directly (xdisplay.cpp), which takes large texts in pieces and stops at the limit.
bool sdlgetclipboard(std::string &text, std::string &reason) {
    if (int got = xtakeclipboard(text, reason); got >= 0) return got == 1;
    if (!SDL_HasClipboardText()) return false;
    char *got = SDL_GetClipboardText();
    if (!got) return false;
    text = got;
    SDL_free(got);
    if (text.size() > CLIPBOARD_LIMIT) {
        reason = clipboardtoolarge(text.size());
        text.clear();
        return false;
    }
    return !text.empty();
}

}  // namespace

const hostprocs sdlhost = {.name = "sdl",
                           .start = sdlstart,
                           .stop = sdlstop,
                           .read = sdlread,
                           .ticks = sdlticks,
                           .nanos = sdlnanos,
                           .warp = sdlwarp,
                           .title = sdltitle,
                           .desktop = true,
                           .setclipboard = sdlsetclipboard,
                           .getclipboard = sdlgetclipboard};
