// The host: everything outside the framebuffer. A host shows the framebuffer (with the mouse
// pointer drawn over it while the driver says visible), feeds input into the keyboard queue and
// the mouse driver through their funnels (keyevent, mouseevent), keeps the time, and waits a
// little when the program polls and nothing has changed. The program registers the hosts it
// links, in order of preference; initgraph starts the first that wants to run (the event-script
// host when PIXOMAT_SCRIPT names a script, then the window host).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct hostprocs {
    const char *name;
    // Whether this host should run now (null: always).
    bool (*wanted)();
    // Opens the host. On failure returns false with a reason for the user.
    bool (*start)(std::string &reason);
    // Closes the host (the window disappears); no further calls follow until another start.
    void (*stop)();
    // Called after every keyboard test and every mouse read of the program. idle is true when
    // the read found nothing new (no key waiting; the same position and buttons as the previous
    // read). The host pumps its input here and may wait here when nothing has changed.
    void (*read)(bool idle);
    // The tick clock: ticks of 1/18.2 s since start.
    int32_t (*ticks)();
    // mousesetpos was called: the pointer moves there on screen as well.
    void (*warp)(int x, int y);
    // The icon file being edited and whether it has unsaved changes, for a window title.
    void (*title)(const char *name, bool unsaved);
    // A session on the user's desktop: it keeps a recovery copy of unsaved changes while it
    // runs and leaves one whenever it ends with them.
    bool desktop;
    // The system clipboard's text, where the host has one (null: none): put replaces it, take
    // gives it, false when it holds no text.
    void (*setclipboard)(const std::string &text) = nullptr;
    bool (*getclipboard)(std::string &text) = nullptr;
};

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
