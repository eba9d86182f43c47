// The canvas host: shows the framebuffer on the page's <canvas id="screen"> and feeds the
// keyboard queue and the mouse driver from the page's input.
//
// The browser delivers input through callbacks while the program sleeps; they translate it
// and push it into the input feeder (hosts/common/pacing.h), as the window does, so that the
// program sees one key press, pointer position or button change at a time and a fast drag
// is walked pixel by pixel. Everything else happens in webread, which ends every keyboard
// test and mouse read of the program, through the read step every host shares
// (hosts/common/readstep.h): it lets the feeder feed, and once the program has
// finished reacting and nothing waits, it shows what changed and sleeps (the page's event
// loop runs meanwhile) until input arrives or the next clock tick at which the screen changes
// (the cursor blinks every second tick).
//
// Presenting converts the changed rows through the palette into an RGBA copy of the screen
// that the page's ImageData shares, and puts just those rows. The pointer is a small element
// of the page above the canvas, so the canvas holds the framebuffer alone.
#include "hosts/web/hostweb.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/common/pacing.h"
#include "hosts/common/pixels.h"
#include "hosts/common/readstep.h"
#include "hosts/web/webmap.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/palette.h"
#include "platform/tickclock.h"

// The page's side, in web/page.js: Module.showrows, Module.showpointer, Module.settitle,
// Module.setunsaved, Module.setstatus, Module.downloadpicture, Module.fullscreen,
// Module.editorclosed.
EM_JS(void, webshowrows, (const uint32_t *pixels, int top, int rows),
      { Module['showrows'](HEAPU8, pixels, top, rows); });
EM_JS(void, webshowpointer, (int visible, int x, int y), { Module['showpointer'](visible, x, y); });
EM_JS(void, websettitle, (const char *name), { Module['settitle'](UTF8ToString(name)); });
EM_JS(void, websetunsaved, (int unsaved), { Module['setunsaved'](unsaved); });
EM_JS(void, websetstatus, (const char *status), { Module['setstatus'](UTF8ToString(status)); });
EM_JS(int, webdownload, (const char *name, const uint8_t *bytes, int length), {
    return Module['downloadpicture'](UTF8ToString(name), HEAPU8.slice(bytes, bytes + length));
});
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
// The browser's clipboard, through the page's Module.putclip and Module.takeclip: the clip
// goes there as its text form and as the converter's PNG. Reading it is answered later, so the
// editor waits for it as it waits in its sleeps; the text comes back in memory the program frees.
EM_JS(void, webputclip, (const char *text, const uint8_t *png, int length),
      { Module['putclip'](UTF8ToString(text), HEAPU8.slice(png, png + length)); });
EM_ASYNC_JS(char *, webtakeclip, (), {
    const text = await Module['takeclip']();
    if (text == null) return 0;
    const bytes = new TextEncoder().encode(text);
    const at = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, at);
    HEAPU8[at + bytes.length] = 0;
    return at;
});
EM_JS(void, webwake, (), {
    if (Module['wake']) Module['wake']();
});

// The converter's, in webconvert.cpp.
extern "C" int webcliptopng(const char *text);
extern "C" const uint8_t *webresult();
extern "C" int webresultlength();

namespace {

bool running;
bool callbacksset;
bool outside;  // the last pointer report was dropped, off the canvas: the next one jumps
double started;

uint32_t rgba[SCREEN_HEIGHT][SCREEN_WIDTH];
uint32_t palette[EGA_COLOURS];
bool wholescreen;
struct {
    bool visible;
    int x, y;
} drawn;

double elapsedms() {
    return emscripten_get_now() - started;
}

int32_t currenttick() {
    return tickat(static_cast<int64_t>(elapsedms() * 1e6));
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
    hostkeys k = translatewebkey(e->code, e->key, modifiers);
    if (k.fullscreen) {
        if (!e->repeat) webfullscreen();
        return true;
    }
    if (!k.count) return false;
    queuekey(k.count, k.code[0], k.code[1]);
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

// The pointer reported at screen pixel (x, y); coming back from off the canvas it jumps there
// rather than walking across the outside.
void pointerat(int x, int y) {
    if (outside) pacingjump();
    outside = false;
    queuemotion(x, y);
}

// The buttons pressed on the canvas and not yet released: while one is held the pointer is
// followed over the whole page, as a window follows a drag; otherwise only over the canvas.
int heldfromcanvas;

EM_BOOL onmousedown(int, const EmscriptenMouseEvent *e, void *) {
    if (!running) return false;
    int x, y;
    pointerfrom(e, x, y);
    heldfromcanvas |= buttonbit(e->button);
    pointerat(x, y);
    queuebuttons(queuedbuttons() | buttonbit(e->button));
    webwake();
    // Presses on the canvas are the program's: no text selection, no focus change.
    return true;
}

EM_BOOL onmouseupormove(int type, const EmscriptenMouseEvent *e, void *) {
    if (!running) return false;
    int x, y;
    bool inside = pointerfrom(e, x, y);
    const int bit = type == EMSCRIPTEN_EVENT_MOUSEUP ? buttonbit(e->button) : 0;
    if (!inside && !(heldfromcanvas & (bit ? bit : ~0))) {
        outside = true;
        return false;
    }
    pointerat(x, y);
    if (bit) {
        heldfromcanvas &= ~bit;
        queuebuttons(queuedbuttons() & ~bit);
    }
    webwake();
    return false;
}

EM_BOOL onblur(int, const EmscriptenFocusEvent *, void *) {
    if (!running) return false;
    // Releases elsewhere are not seen; no button stays held down.
    heldfromcanvas = 0;
    queuebuttons(0);
    webwake();
    return false;
}

// Shows what changed and sleeps until input arrives or the next tick at which the screen
// changes falls due.
void waitforinput() {
    present();
    double until = tickstartns(pacingsleeptick(currenttick())) / 1e6;
    // A program that named the moment of its next change is woken then, and not at the ticks
    // before it.
    if (int64_t wake = wakeasked(static_cast<int64_t>(elapsedms() * 1e6))) until = wake / 1e6;
    const double ms = until - elapsedms();
    if (ms > 0) websleep(std::ceil(ms));
    pacingslept(currenttick(), elapsedms() >= until);
}

// Host procedures.

bool webstart(std::string &) {
    // The page's ImageData holds the bytes R, G, B, A: little-endian words 0xAABBGGRR.
    palettepixels(palette, 0, 8, 16, 0xFF000000u);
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
    pacingreset();
    keyflush();
    heldfromcanvas = 0;
    outside = false;
    readstepreset();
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

// Input comes through the callbacks, and the page is drawn only before a sleep.
const readprocs webreading = {.currenttick = currenttick, .sleep = waitforinput};

void webread(bool idle) {
    readstep(webreading, idle);
}

int32_t webticks() {
    return tickseen(currenttick());
}

int64_t webnanos() {
    const auto ns = static_cast<int64_t>(elapsedms() * 1e6);
    tickseen(tickat(ns));
    return ns;
}

// The page's title names the icon and marks unsaved changes; with them the page warns before
// it is left. The editor's status is shown beside the canvas.
void showtitle(const char *name, bool unsaved, const char *status) {
    websettitle(name ? name : "");
    websetunsaved(unsaved);
    websetstatus(status ? status : "");
}

void webtitle(const char *name, bool unsaved, const char *status) {
    showtitle(name, unsaved, status);
}

void websetclipboard(const std::string &text) {
    const bool png = webcliptopng(text.c_str());
    webputclip(text.c_str(), webresult(), png ? webresultlength() : 0);
}

// The page writes no files beside the icon: an exported picture becomes a download.
bool webgivepicture(const std::string &name, const std::vector<uint8_t> &picture,
                    std::string &reason) {
    if (webdownload(name.c_str(), picture.data(), static_cast<int>(picture.size()))) return true;
    reason = "The page cannot start a download.";
    return false;
}

bool webgetclipboard(std::string &text, std::string &reason) {
    char *got = webtakeclip();
    if (!got) return false;
    text = got;
    std::free(got);
    if (text.size() > CLIPBOARD_LIMIT) {
        reason = clipboardtoolarge(text.size());
        text.clear();
        return false;
    }
    return true;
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

// The browser does not let a page move the pointer, so the host has no warp: the driver's
// position holds until the pointer moves again.
const hostprocs webhost = {.name = "web",
                           .start = webstart,
                           .stop = webstop,
                           .read = webread,
                           .ticks = webticks,
                           .nanos = webnanos,
                           .title = webtitle,
                           .setclipboard = websetclipboard,
                           .getclipboard = webgetclipboard,
                           .givepicture = webgivepicture};
