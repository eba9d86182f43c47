// Start-up and shutdown. Graphics is opened first, then the command line is tested, the icon
// loaded or created, its size and the mouse checked; the first test that fails ends the run
// with the banner, one message and the syntax text, exit status 1. Otherwise the screen is set
// up and the main loop runs until the quit command, and the run ends with the banner, status 0.
// Before all this, --help and --version as the only argument answer at once, without graphics.
//
// Every end of the program is an end request served by endprogram: the quit command, a
// refusal, a graphics error, a SIGTERM, SIGHUP, SIGINT, SIGQUIT or SIGUSR1 (noted by its handler
// and acted on at the editor's next read, status 128 + the signal's number), a lost display
// (status 129, as a hangup), memory that runs out ("Out of memory.", status 1), the end of an
// event script (status 3, no banner: the script's run is no session of the user's) and an exit
// from inside the window system. A session that ends with unsaved changes first leaves them as
// a recovery copy, when it is a desktop session or anything but the quit command ends it, and
// names the copy on standard error after the banner. A crash (SIGSEGV, SIGBUS, SIGABRT, SIGFPE)
// cannot end that way: its handler writes the emergency copy and the signal ends the program.
#include "app/startup.h"

#if defined(__GLIBC__)
#include <execinfo.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dialogs/dialogs.h"
#include "editor/conflicts.h"
#include "editor/documents.h"
#include "editor/editcommands.h"
#include "editor/editor.h"
#include "editor/iconset.h"
#include "editor/lockfile.h"
#include "editor/recovery.h"
#include "image/foreignicon.h"
#include "image/imagestore.h"
#include "platform/endrequest.h"
#include "platform/extreal.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/mouse.h"
#include "screen/layout.h"
#include "tools/modes.h"

namespace {

const char SYNTAX[] =
    "Syntax:  PIXOMAT <existing icon file>\n"
    "     or  PIXOMAT <new icon file> <width> <height>\n";

const char USAGE[] =
    "Usage: pixomat ICONFILE\n"
    "       pixomat NEWICONFILE WIDTH HEIGHT\n"
    "       pixomat --open [ICONFILE]\n"
    "       pixomat --restore COPY ICONFILE\n"
    "Edits an icon of up to %s pixels in 16 colours: an existing icon file, or a new\n"
    "one of the given size, which is written on the first save (an existing file of that name\n"
    "is kept as a recovery copy first). --open shows the start screen (new icon, recent\n"
    "icons, recovered drawings, folders), or opens the icon file named. A PNG named in\n"
    "either way is brought in as the icon NAME.ICO beside it, its changes unsaved.\n"
    "--restore opens the icon with the recovery copy COPY in its place, unsaved.\n"
    "\n"
    "Keys:  arrows move the cursor, Space plots with the current mode, C next colour,\n";

// After the mode keys, which come from the mode table.
const char USAGEKEYS[] =
    "       Alt+S save, Alt+L reload, Alt+C clear, Alt+X quit without a question,\n"
    "       Ctrl+O open, Ctrl+N new, Ctrl+S save as, Ctrl+Z undo, Ctrl+Y redo,\n"
    "       Alt+Enter full screen. A file dropped on the window opens.\n"
    "Mouse: left button plots, right button next colour, a click on the palette picks a colour.\n"
    "\n";

// After the editing keys, which come from their table.
const char USAGEEND[] =
    "\n"
    "Environment: PIXOMAT_SCALE=N, PIXOMAT_ASPECT=square, PIXOMAT_SCRIPT=FILE (headless run).\n"
    "\n"
    "Unsaved drawings are kept as recovery copies in $XDG_STATE_HOME/pixomat/ (by default\n"
    "~/.local/state/pixomat/) when a session ends without saving; pixomat --open offers\n"
    "them among its recovered drawings, and restores one as its icon.\n"
    "pixomat --version prints the version. More in the manual: man pixomat\n";

// The lines of the mode keys: the classic cycle and each mode's own key, wrapped between items.
std::string modekeyshelp() {
    std::string text = "       Alt+M next mode (" + classicmodenames() + "),\n", line = "      ";
    std::string items = modekeynames() + ",";
    for (size_t at = 0; at < items.size();) {
        size_t end = items.find(", ", at);
        end = end == std::string::npos ? items.size() : end + 1;
        std::string item = items.substr(at, end - at);
        if (line.size() + 1 + item.size() > 90) {
            text += line + "\n";
            line = "      ";
        }
        line += " " + item;
        at = end + (end < items.size());
    }
    return text + line + "\n";
}

void banner() {
    std::printf("Pixomat " PIXOMAT_VERSION
                "  Icon editor for 16-colour icons, by the Pixomat authors\n");
}

// --help or --version as the only argument, when nothing of that name exists (a dangling
// symbolic link counts as something, and so does a name that cannot be looked up): a file of
// that name is still edited, or refused, as before.
bool infooption(int argc, char **argv, const char *option) {
    return argc == 2 && std::strcmp(argv[1], option) == 0 && namemissing(argv[1]);
}

// The editor runs: whatever ends the program must see to the unsaved drawing.
bool editing;

// Why a session on the desktop ends, where its request gives no reason: nobody watches its
// console, so whatever ends it says so on standard error.
std::string endwhy(const endrequest &request) {
    switch (request.cause) {
        case END_QUIT:
            return quitcause() ? quitcause() : "quit";
        case END_SIGNAL:
            return "signal " + std::to_string(request.status - 128) + " (" +
                   strsignal(request.status - 128) + ")";
        case END_EXITED:
            return "a call of exit(" + std::to_string(request.status) + ") from outside the editor";
        default:
            return "";
    }
}

// The one end of the program: the recovery copy (while editing), closed graphics (unless the
// window system has gone), the image freed, the banner and the message, the reason on
// standard error (a desktop session's always), then the copy's line. Returns the exit status.
int endprogram(const endrequest &request) {
    const bool desktop = editing && activehost && activehost->desktop;
    const bool session = editing && request.cause != END_SCRIPT;
    editing = false;
    onend = nullptr;
    // Every other open icon as the one being edited: its lock given up, its unsaved drawing
    // kept as a copy where the icon being edited would keep one.
    std::string others;
    eachotherdocument([&] {
        unlockicon();
        const bool kept = session && unsaved() &&
                          (request.cause != END_QUIT || (activehost && activehost->desktop));
        std::string copy, fault;
        if (kept && writerecovery(copy, fault))
            others +=
                std::string("The unsaved drawing of ") + iconname + " is kept in " + copy + "\n";
        else if (kept)
            others += recoveryfailure(copy, fault) + "\n";
        if (session && !kept) droprecovery();
        freeimage();
    });
    unlockicon();
    const bool keep =
        session && unsaved() && (request.cause != END_QUIT || (activehost && activehost->desktop));
    std::string path, reason;
    const bool wrote = keep && writerecovery(path, reason);
    if (session && !keep) droprecovery();
    if (request.cause != END_EXITED) closegraph();
    freeimage();
    if (request.cause != END_SCRIPT) banner();
    std::fputs(request.message.c_str(), stdout);
    std::fflush(stdout);
    std::fputs(request.reason.c_str(), stderr);
    if (desktop && request.reason.empty() && !endwhy(request).empty())
        std::fprintf(stderr, "The editor ends: %s.\n", endwhy(request).c_str());
    if (wrote)
        std::fprintf(stderr, "The unsaved drawing is kept in %s\n", path.c_str());
    else if (keep)
        std::fprintf(stderr, "%s\n", recoveryfailure(path, reason).c_str());
    std::fputs(others.c_str(), stderr);
    return request.status;
}

// The console shows the message alone; detail, when given, goes to standard error after it.
int refuse(const std::string &message, const std::string &detail = "") {
    return endprogram({END_REFUSAL, 1, message + SYNTAX, detail});
}

// Memory for the end of the run after memory has run out.
char *reserve;

// Memory has run out (operator new found none): the run cannot go on. It ends as a session
// does, with the recovery copy, or before the session as a refusal does, with status 1.
[[noreturn]] void outofmemory() {
    std::set_new_handler(nullptr);
    delete[] reserve;
    reserve = nullptr;
    std::exit(endprogram({END_MEMORY, 1, "Out of memory.\n", ""}));
}

// An end asked for from inside the editor's reads.
[[noreturn]] void endonrequest(const endrequest &request) {
    std::exit(endprogram(request));
}

// An exit from elsewhere while a desktop session runs: the window system ends the program when
// its display connection is lost. (An event script's own end is no end of a session.) Where the
// C library tells the status and the calls that led here, they are said too, so that an end
// nobody asked for names its source.
void endonexit(int status, void *) {
    if (!editing || !activehost || !activehost->desktop) return;
    endprogram({END_EXITED, status, "", ""});
#if defined(__GLIBC__)
    void *calls[32];
    int count = backtrace(calls, 32);
    std::fputs("exit was called from:\n", stderr);
    backtrace_symbols_fd(calls, count, 2);
#endif
}

// --open as the first argument, with a file name or without, when nothing of that name exists.
bool openoption(int argc, char **argv) {
    return (argc == 2 || argc == 3) && std::strcmp(argv[1], "--open") == 0 && namemissing(argv[1]);
}

// --restore COPY ICONFILE, when nothing of that name exists.
bool restoreoption(int argc, char **argv) {
    return argc == 4 && std::strcmp(argv[1], "--restore") == 0 && namemissing(argv[1]);
}

// A new icon over an existing file: the first save would replace what this run never read, so
// the file as it is goes into a recovery copy first.
void keepoldfile(const char *name) {
    // Only a regular file is ever replaced: a save refuses anything else.
    if (!statusof(name).regular) return;
    std::string path, reason;
    if (keepreplaced(name, path, reason))
        std::fprintf(stderr,
                     "%s exists and is not read; the first save replaces it. It is kept in %s\n",
                     name, path.c_str());
    else
        std::fprintf(
            stderr,
            "%s exists and is not read; the first save replaces it. Unable to keep it in %s. %s\n",
            name, path.c_str(), reason.c_str());
}

// The start from a desktop menu: the icon named, or the start screen (with the reason when the
// icon cannot be opened: a menu has no console), then the editor as on any start.
int frontdoor(const char *name) {
    if (mousereset() == 0) return refuse("Mouse required.\n");
    recentwanted = true;
    editing = true;
    onend = endonrequest;
    std::string reason;
    bool opened = name && openicon(name, reason);
    if (opened || choosestart(reason))
        editloop();
    else
        notequit(closewaiting() ? "the window was asked to close" : "the start screen was left");
    return endprogram({END_QUIT, 0, "", ""});
}

// A recovery copy in the icon's place at once, unsaved against the icon file (the page brings
// back so what it showed before a reload). The copy stays the caller's: no save removes it and
// no copy of the session replaces it. When it cannot be used, the icon as its file holds it, or
// the start screen, with the reason.
int restorestart(const char *copy, const char *name) {
    if (mousereset() == 0) return refuse("Mouse required.\n");
    editing = true;
    onend = endonrequest;
    std::string reason, fault;
    if (restoreicon(name, copy, reason, true)) {
        adoptrecovery("");
        editloop();
    } else if (openicon(name, fault)) {
        std::fprintf(stderr, "Not restored: %s\n", reason.c_str());
        tellfailure("Not restored", reason);
        editloop();
    } else if (choosestart(reason)) {
        editloop();
    } else {
        notequit(closewaiting() ? "the window was asked to close" : "the start screen was left");
    }
    return endprogram({END_QUIT, 0, "", ""});
}

// A picture named on the command line is brought in as the drop brings it, as NAME.ICO beside
// it; one that cannot be is refused with the reason.
int openpicturearg(const char *name) {
    if (mousereset() == 0) return refuse("Mouse required.\n");
    editing = true;
    onend = endonrequest;
    std::string reason;
    if (!openpicture(name, reason)) {
        editing = false;
        return refuse(reason + "\n");
    }
    editloop();
    return endprogram({END_QUIT, 0, "", ""});
}

}  // namespace

int16_t dimension(const char *text) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
    if (negative) value = 0u - value;
    return static_cast<int16_t>(value & 0xFFFF);
}

int pixomatmain(int argc, char **argv) {
    extprecision();
    // A file-size limit makes a write fail (a save or a shot then reports it) instead of ending
    // the program, from the first write on, console output included.
    std::signal(SIGXFSZ, SIG_IGN);
    // A display connection or console pipe that closes makes the next write fail with EPIPE, so
    // that a lost display ends through the shutdown (status 129, the recovery copy written)
    // instead of SIGPIPE killing the program on the spot.
    std::signal(SIGPIPE, SIG_IGN);
    if (infooption(argc, argv, "--help")) {
        std::printf(USAGE, iconmaxsize().c_str());
        std::fputs(modekeyshelp().c_str(), stdout);
        std::fputs(USAGEKEYS, stdout);
        std::fputs(("Editing keys:\n" + editkeyshelp()).c_str(), stdout);
        std::fputs(USAGEEND, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (infooption(argc, argv, "--version")) {
        std::fputs("pixomat " PIXOMAT_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    static bool exitwatched = false;
#if defined(__GLIBC__)
    if (!exitwatched) on_exit(endonexit, nullptr);
#else
    if (!exitwatched) std::atexit([] { endonexit(1, nullptr); });
#endif
    exitwatched = true;
    watchsignals();
    watchcrashes();
    if (!reserve) reserve = new char[65536];
    std::set_new_handler(outofmemory);
    registerbgidriver(EGAVGA_driver);
    int driver = EGA, graphmode = EGAHI;
    initgraph(&driver, &graphmode, "");
    int error = graphresult();
    if (error != grOk) {
        return endprogram(
            {END_GRAPHICS, 1, std::string("Graphics error: ") + grapherrormsg(error) + "\n", ""});
    }
    resetdocuments();
    resetset();
    if (openoption(argc, argv)) return frontdoor(argc == 3 ? argv[2] : nullptr);
    if (restoreoption(argc, argv)) return restorestart(argv[2], argv[3]);
    if (argc != 2 && argc != 4) return refuse("");
    if (argc == 2 && ispicture(argv[1])) return openpicturearg(argv[1]);
    bool keepunread = false;
    iconname = argv[1];
    if (argc == 2) {
        std::string reason;
        bool malformed;
        if (!loadimage(argv[1], reason, malformed)) {
            if (malformed) return refuse(reason + "\n");
            return refuse("Unable to open icon file " + std::string(argv[1]) + ".\n",
                          reason + "\n");
        }
        // Opened all the same: the icon layout has no signature to refuse it by.
        if (std::string w = foreigniconwarning(imagebuf, imagelen); !w.empty())
            std::fprintf(stderr, "Warning: %s: %s.\n", argv[1], w.c_str());
    } else {
        int16_t width = dimension(argv[2]), height = dimension(argv[3]);
        if (width <= 0 || height <= 0) return refuse("Invalid icon dimensions.\n");
        createimage(width, height);
        keepunread = true;
    }
    if (!iconfits(iconw, iconh)) return refuse(sizetoolarge() + "\n");
    if (mousereset() == 0) return refuse("Mouse required.\n");

    announcerecovery(argv[1]);
    if (keepunread) keepoldfile(argv[1]);
    // A desktop session's icon is recent, made or opened, so that the start screen can offer
    // its recovery copy whatever ends the session.
    noterecent(argv[1]);
    graphtitle(argv[1]);
    drawscreen(argv[1]);
    editing = true;
    onend = endonrequest;
    beginicon();
    if (!keepunread) loadconflicts(argv[1]);
    // Another editor on the icon is told on the editor's screen, which the question covers.
    bool readonly;
    if (!mayopen(argv[1], readonly)) {
        notequit("the icon is open in another editor, and opening it was cancelled");
        return endprogram({END_QUIT, 0, "", ""});
    }
    lockicon(argv[1], readonly);
    showstatefault();
    editloop();
    return endprogram({END_QUIT, 0, "", ""});
}
