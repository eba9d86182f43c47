// What a window manager asks of a window, for the window tests:
//   wmping close WINDOW-ID     asks the window manager to close the window (_NET_CLOSE_WINDOW),
//                              as its close button does: it then asks the window, and pings it
//   wmping ping WINDOW-ID N    pings the window (_NET_WM_PING) twice a second for N seconds;
//                              prints the slowest answer in milliseconds, and fails when one
//                              takes a second or never comes (a manager would then offer to
//                              kill the program)
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using clockms = std::chrono::steady_clock;

bool answered(Display *d, Window window, long stamp, int waitms) {
    auto until = clockms::now() + std::chrono::milliseconds(waitms);
    Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    while (clockms::now() < until) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == ClientMessage && e.xclient.message_type == protocols &&
                static_cast<Atom>(e.xclient.data.l[0]) == ping && e.xclient.data.l[1] == stamp &&
                static_cast<Window>(e.xclient.data.l[2]) == window)
                return true;
        }
        pollfd p = {ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, 10);
    }
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    bool close = argc == 3 && std::strcmp(argv[1], "close") == 0;
    bool ping = argc == 4 && std::strcmp(argv[1], "ping") == 0;
    if (!close && !ping) {
        std::fprintf(stderr, "usage: wmping close WINDOW-ID | wmping ping WINDOW-ID SECONDS\n");
        return 2;
    }
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "wmping: cannot open the display\n");
        return 1;
    }
    Window window = std::strtoul(argv[2], nullptr, 0), root = DefaultRootWindow(d);
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.format = 32;
    if (close) {
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
        e.xclient.data.l[0] = CurrentTime;
        e.xclient.data.l[1] = 2;  // from a pager or a user's tool
        Status sent =
            XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XCloseDisplay(d);
        return sent ? 0 : 1;
    }
    // The answer goes to the root window, where a manager listens.
    XSelectInput(d, root, SubstructureNotifyMask);
    int slowest = 0, pings = 2 * std::atoi(argv[3]);
    for (int i = 1; i <= pings; ++i) {
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "_NET_WM_PING", False));
        e.xclient.data.l[1] = i;
        e.xclient.data.l[2] = static_cast<long>(window);
        auto sent = clockms::now();
        XSendEvent(d, window, False, NoEventMask, &e);
        XFlush(d);
        if (!answered(d, window, i, 1000)) {
            std::printf("ping %d unanswered\n", i);
            XCloseDisplay(d);
            return 1;
        }
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clockms::now() - sent);
        if (ms.count() > slowest) slowest = static_cast<int>(ms.count());
        auto next = sent + std::chrono::milliseconds(500);
        while (clockms::now() < next) answered(d, window, -1, 20);
    }
    std::printf("%d\n", slowest);
    XCloseDisplay(d);
    return 0;
}
