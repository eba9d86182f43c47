// The canvas host: shows the framebuffer on the page's <canvas id="screen"> and feeds the
// keyboard queue and the mouse driver from the page's input.
//
// The browser delivers input through callbacks while the program sleeps; they translate it
// and queue it. Everything else happens in webread, which ends every keyboard test and mouse
// read of the program: it feeds the queued input, in order, into keyevent and mouseevent, one
// key press or button change at a time so that the program sees each (it polls, and takes a
// second waiting code as half of an extended key), as the window does. When the program is
// only waiting, webread shows what changed and sleeps (the page's event loop runs meanwhile)
// until input arrives or the next clock tick falls due, so an idle editor costs the page one
// short wake-up a tick.
//
// Presenting converts the changed rows through the palette into an RGBA copy of the screen
// that the page's ImageData shares, and puts just those rows. The pointer is a small element
// of the page above the canvas, so the canvas holds the framebuffer alone.
#include "hosts/web/hostweb.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <deque>
#include <string>

#include "hosts/web/webmap.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/palette.h"

// The page's side, in web/page.js: Module.showrows, Module.showpointer, Module.settitle,
// Module.setunsaved, Module.fullscreen, Module.editorclosed.
EM_JS(void, webshowrows, (const uint32_t *pixels, int top, int rows),
      { Module['showrows'](HEAPU8, pixels, top, rows); });
EM_JS(void, webshowpointer, (int visible, int x, int y), { Module['showpointer'](visible, x, y); });
EM_JS(void, websettitle, (const char *name), { Module['settitle'](UTF8ToString(name)); });
EM_JS(void, websetunsaved, (int unsaved), { Module['setunsaved'](unsaved); });
EM_JS(void, webfullscreen, (), { Module['fullscreen'](); });
EM_JS(void, webclosed, (), { Module['editorclosed'](); });
EM_JS(void, webcanvasbox, (double *box), {
    const r = Module['canvas'].getBoundingClientRect();
    HEAPF64[box >> 3] = r.left;
    HEAPF64[(box >> 3) + 1] = r.top;
    HEAPF64[(box >> 3) + 2] = r.width;
    HEAPF64[(box >> 3) + 3] = r.height;
});
// Sleeps until webwake is called or ms milliseconds have passed. Module.onsleep hears of each
// sleep: the program has then taken all input that came before.
EM_ASYNC_JS(void, websleep, (double ms), {
    if (Module['onsleep']) Module['onsleep']();
    await new Promise(function(resolve) {
        var timer = setTimeout(done, ms);
        function done() {
            clearTimeout(timer);
            Module['wake'] = null;
            resolve();
        }
        Module['wake'] = done;
    });
});
EM_JS(void, webwake, (), {
    if (Module['wake']) Module['wake']();
});

namespace {

// Idle reads in a row without a look at the clock after which the program is taken to wait
// for input alone (a tool waiting for a button's release reads nothing else).
constexpr int IDLE_READS_WITHOUT_CLOCK = 3;
// Reads after a button change before the next one: the program's next read may be a keyboard
// test, so a quick click's press is seen only if it lasts two reads.
constexpr int READS_PER_BUTTON_CHANGE = 2;
// Reads after feeding the mouse driver within which the program reads the mouse and sees the
// change (it reads the mouse every other read in its loop); the host does not sleep before.
constexpr int READS_TO_SEE = 4;

struct inputevent {
    enum { KEY, POINTER, BUTTONS } kind;
    webkeys keys;
    int x, y, buttons;
};

bool running;
bool callbacksset;
std::deque<inputevent> pending;  // from the page, not yet fed to the program
std::deque<webkeys> outbox;      // key presses taken from pending, not yet in the key queue
int buttons;
int readssincebuttons;
int unseen;  // reads left before a fed change counts as seen
int32_t seentick;
int idlereads;
bool fed;
bool reading;
double started;

uint32_t rgba[SCREEN_HEIGHT][SCREEN_WIDTH];
uint32_t palette[EGA_COLOURS];
bool wholescreen;
struct {
    bool visible;
    int x, y;
} drawn;

// Clock: floor(seconds * 18.2), as 91 ticks per 5 s.
int32_t currenttick() {
    return static_cast<int32_t>(std::floor((emscripten_get_now() - started) * 91 / 5000));
}

double tickstart(int32_t tick) {
    return started + tick * 5000.0 / 91;
}

// Picture.

void present() {
    int top = changedtop, bottom = changedbottom;
    if (wholescreen) {
        top = 0;
        bottom = SCREEN_HEIGHT - 1;
        wholescreen = false;
    }
    if (top <= bottom) {
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) rgba[y][x] = palette[screenbuf[y][x]];
        webshowrows(&rgba[0][0], top, bottom - top + 1);
        screenshown();
    }
    int x, y, b;
    mouseposition(&x, &y, &b);
    bool visible = mousevisible();
    if (visible != drawn.visible || x != drawn.x || y != drawn.y) {
        drawn = {visible, x, y};
        webshowpointer(visible, x, y);
    }
}

// Input.

EM_BOOL onkey(int, const EmscriptenKeyboardEvent *e, void *) {
    if (!running) return false;
    int modifiers =
        (e->shiftKey ? WEB_SHIFT : 0) | (e->ctrlKey ? WEB_CTRL : 0) | (e->altKey ? WEB_ALT : 0);
    webkeys k = translatewebkey(e->code, e->key, modifiers);
    if (k.fullscreen) {
        if (!e->repeat) webfullscreen();
        return true;
    }
    if (!k.count) return false;
    pending.push_back({inputevent::KEY, k, 0, 0, 0});
    webwake();
    return true;
}

// The screen pixel under the pointer; false when the pointer is outside the canvas.
bool pointerfrom(const EmscriptenMouseEvent *e, int &x, int &y) {
    double box[4];
    webcanvasbox(box);
    double px = e->clientX - box[0], py = e->clientY - box[1];
    canvastoscreen(px, py, box[2], box[3], x, y);
    return px >= 0 && py >= 0 && px < box[2] && py < box[3];
}

int buttonbit(unsigned short button) {
    return button == 0 ? 1 : button == 2 ? 2 : button == 1 ? 4 : 0;
}

// The buttons pressed on the canvas and not yet released: while one is held the pointer is
// followed over the whole page, as a window follows a drag; otherwise only over the canvas.
int heldfromcanvas;

// Button events carry the one button that changed as a positive (pressed) or negative
// (released) bit; 0 releases all.
EM_BOOL onmousedown(int, const EmscriptenMouseEvent *e, void *) {
    if (!running) return false;
    int x, y;
    pointerfrom(e, x, y);
    heldfromcanvas |= buttonbit(e->button);
    pending.push_back({inputevent::POINTER, {}, x, y, 0});
    pending.push_back({inputevent::BUTTONS, {}, 0, 0, buttonbit(e->button)});
    webwake();
    // Presses on the canvas are the program's: no text selection, no focus change.
    return true;
}

EM_BOOL onmouseupormove(int type, const EmscriptenMouseEvent *e, void *) {
    if (!running) return false;
    int x, y;
    bool inside = pointerfrom(e, x, y);
    const int bit = type == EMSCRIPTEN_EVENT_MOUSEUP ? buttonbit(e->button) : 0;
    if (!inside && !(heldfromcanvas & (bit ? bit : ~0))) return false;
    pending.push_back({inputevent::POINTER, {}, x, y, 0});
    if (bit) {
        heldfromcanvas &= ~bit;
        pending.push_back({inputevent::BUTTONS, {}, 0, 0, -bit});
    }
    webwake();
    return false;
}

EM_BOOL onblur(int, const EmscriptenFocusEvent *, void *) {
    if (!running) return false;
    // Releases elsewhere are not seen; no button stays held down.
    heldfromcanvas = 0;
    pending.push_back({inputevent::BUTTONS, {}, 0, 0, 0});
    webwake();
    return false;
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
bool feed(const inputevent &e) {
    switch (e.kind) {
        case inputevent::KEY:
            outbox.push_back(e.keys);
            return false;
        case inputevent::POINTER: {
            int x, y, b;
            mouseposition(&x, &y, &b);
            if (x != e.x || y != e.y) {
                mouseevent(e.x, e.y, buttons);
                fed = true;
            }
            return false;
        }
        case inputevent::BUTTONS: {
            int was = buttons;
            if (e.buttons > 0) setbuttons(buttons | e.buttons);
            if (e.buttons < 0) setbuttons(buttons & ~-e.buttons);
            if (e.buttons == 0) setbuttons(0);
            return buttons != was;
        }
    }
    return false;
}

// One press into the key queue, if one waits and the program has taken the one before.
bool deliverkey() {
    if (outbox.empty() || keywaiting()) return false;
    const webkeys &k = outbox.front();
    for (int i = 0; i < k.count; ++i) keyevent(k.code[i]);
    outbox.pop_front();
    fed = true;
    return true;
}

// Feeds the program what happened since the last read, in order. A button change waits until
// the program has seen the last one, and later input waits behind it; a key press waits until
// the program has taken the last one, and later input waits behind it too, unless the program
// reads only the mouse meanwhile.
void drainevents() {
    if (deliverkey()) return;
    while ((outbox.empty() || idlereads >= IDLE_READS_WITHOUT_CLOCK) && !pending.empty()) {
        const inputevent e = pending.front();
        if (e.kind == inputevent::BUTTONS && readssincebuttons < READS_PER_BUTTON_CHANGE) break;
        pending.pop_front();
        if (feed(e)) {
            readssincebuttons = 0;
            break;
        }
        if (deliverkey()) break;
    }
}

// Shows what changed and sleeps until input arrives or the next tick falls due, unless input
// is already waiting to be fed, or a key waits in the queue for the program's next keyboard
// test (a mouse read found nothing new, but the key is read at once unless the program reads
// only the mouse).
void waitforinput() {
    present();
    if (!pending.empty() || (!outbox.empty() && !keywaiting())) return;
    if (keywaiting() && idlereads < IDLE_READS_WITHOUT_CLOCK) return;
    if (unseen > 0) return;
    double ms = tickstart(currenttick() + 1) - emscripten_get_now();
    if (ms > 0) websleep(std::ceil(ms));
    drainevents();
}

// Host procedures.

bool webstart(std::string &) {
    for (int i = 0; i < EGA_COLOURS; ++i)
        palette[i] =
            0xFF000000u | uint32_t(egablue(i)) << 16 | uint32_t(egagreen(i)) << 8 | egared(i);
    if (!callbacksset) {
        emscripten_set_keydown_callback("#screen", nullptr, false, onkey);
        emscripten_set_mousedown_callback("#screen", nullptr, false, onmousedown);
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, false,
                                          onmouseupormove);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, false,
                                        onmouseupormove);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, onblur);
        callbacksset = true;
    }
    pending.clear();
    outbox.clear();
    keyflush();
    buttons = 0;
    heldfromcanvas = 0;
    readssincebuttons = READS_PER_BUTTON_CHANGE;
    unseen = 0;
    seentick = 0;
    idlereads = 0;
    wholescreen = true;
    drawn = {false, -1, -1};
    mouseattach(true);
    running = true;
    started = emscripten_get_now();
    return true;
}

void webstop() {
    running = false;
    present();
    webshowpointer(false, 0, 0);
    webclosed();
}

void webread(bool idle) {
    if (reading) return;
    reading = true;
    fed = false;
    ++readssincebuttons;
    // What the program found new is older than what this read feeds.
    if (!idle) unseen = 0;
    drainevents();
    if (fed)
        unseen = READS_TO_SEE;
    else if (unseen > 0)
        --unseen;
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

int32_t webticks() {
    seentick = currenttick();
    idlereads = 0;
    return seentick;
}

// The browser does not let a page move the pointer: the driver's position holds until the
// pointer moves again.
void webwarp(int, int) {}

// The page's title names the icon and marks unsaved changes; with them the page warns before
// it is left.
void showtitle(const char *name, bool unsaved) {
    websettitle(name ? name : "");
    websetunsaved(unsaved);
}

void webtitle(const char *name, bool unsaved) {
    showtitle(name, unsaved);
}

// The page never sends a close request: leaving it with unsaved changes is the browser's own
// question, which the page asks for while the title shows the mark.
int webaskclose(const char *) {
    return CLOSE_CANCEL;
}

}  // namespace

// The icon's place on the screen (left, top, width, height), for the page's PNG export: the
// preview shows it at its own size. Null while no icon is open.
extern "C" EMSCRIPTEN_KEEPALIVE const int *webiconbox() {
    static int box[4];
    if (!running || !imagebuf) return nullptr;
    box[0] = previewx();
    box[1] = PREVIEW_TOP;
    box[2] = iconw;
    box[3] = iconh;
    return box;
}

// The icon file's bytes as the editor holds them (address, length), for the page's recovery
// copies of unsaved changes. Null while no icon is loaded.
extern "C" EMSCRIPTEN_KEEPALIVE const int *webiconfile() {
    static int file[2];
    if (!imagebuf) return nullptr;
    file[0] = static_cast<int>(reinterpret_cast<intptr_t>(imagebuf));
    file[1] = imagelen;
    return file;
}

const hostprocs webhost = {"web",    nullptr, webstart, webstop,     webread,
                           webticks, webwarp, webtitle, webaskclose, false};
