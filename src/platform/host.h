// The host: everything outside the framebuffer. A host shows the framebuffer (with the mouse
// pointer drawn over it while the driver says visible), feeds input into the keyboard queue and
// the mouse driver through their funnels (keyevent, mouseevent), keeps the time, and waits a
// little when the program polls and nothing has changed. The program registers the hosts it
// links, in order of preference; initgraph starts the first that wants to run and can start
// (the event-script host when PIXOMAT_SCRIPT names a script, then the window host).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A host's procedures, named by field where the host defines them (designated initializers),
// so that a field added later starts empty in every host that does not know it. start, stop,
// read, ticks and nanos are required (nanos aside in a test's stand-in); the others may stay null.
struct hostprocs {
    const char *name = nullptr;
    // Whether this host should run now (null: always).
    bool (*wanted)() = nullptr;
    // A host that is only wanted when the user asked for it by name (the event script): when it
    // cannot start, no other host is tried in its place.
    bool alone = false;
    // Opens the host. On failure returns false with a reason for the user; initgraph then tries
    // the next registered host that wants to run.
    bool (*start)(std::string &reason) = nullptr;
    // Closes the host (the window disappears); no further calls follow until another start.
    void (*stop)() = nullptr;
    // Called after every keyboard test and every mouse read of the program. idle is true when
    // the read found nothing new (no key waiting; the same position and buttons as the previous
    // read). The host pumps its input here and may wait here when nothing has changed
    // (hosts/common/readstep.h does this for a host that feeds the input feeder).
    void (*read)(bool idle) = nullptr;
    // The tick clock: ticks of 1/18.2 s since start.
    int32_t (*ticks)() = nullptr;
    // The fine clock: nanoseconds since start, on the same time line as the ticks; looking at
    // it counts as looking at the tick clock. While wakeasked gives a moment, a wait ends
    // then (or at input) rather than at the ticks before it. (A test's stand-in host may leave
    // it null: the fine clock is then the first moment of the current tick.)
    int64_t (*nanos)() = nullptr;
    // mousesetpos was called: the pointer moves there on screen as well (null: it cannot).
    void (*warp)(int x, int y) = nullptr;
    // The icon file being edited, whether it has unsaved changes and what the editor is at (the
    // icon's size, the cursor's cell and colour, the mode and the states that are on, "" while
    // no icon is open), for a window title (null: the host shows none). Called only when one
    // of them changed.
    void (*title)(const char *name, bool unsaved, const char *status) = nullptr;
    // A session on the user's desktop: it keeps a recovery copy of unsaved changes while it
    // runs and leaves one whenever it ends with them.
    bool desktop = false;
    // The system clipboard's text, where the host has one (null: none): put replaces it, take
    // gives it, false when it holds no text or the host cannot take it, with the reason then
    // (more than CLIPBOARD_LIMIT bytes, a holder that does not answer).
    void (*setclipboard)(const std::string &text) = nullptr;
    bool (*getclipboard)(std::string &text, std::string &reason) = nullptr;
    // Hands an exported picture to the user under the file name (no folder), where the host
    // does so itself (the page: as a download); null: the export writes the file beside the
    // icon. False with the reason when it cannot.
    bool (*givepicture)(const std::string &name, const std::vector<uint8_t> &picture,
                        std::string &reason) = nullptr;
};

// The most text a paste takes from the system clipboard: many times the text form of the
// largest icon, comments and all.
constexpr size_t CLIPBOARD_LIMIT = 1 << 20;

// Why a text of that many bytes from the system clipboard is not taken.
std::string clipboardtoolarge(size_t bytes);

// The title a window shows for them: "*Q.ICO (8 x 8) 3, 5 colour 12 - Paint - Pixomat",
// "Pixomat" alone without an icon.
std::string windowtitle(const char *name, bool unsaved, const char *status);
// The moment on the fine clock that the program asked to be woken by (wakeby), when it is
// later than now; otherwise 0.
int64_t wakeasked(int64_t now);

// Adds a host to the ones initgraph may choose; registering a host twice changes nothing.
void registerhost(const hostprocs *host);

// The host selected by initgraph, or null while graphics is closed.
extern const hostprocs *activehost;

// Brings a picture (a PNG) in as the bytes of an icon file, where the program links a reader
// of pictures (null: none). nearest maps colours outside the 16 to the nearest of them; without
// it such a picture is refused with mappable set, so that the editor can offer the mapping. Any
// other refusal (not a picture that can be read, too large) leaves mappable false.
extern bool (*pictureimporter)(const std::vector<uint8_t> &picture, bool nearest,
                               std::vector<uint8_t> &icon, bool &mappable, std::string &reason);
// Makes a PNG picture of the bytes of an icon file, each pixel scale x scale, its rows stretched
// as the 4:3 monitor showed them where aspect is set, where the program links a writer of
// pictures (null: none); false with the reason when it cannot.
extern bool (*pictureexporter)(const std::vector<uint8_t> &icon, int scale, bool aspect,
                               std::vector<uint8_t> &picture, std::string &reason);
