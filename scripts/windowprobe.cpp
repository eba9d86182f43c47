// Measures the editor's window from outside, on the X display in DISPLAY: how long a start
// takes to show its first picture, and how long a key press or a click takes to change the
// window's pixels. Input goes in through XTest, as a user's would; the window's pixels are
// read back with XGetImage in a tight loop. Built and run by scripts/measurewindow.sh.
//
//   windowprobe first RUNS PIXOMAT ARGS...   start RUNS times; ms until the first picture
//   windowprobe input PRESSES PIXOMAT ICON   on a new 8 x 8 icon named ICON at scale 2: ms
//                                            per C press and per click on a grid cell
//   windowprobe blink                        until killed: a bare window whose 16 x 18
//                                            pixels change as often as the editor's cursor
//                                            blinks, the least any X program blinking costs
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using probeclock = std::chrono::steady_clock;

Display *display;

double msince(probeclock::time_point t) {
    return std::chrono::duration<double, std::milli>(probeclock::now() - t).count();
}

pid_t launch(char **argv) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execv(argv[0], argv);
        _exit(127);
    }
    return pid;
}

// The region's pixels, row by row.
std::vector<unsigned long> grab(Window w, int x, int y, int width, int height) {
    std::vector<unsigned long> pixels;
    XImage *image = XGetImage(display, w, x, y, width, height, AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) pixels.push_back(XGetPixel(image, i, j));
    XDestroyImage(image);
    return pixels;
}

// Waits for the next top-level window to be mapped; 0 after 10 s.
Window waitmapped() {
    auto start = probeclock::now();
    while (msince(start) < 10000) {
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == MapNotify) return e.xmap.window;
        }
        usleep(100);
    }
    return 0;
}

void stop(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

void report(const char *what, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    std::printf("%s: median %.1f ms, max %.1f ms, min %.1f ms (%zu runs)\n", what,
                ms[ms.size() / 2], ms.back(), ms.front(), ms.size());
}

int first(int runs, char **argv) {
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        XSync(display, True);
        auto start = probeclock::now();
        pid_t pid = launch(argv);
        Window w = waitmapped();
        if (!w) {
            stop(pid);
            return 1;
        }
        XWindowAttributes a;
        XGetWindowAttributes(display, w, &a);
        // The first picture is there once the window's middle row shows anything but black.
        for (;;) {
            std::vector<unsigned long> row = grab(w, 0, a.height / 2, a.width, 1);
            if (std::any_of(row.begin(), row.end(), [](unsigned long p) { return p != 0; })) break;
            if (msince(start) > 10000) break;
        }
        times.push_back(msince(start));
        stop(pid);
        usleep(200000);
    }
    report("first picture", times);
    return 0;
}

// Sends an input, then reads the region until it differs from what it showed before.
double answer(Window w, int x, int y, int width, int height, void (*send)()) {
    std::vector<unsigned long> before = grab(w, x, y, width, height);
    auto start = probeclock::now();
    send();
    XFlush(display);
    while (grab(w, x, y, width, height) == before)
        if (msince(start) > 2000) break;
    return msince(start);
}

void presskeyc() {
    KeyCode c = XKeysymToKeycode(display, XK_c);
    XTestFakeKeyEvent(display, c, True, 0);
    XTestFakeKeyEvent(display, c, False, 0);
}

void pressbutton() {
    XTestFakeButtonEvent(display, 1, True, 0);
}

int input(int presses, char *pixomat, char *name) {
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    char scale[] = "PIXOMAT_SCALE=2";
    putenv(scale);
    char w8[] = "8";
    char *argv[] = {pixomat, name, w8, w8, nullptr};
    pid_t pid = launch(argv);
    Window w = waitmapped();
    if (!w) return 1;
    usleep(500000);
    int wx, wy;
    Window child;
    XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &wx, &wy, &child);
    // At scale 2 on 8 x 8: cell (c, r) centres at screen (47 + 43.5 c + 21, 1 + 43.5 r + 21);
    // window rows are screen rows * 960 / 350. The colour indicator and the preview are in
    // the panel right of screen column 448, where the blinking cursor never is.
    auto cellx = [](int c) { return 2 * (47 + c * 87 / 2 + 21); };
    auto celly = [](int r) { return (1 + r * 87 / 2 + 21) * 960 / 350; };
    XTestFakeMotionEvent(display, 0, wx + cellx(0), wy + celly(0), 0);
    XSync(display, False);
    usleep(300000);
    // The indicator: where a C press changes the panel.
    std::vector<unsigned long> a = grab(w, 896, 0, 384, 960);
    presskeyc();
    XSync(display, False);
    usleep(300000);
    std::vector<unsigned long> b = grab(w, 896, 0, 384, 960);
    int x0 = 384, y0 = 960, x1 = -1, y1 = -1;
    for (int j = 0; j < 960; ++j)
        for (int i = 0; i < 384; ++i)
            if (a[j * 384 + i] != b[j * 384 + i])
                x0 = std::min(x0, i), x1 = std::max(x1, i), y0 = std::min(y0, j),
                y1 = std::max(y1, j);
    if (x1 < 0) {
        stop(pid);
        return 1;
    }
    std::vector<double> keys, clicks;
    for (int i = 0; i < presses; ++i) {
        keys.push_back(answer(w, 896 + x0, y0, x1 - x0 + 1, y1 - y0 + 1, presskeyc));
        usleep(100000 + 7919 * (i % 10));
    }
    // Clicks paint cells black -> white (C pressed until the colour is white again); the
    // preview pixel of each shows it. The preview of 8 x 8 starts at screen (540, 144).
    for (int k = 0; k < (16 - (1 + presses) % 16) % 16; ++k) {
        presskeyc();
        XSync(display, False);
        usleep(30000);
    }
    for (int i = 0; i < std::min(presses, 63); ++i) {
        int c = (i + 1) % 8, r = (i + 1) / 8;
        XTestFakeMotionEvent(display, 0, wx + cellx(c), wy + celly(r), 0);
        XSync(display, False);
        usleep(100000);
        clicks.push_back(answer(w, 2 * 540, 144 * 960 / 350, 16, 8 * 960 / 350 + 3, pressbutton));
        XTestFakeButtonEvent(display, 1, False, 0);
        XSync(display, False);
        usleep(50000 + 7919 * (i % 10));
    }
    stop(pid);
    unlink(name);
    report("key C to changed pixels", keys);
    report("click on a cell to changed pixels", clicks);
    return 0;
}

// Two clock ticks (the clock ticks 1193182 / 65536 times a second), the editor's blink.
constexpr auto BLINK = std::chrono::nanoseconds(2LL * 65536 * 1000000000 / 1193182);

int blink() {
    Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 64, 0, 0, 0);
    XMapWindow(display, w);
    GC gc = XCreateGC(display, w, 0, nullptr);
    std::vector<uint32_t> pixels(16 * 18);
    XImage *image =
        XCreateImage(display, DefaultVisual(display, DefaultScreen(display)), 24, ZPixmap, 0,
                     reinterpret_cast<char *>(pixels.data()), 16, 18, 32, 0);
    pollfd p = {ConnectionNumber(display), POLLIN, 0};
    auto next = probeclock::now();
    for (uint32_t colour = 0;; colour ^= 0xAAAAAA) {
        std::fill(pixels.begin(), pixels.end(), colour);
        XPutImage(display, w, gc, image, 0, 0, 8, 8, 16, 18);
        XFlush(display);
        next += BLINK;
        auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - probeclock::now()).count();
        if (ms > 0 && poll(&p, 1, static_cast<int>(ms)) == 0) continue;
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    display = XOpenDisplay(nullptr);
    if (display && argc == 2 && !std::strcmp(argv[1], "blink")) return blink();
    if (!display || argc < 4 || (!std::strcmp(argv[1], "input") && argc != 5)) {
        std::fprintf(stderr,
                     "usage: windowprobe first RUNS PIXOMAT ARGS... | input PRESSES PIXOMAT ICON | "
                     "blink\n");
        return 2;
    }
    int n = std::atoi(argv[2]);
    if (!std::strcmp(argv[1], "first")) return first(n, argv + 3);
    if (!std::strcmp(argv[1], "input")) return input(n, argv[3], argv[4]);
    return 2;
}
