// The window host: shows the framebuffer in an SDL window and feeds the keyboard queue and the
// mouse driver from the window's input.
//
// Everything happens in sdlread, which ends every keyboard test and mouse read of the program.
// It feeds SDL's events, in order, into keyevent and mouseevent, one key press or button
// change at a time so that the program sees each (it polls, and takes a second waiting code
// as half of an extended key). It presents when the framebuffer or the pointer changed, at
// most once a display frame. And when the program is only waiting, it sleeps in
// SDL_WaitEventTimeout until input arrives, the next clock tick falls due or a held-back
// frame must be shown.
//
// Presenting compares screenbuf with a copy of what the window shows, scales only rectangles
// around the changes, with the pointer drawn over them, into the window's surface (on X11 SDL's
// shared-memory image) and sends just those rectangles. An idle editor changes one cell nine
// times a second; SDL's renderers would rescale and send the whole window each time, and
// their GL back ends load a GL driver of some 100 MB, so the host does its own scaling.
#include "hosts/sdl/hostsdl.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/sdl/closebox.h"
#include "hosts/sdl/sdlmap.h"
#include "platform/endrequest.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/palette.h"

namespace {

using hostclock = std::chrono::steady_clock;

// The pointer in screen pixels, its tip at the top left: '#' black outline, 'o' white body.
constexpr const char *ARROW[] = {
    "#        ", "##       ", "#o#      ", "#oo#     ", "#ooo#    ", "#oooo#   ", "#ooooo#  ",
    "#oooooo# ", "#ooooooo#", "#oooo####", "#o##oo#  ", "##  #oo# ", "     #oo#", "      ###",
};
constexpr int ARROW_W = 9, ARROW_H = static_cast<int>(std::size(ARROW));

// Idle reads in a row without a look at the clock after which the program is taken to wait
// for input alone (a tool waiting for a button's release reads nothing else). The main loop
// makes two reads for each look at the clock.
constexpr int IDLE_READS_WITHOUT_CLOCK = 3;

struct pointerstate {
    bool visible;
    int x, y;
    bool operator==(const pointerstate &) const = default;
};

// Settings, from the environment.
bool square;
int askedscale;

SDL_Window *window;
SDL_Surface *surface;  // the window's surface as last fetched
SDL_Surface *shadow;   // a 32-bit picture, drawn and then blitted when the window's is not
SDL_Surface *target;   // surface or shadow: where pictures are scaled into
int surfacew, surfaceh;
bool mapped;
std::string iconfile;
bool iconunsaved;

viewport view;
int colstarts[SCREEN_WIDTH + 1], rowstarts[SCREEN_HEIGHT + 1];
uint32_t palette[16];
uint8_t shown[SCREEN_HEIGHT][SCREEN_WIDTH];  // the framebuffer as the window shows it
bool wholewindow;                            // the next present redraws and sends all
pointerstate drawn;                          // the pointer as the window shows it
hostclock::time_point started, lastpresent;
hostclock::duration frame;

int32_t seentick;
int idlereads;
bool fed;  // this read put something into the key queue or the mouse driver

bool reading;  // inside sdlread, which its own kbhit calls must not enter again
// Key presses not yet in the key queue, oldest first. The program reads a key and, when
// another code waits, takes it as the second half of an extended key; so a press goes into
// the queue only when the program has taken the one before.
std::deque<keycodes> outbox;

int buttons;
int lastwx, lastwy;  // where the pointer was last reported or warped to in the window
// Reads after a button change before the next one: the mouse read that ends in a read returns
// what the driver held before it, and the program's next read may be a keyboard test, so a
// quick click's press is seen only if it lasts two reads.
constexpr int READS_PER_BUTTON_CHANGE = 2;
int readssincebuttons;

std::string windowtitle() {
    return iconfile.empty() ? "Pixomat" : (iconunsaved ? "*" : "") + iconfile + " - Pixomat";
}

// Clock.

int64_t elapsedns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(hostclock::now() - started).count();
}

// floor(seconds * 18.2), as 91 ticks per 5 s.
int32_t currenttick() {
    return static_cast<int32_t>(elapsedns() * 91 / 5'000'000'000);
}

hostclock::time_point tickstart(int64_t tick) {
    return started + std::chrono::nanoseconds((tick * 5'000'000'000 + 90) / 91);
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
    if (target)
        for (int i = 0; i < 16; ++i)
            palette[i] = SDL_MapRGB(target->format, egared(i), egagreen(i), egablue(i));
    view = fitpicture(s->w, s->h, square);
    for (int x = 0; x <= SCREEN_WIDTH; ++x) colstarts[x] = columnstart(view, x);
    for (int y = 0; y <= SCREEN_HEIGHT; ++y) rowstarts[y] = rowstart(view, y);
    wholewindow = true;
}

pointerstate currentpointer() {
    int x, y, b;
    mouseposition(&x, &y, &b);
    return {mousevisible(), x, y};
}

bool presentwanted() {
    return wholewindow || screenchanged() || !(currentpointer() == drawn);
}

// Screen row y from x0 to x1 as the window shows it: the framebuffer, the pointer over it.
void composerow(int y, int x0, int x1, uint8_t *out) {
    std::memcpy(out, &screenbuf[y][x0], static_cast<size_t>(x1 - x0));
    int r = y - drawn.y;
    if (!drawn.visible || r < 0 || r >= ARROW_H) return;
    for (int x = std::max(x0, drawn.x); x < std::min(x1, drawn.x + ARROW_W); ++x) {
        char c = ARROW[r][x - drawn.x];
        if (c != ' ') out[x - x0] = c == '#' ? 0 : 15;
    }
}

// Scales the screen rectangle r into the target.
void drawrect(const SDL_Rect &r) {
    static uint8_t colours[SCREEN_WIDTH];
    static std::vector<uint32_t> line;
    const int px0 = colstarts[r.x], px1 = colstarts[r.x + r.w];
    if (px1 == px0) return;
    line.resize(static_cast<size_t>(px1 - px0));
    uint8_t *pixels = static_cast<uint8_t *>(target->pixels);
    for (int y = r.y; y < r.y + r.h; ++y) {
        if (rowstarts[y] == rowstarts[y + 1]) continue;
        composerow(y, r.x, r.x + r.w, colours);
        uint32_t *p = line.data();
        for (int x = r.x; x < r.x + r.w; ++x)
            p = std::fill_n(p, colstarts[x + 1] - colstarts[x], palette[colours[x - r.x]]);
        for (int py = rowstarts[y]; py < rowstarts[y + 1]; ++py)
            std::memcpy(pixels + static_cast<size_t>(py) * target->pitch + px0 * 4, line.data(),
                        line.size() * 4);
    }
}

SDL_Rect windowrect(const SDL_Rect &r) {
    return {colstarts[r.x], rowstarts[r.y], colstarts[r.x + r.w] - colstarts[r.x],
            rowstarts[r.y + r.h] - rowstarts[r.y]};
}

// The first and the last column from which rows a and b differ, in words of eight pixels
// first; -1 when they are equal.
int firstdifference(const uint8_t *a, const uint8_t *b) {
    if (std::memcmp(a, b, SCREEN_WIDTH) == 0) return -1;
    int x = 0;
    for (uint64_t u, v;; x += 8) {
        std::memcpy(&u, a + x, 8);
        std::memcpy(&v, b + x, 8);
        if (u != v) break;
    }
    while (a[x] == b[x]) ++x;
    return x;
}

int lastdifference(const uint8_t *a, const uint8_t *b) {
    int x = SCREEN_WIDTH - 8;
    for (uint64_t u, v;; x -= 8) {
        std::memcpy(&u, a + x, 8);
        std::memcpy(&v, b + x, 8);
        if (u != v) break;
    }
    x += 7;
    while (a[x] == b[x]) --x;
    return x;
}

// Adds rectangles around the framebuffer's differences from what the window shows, and takes
// the differences as shown. A rectangle covers a run of changed rows, from the first to the
// last changed column; a row whose changes do not touch the run's columns starts another.
void addchanges(std::vector<SDL_Rect> &rects) {
    SDL_Rect run = {0, 0, 0, 0};
    // Only the rows the drawing touched since the last present can differ.
    for (int y = changedtop; y <= changedbottom + 1; ++y) {
        int first = y <= changedbottom ? firstdifference(screenbuf[y], shown[y]) : -1, last = -1;
        if (first >= 0) {
            last = lastdifference(screenbuf[y], shown[y]);
            std::memcpy(&shown[y][first], &screenbuf[y][first],
                        static_cast<size_t>(last - first + 1));
        }
        if (run.h && first >= 0 && first <= run.x + run.w && last >= run.x - 1) {
            int right = std::max(run.x + run.w, last + 1);
            run.x = std::min(run.x, first);
            run.w = right - run.x;
            ++run.h;
            continue;
        }
        if (run.h) rects.push_back(run);
        run = first >= 0 ? SDL_Rect{first, y, last - first + 1, 1} : SDL_Rect{0, 0, 0, 0};
    }
}

void addpointer(std::vector<SDL_Rect> &rects, const pointerstate &p) {
    static const SDL_Rect screen = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    SDL_Rect r = {p.x, p.y, ARROW_W, ARROW_H}, clipped;
    if (p.visible && SDL_IntersectRect(&r, &screen, &clipped)) rects.push_back(clipped);
}

void sdlpresent() {
    lastpresent = hostclock::now();
    SDL_Surface *s = SDL_GetWindowSurface(window);
    if (!s) return;  // wanted still; tried again at the next read
    if (s != surface || s->w != surfacew || s->h != surfaceh) setupsurface(s);
    if (!target) return;
    const pointerstate was = drawn;
    drawn = currentpointer();
    std::vector<SDL_Rect> rects;
    if (wholewindow) {
        // Black bars beside the picture where the window's shape differs from it.
        const SDL_Rect bars[] = {
            {0, 0, surfacew, view.y},
            {0, view.y + view.h, surfacew, surfaceh - view.y - view.h},
            {0, view.y, view.x, view.h},
            {view.x + view.w, view.y, surfacew - view.x - view.w, view.h},
        };
        for (const SDL_Rect &b : bars)
            if (b.w > 0 && b.h > 0) SDL_FillRect(target, &b, palette[0]);
        std::memcpy(shown, screenbuf, sizeof shown);
        rects.push_back({0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
    } else {
        if (screenchanged()) addchanges(rects);
        if (!(was == drawn)) {
            addpointer(rects, was);
            addpointer(rects, drawn);
        }
    }
    screenshown();
    if (rects.empty()) return;
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    for (const SDL_Rect &r : rects) drawrect(r);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (!mapped) {
        // The window appears with its first picture, so a start that is refused shows none.
        SDL_ShowWindow(window);
        mapped = true;
    }
    int sent;
    if (wholewindow) {
        if (shadow) SDL_BlitSurface(shadow, nullptr, surface, nullptr);
        sent = SDL_UpdateWindowSurface(window);
    } else {
        std::vector<SDL_Rect> out;
        for (const SDL_Rect &r : rects) {
            SDL_Rect w = windowrect(r);
            if (shadow) SDL_BlitSurface(shadow, &w, surface, &w);
            out.push_back(w);
        }
        sent = SDL_UpdateWindowSurfaceRects(window, out.data(), static_cast<int>(out.size()));
    }
    // A window resized meanwhile has a new surface; everything goes again into that.
    wholewindow = sent != 0;
}

// Input.

void sendcodes(const keycodes &c) {
    for (int i = 0; i < c.count; ++i) keyevent(c.code[i]);
    if (c.count) fed = true;
}

// Printable ASCII, one press a character; the console had no other characters to offer.
void queuetext(const char *text) {
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
        if (*p >= ' ' && *p < 127) outbox.push_back({1, {*p, 0}, false});
}

void keypress(const SDL_KeyboardEvent &e) {
    const SDL_Keysym &k = e.keysym;
    keycodes c = translatekey(k.scancode, k.sym, k.mod);
    // SDL sends the text a press types right after the press; it is taken with it.
    SDL_Event next;
    bool hastext = SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
                   next.type == SDL_TEXTINPUT;
    if (hastext) SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
    if (c.fullscreen) {
        if (!e.repeat) {
            bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
            SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            wholewindow = true;
        }
        return;
    }
    // AltGr arrives as right Alt: it types a character when the text is not the key's own.
    bool rightaltonly = (k.mod & KMOD_RALT) && !(k.mod & KMOD_LALT);
    if (hastext && rightaltonly && !altecho(next.text.text, k.sym))
        queuetext(next.text.text);
    else if (c.count)
        outbox.push_back(c);
    else if (hastext && !(k.mod & (KMOD_ALT | KMOD_CTRL)))
        queuetext(next.text.text);
}

// One press into the key queue, if one waits and the program has taken the one before.
bool deliverkey() {
    if (outbox.empty() || keywaiting()) return false;
    sendcodes(outbox.front());
    outbox.pop_front();
    return true;
}

// The pointer is at (wx, wy) in the window. The position the pointer already has there, such
// as the one a warp put it at, changes nothing: the driver may have moved it since.
void pointerat(int wx, int wy) {
    if (wx == lastwx && wy == lastwy) return;
    lastwx = wx;
    lastwy = wy;
    int x, y;
    windowtoscreen(view, wx, wy, x, y);
    mouseevent(x, y, buttons);
    fed = true;
}

void setbuttons(int now) {
    if (now == buttons) return;
    buttons = now;
    int x, y, b;
    mouseposition(&x, &y, &b);
    mouseevent(x, y, buttons);
    fed = true;
}

// Feeds one event to the program; true when it changed the buttons.
bool handleevent(const SDL_Event &e) {
    switch (e.type) {
        case SDL_KEYDOWN:
            keypress(e.key);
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
            int bit = buttonbit(e.button.button), was = buttons;
            setbuttons(e.type == SDL_MOUSEBUTTONDOWN ? buttons | bit : buttons & ~bit);
            return buttons != was;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED:
                    wholewindow = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST: {
                    // Releases elsewhere are not seen; no button stays held down.
                    bool changed = buttons != 0;
                    setbuttons(0);
                    return changed;
                }
            }
            break;
        case SDL_QUIT:
            // The window's close button: the program decides whether to ask first.
            closeevent();
            fed = true;
            break;
    }
    return false;
}

// Reads of the program come microseconds apart; asking the display for input more often than
// this only costs system calls.
constexpr auto PUMP_INTERVAL = std::chrono::milliseconds(1);
hostclock::time_point lastpump;

// Feeds the program what happened since the last read, in order. A button change waits until
// the program has seen the last one, and later input waits behind it; a key press waits until
// the program has taken the last one, and later input waits behind it too, unless the program
// reads only the mouse meanwhile (a tool waiting for a button's release).
void drainevents() {
    if (hostclock::now() - lastpump >= PUMP_INTERVAL) {
        SDL_PumpEvents();
        lastpump = hostclock::now();
    }
    if (deliverkey()) return;
    SDL_Event e;
    while ((outbox.empty() || idlereads >= IDLE_READS_WITHOUT_CLOCK) &&
           SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        bool button = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP;
        if (button && readssincebuttons < READS_PER_BUTTON_CHANGE) break;
        SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (handleevent(e)) {
            readssincebuttons = 0;
            break;
        }
        if (deliverkey()) break;
    }
}

void presentifdue() {
    if (presentwanted() && hostclock::now() - lastpresent >= frame) sdlpresent();
}

// Sleeps until input arrives, the next tick falls due or a held-back frame is due.
void waitforinput() {
    hostclock::time_point until = tickstart(currenttick() + 1);
    if (presentwanted()) until = std::min(until, lastpresent + frame);
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - hostclock::now()).count();
    if (ms > 0) {
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<long>(ms, INT_MAX)));
        lastpump = hostclock::now();
        drainevents();
    }
    presentifdue();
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

bool sdlstart(std::string &reason) {
    if (!readsettings(reason)) return false;
    // Hints the user may override from the environment. The framebuffer stays in the X
    // server's shared memory rather than going through a GL texture; signals end the program
    // as usual; the screen saver and the desktop's compositor go on as for any window.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "Pixomat");
    // The program reads plain ASCII only, so X11 need not load the locale's compose table
    // (thousands of sequences; parsing it takes a third of the start-up time) unless the user
    // names one.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    SDL_ClearError();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return failstart(reason, "cannot open a window");
    // Without a display SDL falls back to drivers that show nothing; they serve only when
    // asked for by name.
    const char *driver = SDL_GetCurrentVideoDriver();
    const char *asked = std::getenv("SDL_VIDEODRIVER");
    if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) &&
        !(asked && *asked)) {
        const char *display = std::getenv("DISPLAY");
        std::string where = display && *display ? std::string("cannot reach display ") + display
                                                : std::string("DISPLAY is not set");
        std::string error = SDL_GetError();
        SDL_SetError(
            "no display to show a window on (%s; SDL fell back to its %s video driver%s%s)",
            where.c_str(), driver, error.empty() ? "" : ": ", error.c_str());
        return failstart(reason, "cannot open a window");
    }
    int scale = askedscale;
    if (!scale) {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 640, 480};
        // Room for the title bar.
        scale = startscale(usable.w, usable.h - 48, square);
    }
    window = SDL_CreateWindow(windowtitle().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              SCREEN_WIDTH * scale, pictureheight(square) * scale,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window) return failstart(reason, "cannot open a window");
    SDL_SetWindowMinimumSize(window, SCREEN_WIDTH / 2, pictureheight(square) / 2);
    SDL_Surface *s = SDL_GetWindowSurface(window);
    if (!s) return failstart(reason, "cannot draw into the window");
    setupsurface(s);
    if (!target) return failstart(reason, "cannot draw into the window");
    SDL_DisplayMode mode;
    int rate = SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0
                   ? mode.refresh_rate
                   : 0;
    frame = std::chrono::duration_cast<hostclock::duration>(std::chrono::seconds(1)) /
            (rate > 0 ? rate : 60);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();

    mapped = false;
    drawn = {false, 0, 0};
    lastpresent = {};
    seentick = 0;
    idlereads = 0;
    outbox.clear();
    keyflush();
    readssincebuttons = READS_PER_BUTTON_CHANGE;
    buttons = 0;
    lastwx = lastwy = INT_MIN;
    mouseattach(true);
    started = hostclock::now();
    return true;
}

void sdlstop() {
    SDL_FreeSurface(shadow);
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    surface = shadow = target = nullptr;
    SDL_Quit();
}

void sdlread(bool idle) {
    if (reading) return;
    reading = true;
    fed = false;
    ++readssincebuttons;
    drainevents();
    presentifdue();
    if (!idle || fed) {
        idlereads = 0;
    } else {
        ++idlereads;
        // A new tick the program has not looked at yet goes to it first (it blinks on the
        // tick), unless it reads without looking at the clock at all.
        if (currenttick() == seentick || idlereads >= IDLE_READS_WITHOUT_CLOCK) waitforinput();
    }
    reading = false;
}

int32_t sdlticks() {
    seentick = currenttick();
    idlereads = 0;
    return seentick;
}

void sdlwarp(int x, int y) {
    if (!window || SDL_GetMouseFocus() != window) return;
    int wx, wy;
    screentowindow(view, x, y, wx, wy);
    // Motion still queued is older than the warp and must not undo it.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
    lastwx = wx;
    lastwy = wy;
    SDL_WarpMouseInWindow(window, wx, wy);
}

void sdltitle(const char *name, bool unsaved) {
    iconfile = name ? name : "";
    iconunsaved = unsaved;
    if (window) SDL_SetWindowTitle(window, windowtitle().c_str());
}

int sdlaskclose(const char *name) {
    return askclosebox(window, name);
}

}  // namespace

const hostprocs sdlhost = {"sdl",    nullptr, sdlstart, sdlstop,     sdlread,
                           sdlticks, sdlwarp, sdltitle, sdlaskclose, true};
