// Drops a file on an X window as a file manager does, through the XDND protocol: enter,
// position, the target's status, drop, the file's URI handed over as the selection, and the
// target's finish.
//   xdnddrop WINDOW-ID PATH
// Fails when the target does not accept the drop or does not finish within 5 s.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

// Runs one drag from start to end on a single connection, with no real pointer: the messages go
// straight to the target. Returns 2 on wrong usage, 1 on a failed connection or drop, 0 once the
// target has finished.
int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xdnddrop WINDOW-ID PATH\n");
        return 2;
    }
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xdnddrop: cannot open the display\n");
        return 1;
    }
    Window target = std::strtoul(argv[1], nullptr, 0);
    std::string uri = std::string("file://") + argv[2] + "\r\n";
    // Never mapped: it exists to own the selection and to give the target an address for its
    // answers.
    Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    auto atom = [&](const char *name) { return XInternAtom(d, name, False); };
    Atom selection = atom("XdndSelection"), urilist = atom("text/uri-list");
    // Taken before the first message, since the target may ask for the data as soon as it knows of
    // the drag.
    XSetSelectionOwner(d, selection, source, CurrentTime);

    // Each message of the source carries its window in l[0], so callers pass just the other four
    // values.
    auto send = [&](const char *type, long l1, long l2, long l3, long l4) {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = atom(type);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(source);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(d, target, False, NoEventMask, &e);
        XFlush(d);
    };
    // The middle of the window, in root coordinates.
    XWindowAttributes wa;
    XGetWindowAttributes(d, target, &wa);
    int rx, ry;
    Window child;
    XTranslateCoordinates(d, target, DefaultRootWindow(d), wa.width / 2, wa.height / 2, &rx, &ry,
                          &child);
    // The top byte holds the protocol version, 5; the low bit stays 0 because the type list fits
    // in the message itself.
    send("XdndEnter", 5L << 24, static_cast<long>(urilist), 0, 0);
    // x goes in the high 16 bits and y in the low: 300,200 becomes 300 * 65536 + 200 = 19661000.
    send("XdndPosition", 0, (static_cast<long>(rx) << 16) | ry, CurrentTime,
         static_cast<long>(atom("XdndActionCopy")));

    enum { WAITSTATUS, WAITFINISH, DONE } state = WAITSTATUS;
    bool accepted = false;
    // One deadline covers both waits, the status and the finish.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (state != DONE && std::chrono::steady_clock::now() < until) {
        if (!XPending(d)) {
            pollfd p = {ConnectionNumber(d), POLLIN, 0};
            // The short timeout brings the loop back to check the deadline even when no event
            // comes.
            poll(&p, 1, 20);
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        // The state test lets a repeated status pass without a second drop.
        if (e.type == ClientMessage && e.xclient.message_type == atom("XdndStatus") &&
            state == WAITSTATUS) {
            // Bit 0 of l[1] says whether the target would take the drop here.
            accepted = e.xclient.data.l[1] & 1;
            if (!accepted) break;
            send("XdndDrop", 0, CurrentTime, 0, 0);
            state = WAITFINISH;
        } else if (e.type == SelectionRequest) {
            // The target asks for the dropped data: the file's URI.
            XSelectionRequestEvent &r = e.xselectionrequest;
            XEvent reply = {};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            // None tells the requestor that the conversion was refused; it stays so for types
            // other than the URI list.
            reply.xselection.property = None;
            if (r.target == urilist) {
                // The data must be in the property before the notify below tells the requestor to
                // read it.
                XChangeProperty(d, r.requestor, r.property, urilist, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(uri.data()),
                                static_cast<int>(uri.size()));
                reply.xselection.property = r.property;
            }
            XSendEvent(d, r.requestor, False, NoEventMask, &reply);
            XFlush(d);
        } else if (e.type == ClientMessage && e.xclient.message_type == atom("XdndFinished")) {
            state = DONE;
        }
    }
    // Closing destroys the source window and gives up the selection, so it waits until the
    // exchange is over.
    XCloseDisplay(d);
    if (!accepted) {
        std::fprintf(stderr, "xdnddrop: the window did not accept the drop\n");
        return 1;
    }
    if (state != DONE) {
        std::fprintf(stderr, "xdnddrop: the window did not finish the drop\n");
        return 1;
    }
    return 0;
}
