// Start-up and shutdown through the real binary under the event-script host: every refusal
// with its exact output and exit status, their order, the reading of the dimensions, malformed
// icon files, the event script's own errors and its end, the end by a signal with its recovery
// copy, and the notice of a recovery copy at the next start.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cfloat>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/startup.h"
#include "hosts/script/hostscript.h"
#include "platform/endrequest.h"
#include "platform/extreal.h"
#include "platform/host.h"
#include "testutil.h"

namespace {

const std::string SYNTAX =
    "Syntax:  PIXOMAT <existing icon file>\n"
    "     or  PIXOMAT <new icon file> <width> <height>\n";

// Standard output with the banner line checked and taken off.
std::string afterbanner(const runresult &r) {
    EXPECT_EQ(r.out.rfind("Pixomat 1.10", 0), 0u) << r.out;
    size_t nl = r.out.find('\n');
    return nl == std::string::npos ? "" : r.out.substr(nl + 1);
}

TEST(startup, refusalsPrintTheirMessageAndTheSyntax) {
    const struct {
        std::vector<std::string> args;
        const char *script;
        std::string message;
    } cases[] = {
        {{}, "", ""},
        {{"A.ICO", "8"}, "", ""},
        {{"A.ICO", "8", "8", "8"}, "", ""},
        {{"missing.ico"}, "", "Unable to open icon file missing.ico.\n"},
        {{"A.ICO", "abc", "8"}, "", "Invalid icon dimensions.\n"},
        {{"A.ICO", "8", "0"}, "", "Invalid icon dimensions.\n"},
        {{"A.ICO", "-3", "8"}, "", "Invalid icon dimensions.\n"},
        {{"A.ICO", "40000", "8"}, "", "Invalid icon dimensions.\n"},  // low 16 bits: -25536
        {{"A.ICO", "", "8"}, "", "Invalid icon dimensions.\n"},
        {{"A.ICO", "193", "8"}, "", "Size too large. Width <= 192, Height <= 174.\n"},
        {{"A.ICO", "8", "175"}, "", "Size too large. Width <= 192, Height <= 174.\n"},
        {{"A.ICO", "1000", "1000"}, "", "Size too large. Width <= 192, Height <= 174.\n"},
        // The size test comes before the mouse test.
        {{"A.ICO", "500", "8"}, "mouse none\n", "Size too large. Width <= 192, Height <= 174.\n"},
        {{"A.ICO", "8", "8"}, "mouse none\n", "Mouse required.\n"},
        // The dimension test comes before the mouse test too.
        {{"A.ICO", "0", "8"}, "mouse none\n", "Invalid icon dimensions.\n"},
    };
    for (const auto &c : cases) {
        tempdir dir;
        runresult r = runpixomat(dir.path, c.args, c.script);
        std::string shown = c.args.empty() ? "(none)" : c.args[0] + " ...";
        EXPECT_EQ(r.status, 1) << shown;
        EXPECT_EQ(afterbanner(r), c.message + SYNTAX) << shown;
        // Only the open error has a reason to give, on standard error.
        EXPECT_EQ(r.err, c.args.size() == 1 ? "Unable to open icon file missing.ico. No such "
                                              "file or directory\n"
                                            : "")
            << shown;
        EXPECT_FALSE(fileexists(dir.file("A.ICO"))) << shown;
    }
}

// --help and --version answer only as the only argument and when nothing of that name exists;
// every other command line keeps its meaning, refusals and their order included.
TEST(startup, helpAndVersionLeaveEveryOtherCommandLineAsItWas) {
    enum present { NOTHING, ICON, GARBAGE, DANGLING };
    enum output { USAGE, EXACT, AFTERBANNER };
    const std::string USAGESTART =
        "Usage: pixomat ICONFILE\n"
        "       pixomat NEWICONFILE WIDTH HEIGHT\n";
    const struct {
        std::vector<std::string> args;
        present file;  // what stands under the name of the first argument
        const char *script;
        int status;
        output check;
        std::string out;
    } cases[] = {
        // No script and no display: these answer without opening graphics.
        {{"--help"}, NOTHING, nullptr, 0, USAGE, USAGESTART},
        {{"--version"}, NOTHING, nullptr, 0, EXACT, "pixomat 1.10\n"},
        // A file of that name is edited, or refused, as any other.
        {{"--help"}, ICON, "key alt+x\n", 0, AFTERBANNER, ""},
        {{"--version"}, ICON, "key alt+x\n", 0, AFTERBANNER, ""},
        {{"--version"},
         GARBAGE,
         "key alt+x\n",
         1,
         AFTERBANNER,
         "Invalid icon file --version: it is too short to hold a header.\n" + SYNTAX},
        {{"--help"},
         DANGLING,
         "key alt+x\n",
         1,
         AFTERBANNER,
         "Unable to open icon file --help.\n" + SYNTAX},
        // Not the only argument: the new-icon form, or a wrong count.
        {{"--help", "8", "8"}, NOTHING, "key alt+x\n", 0, AFTERBANNER, ""},
        {{"--version", "8", "8"}, ICON, "key alt+x\n", 0, AFTERBANNER, ""},
        {{"--help", "0", "8"},
         NOTHING,
         "key alt+x\n",
         1,
         AFTERBANNER,
         "Invalid icon dimensions.\n" + SYNTAX},
        {{"--help", "x"}, NOTHING, "key alt+x\n", 1, AFTERBANNER, SYNTAX},
        {{"--version", "--help"}, NOTHING, "key alt+x\n", 1, AFTERBANNER, SYNTAX},
        {{"A.ICO", "--version"}, NOTHING, "key alt+x\n", 1, AFTERBANNER, SYNTAX},
        {{"--version", "8", "8"},
         NOTHING,
         "mouse none\n",
         1,
         AFTERBANNER,
         "Mouse required.\n" + SYNTAX},
        // Only the exact spelling.
        {{"-h"}, NOTHING, "key alt+x\n", 1, AFTERBANNER, "Unable to open icon file -h.\n" + SYNTAX},
        {{"--HELP"},
         NOTHING,
         "key alt+x\n",
         1,
         AFTERBANNER,
         "Unable to open icon file --HELP.\n" + SYNTAX},
        {{"--version="},
         NOTHING,
         "key alt+x\n",
         1,
         AFTERBANNER,
         "Unable to open icon file --version=.\n" + SYNTAX},
    };
    // Copies go to a state directory of the test's own.
    tempdir state;
    setenv("XDG_STATE_HOME", state.path.c_str(), 1);
    for (const auto &c : cases) {
        tempdir dir;
        std::string name = dir.file(c.args[0]);
        if (c.file == ICON) {
            std::vector<uint8_t> icon(4 + 4 * 8 + 2, 0);  // 8 x 8, black
            icon[0] = icon[2] = 7;
            writebytes(name, icon);
        }
        if (c.file == GARBAGE) writebytes(name, {1, 2, 3});
        if (c.file == DANGLING) {
            ASSERT_EQ(symlink("absent", name.c_str()), 0);
        }
        runresult r = runpixomat(dir.path, c.args, c.script);
        std::string shown = c.args[0] + " (" + std::to_string(c.args.size()) + " arguments)";
        EXPECT_EQ(r.status, c.status) << shown;
        // A file that cannot be opened has its reason on standard error, and a new icon over
        // an existing file names the copy that keeps the file; nothing else says anything.
        bool unopened = c.out.rfind("Unable to open icon file ", 0) == 0;
        if (c.args.size() == 3 && c.file == ICON)
            EXPECT_EQ(r.err.rfind(c.args[0] +
                                      " exists and is not read; the first save replaces it. It "
                                      "is kept in " +
                                      state.file("pixomat/"),
                                  0),
                      0u)
                << shown << r.err;
        else
            EXPECT_EQ(r.err, unopened ? "Unable to open icon file " + c.args[0] +
                                            ". No such file or directory\n"
                                      : "")
                << shown;
        if (c.check == USAGE) {
            EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << shown << r.out;
            EXPECT_NE(r.out.find("man pixomat"), std::string::npos) << r.out;
        } else if (c.check == EXACT) {
            EXPECT_EQ(r.out, c.out) << shown;
        } else {
            EXPECT_EQ(afterbanner(r), c.out) << shown;
        }
    }
    unsetenv("XDG_STATE_HOME");
}

TEST(startup, dimensionsAreReadAsAtolInSixteenBits) {
    const struct {
        const char *text;
        int value;
    } cases[] = {{"12", 12},   {"  12", 12},      {"+12", 12}, {"12abc", 12},     {"\t7", 7},
                 {"abc", 0},   {"", 0},           {"-5", -5},  {"40000", -25536}, {"65600", 64},
                 {"65536", 0}, {"4294967297", 1}, {"- 5", 0},  {"0x10", 0}};
    for (const auto &c : cases) EXPECT_EQ(dimension(c.text), c.value) << '"' << c.text << '"';
}

TEST(startup, acceptedDimensionsStartTheEditor) {
    // Each of these starts, quits at once and prints only the banner; nothing is written.
    const std::vector<std::vector<std::string>> cases = {{"A.ICO", " 12", "+7"},
                                                         {"A.ICO", "12abc", "3"},
                                                         {"A.ICO", "65600", "10"},
                                                         {"A.ICO", "192", "174"},
                                                         {"A.ICO", "1", "1"}};
    for (const auto &args : cases) {
        tempdir dir;
        runresult r = runpixomat(dir.path, args, "key alt+x\n");
        EXPECT_EQ(r.status, 0) << args[1] << " " << args[2] << r.err;
        EXPECT_EQ(afterbanner(r), "");
        EXPECT_FALSE(fileexists(dir.file("A.ICO")));
    }
}

TEST(startup, existingFileIsNotTouchedByTheNewIconForm) {
    tempdir dir;
    std::vector<uint8_t> old = {1, 2, 3};
    writebytes(dir.file("A.ICO"), old);
    runresult r = runpixomat(dir.path, {"A.ICO", "8", "8"}, "key alt+x\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readbytes(dir.file("A.ICO")), old);
}

TEST(startup, malformedIconFilesAreRefused) {
    auto icon = [](int wminus1, int hminus1, size_t length) {
        std::vector<uint8_t> d(length, 0);
        if (length >= 2)
            d[0] = static_cast<uint8_t>(wminus1), d[1] = static_cast<uint8_t>(wminus1 >> 8);
        if (length >= 4)
            d[2] = static_cast<uint8_t>(hminus1), d[3] = static_cast<uint8_t>(hminus1 >> 8);
        return d;
    };
    const struct {
        std::vector<uint8_t> data;
        const char *reason;
    } cases[] = {
        {{}, "it is too short to hold a header"},
        {{7, 0, 7}, "it is too short to hold a header"},
        {icon(0x7FFF, 0, 64), "its header gives a width or height below 1"},
        {icon(0, 0xFFFF, 64), "its header gives a width or height below 1"},
        {icon(7, 7, 4 + 4 * 8 - 1), "it is shorter than the image its header describes"},
        {icon(7, 7, 65536), "it holds 65536 bytes or more"},
    };
    for (const auto &c : cases) {
        tempdir dir;
        writebytes(dir.file("BAD.ICO"), c.data);
        runresult r = runpixomat(dir.path, {"BAD.ICO"}, "key alt+x\n");
        EXPECT_EQ(r.status, 1) << c.reason;
        EXPECT_EQ(afterbanner(r),
                  "Invalid icon file BAD.ICO: " + std::string(c.reason) + ".\n" + SYNTAX);
    }
    // A file that lacks only its two trailer bytes is a good icon, and so is a header whose
    // size the editor refuses for being too large.
    tempdir dir;
    writebytes(dir.file("A.ICO"), icon(7, 7, 4 + 4 * 8));
    EXPECT_EQ(runpixomat(dir.path, {"A.ICO"}, "key alt+x\n").status, 0);
    writebytes(dir.file("B.ICO"), icon(192, 0, 4 + 4 * 25 + 2));
    EXPECT_EQ(afterbanner(runpixomat(dir.path, {"B.ICO"}, "key alt+x\n")),
              "Size too large. Width <= 192, Height <= 174.\n" + SYNTAX);
    // Taller than any icon: read whole before its size is refused.
    writebytes(dir.file("C.ICO"), icon(0, 299, 4 + 4 * 300 + 2));
    EXPECT_EQ(afterbanner(runpixomat(dir.path, {"C.ICO"}, "key alt+x\n")),
              "Size too large. Width <= 192, Height <= 174.\n" + SYNTAX);
}

TEST(startup, normalEndPrintsOnlyTheBannerAndKeepsUnsavedWork) {
    tempdir dir;
    runresult r =
        runpixomat(dir.path, {"new.ico", "8", "8"}, "move 100 100\nclick left\nkey alt+x\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(afterbanner(r), "");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fileexists(dir.file("new.ico")));
    EXPECT_FALSE(fileexists(dir.file("NEW.ICO")));
}

TEST(eventscript, errorsFailTheGraphicsStart) {
    const struct {
        const char *script;
        std::string needle;
    } cases[] = {
        {"move 1 2\nfly away\n", "line 2"},
        {"move 640 0\n", "line 1"},
        {"move 1\n", "line 1"},
        {"# comment\n\nkey nosuchkey\n", "line 3"},
        {"click thumb\n", "line 1"},
        {"wait -1\n", "line 1"},
        {"move 1 1\nmouse none\n", "line 2"},
    };
    for (const auto &c : cases) {
        tempdir dir;
        runresult r = runpixomat(dir.path, {"A.ICO", "8", "8"}, c.script);
        EXPECT_EQ(r.status, 1) << c.script;
        std::string out = afterbanner(r);
        EXPECT_EQ(out.rfind("Graphics error: ", 0), 0u) << out;
        EXPECT_NE(out.find("script.txt"), std::string::npos) << out;
        EXPECT_NE(out.find(c.needle), std::string::npos) << out;
        EXPECT_EQ(out.find("Syntax:"), std::string::npos) << out;
    }
}

TEST(eventscript, longAndBinaryLinesAreRefusedWithAShortEscapedEcho) {
    const std::string longest(4096, 'x');
    const struct {
        std::string script;
        std::string needle;  // in the message; empty: the script is good
    } cases[] = {
        {std::string("#") + longest.substr(1) + "\nkey alt+x\n", ""},
        {std::string("#") + longest.substr(1) + "\r\nkey alt+x\r\n", ""},
        {"key alt+x\n#" + longest + "\n", "line 2: longer than 4096 bytes"},
        {"move 1 1\n\n" + longest + longest + longest, "line 3: longer than 4096 bytes"},
        {std::string("key a\x01\xFF\0b\n", 11), "line 1: unknown key \"a\\x01\\xFF\\x00b\""},
        {"click \"\\\xC3\xA9\xC3\n", "unknown button \"\\\"\\\\\xC3\xA9\\xC3\""},
        {"fly " + longest.substr(4),
         "cannot understand \"fly xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"..."},
    };
    for (const auto &c : cases) {
        tempdir dir;
        writebytes(dir.file("s.txt"), std::vector<uint8_t>(c.script.begin(), c.script.end()));
        runresult r = runpixomatwith(dir.path, {"A.ICO", "8", "8"}, dir.file("s.txt").c_str());
        std::string out = afterbanner(r);
        if (c.needle.empty()) {
            EXPECT_EQ(r.status, 0) << out << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 1) << c.needle;
        EXPECT_EQ(out.rfind("Graphics error: event script " + dir.file("s.txt") + " line ", 0), 0u)
            << out;
        EXPECT_NE(out.find(c.needle), std::string::npos) << out;
        EXPECT_LT(out.size(), 200u) << out;
    }
}

// A byte-order mark, as some editors save a script, is taken off the first line only.
TEST(eventscript, aByteOrderMarkStartsTheScript) {
    const std::string BOM = "\xEF\xBB\xBF";
    const struct {
        std::string script;
        const char *needle;  // in the message; null: the script is good
    } cases[] = {
        {BOM + "key alt+x\n", nullptr},
        {BOM + "# saved with a mark\r\nkey alt+x\r\n", nullptr},
        {BOM + "\nkey alt+x\n", nullptr},
        {"move 1 1\n" + BOM + "key alt+x\n", "line 2: cannot understand \"\xEF\xBB\xBFkey"},
        {BOM + BOM + "key alt+x\n", "line 1: cannot understand \"\xEF\xBB\xBFkey"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        tempdir dir;
        runresult r = runpixomat(dir.path, {"A.ICO", "8", "8"}, c.script.c_str());
        std::string out = afterbanner(r);
        if (!c.needle) {
            EXPECT_EQ(r.status, 0) << out << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(out.find(c.needle), std::string::npos) << out;
    }
}

TEST(eventscript, gigabyteWithoutALineEndIsRefusedAtItsFirstLine) {
    tempdir dir;
    std::filesystem::path script = dir.file("huge.txt");
    std::ofstream(script).put('#');
    std::filesystem::resize_file(script, 1u << 30);  // sparse: no disk is used
    runresult r = runpixomatwith(dir.path, {"A.ICO", "8", "8"}, script.c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(afterbanner(r), "Graphics error: event script " + script.string() +
                                  " line 1: longer than 4096 bytes\n");
}

TEST(eventscript, unreadableScriptFailsTheGraphicsStart) {
    tempdir dir;
    runresult r = runpixomatwith(dir.path, {"A.ICO", "8", "8"}, dir.file("absent.txt").c_str());
    EXPECT_EQ(r.status, 1);
    std::string out = afterbanner(r);
    EXPECT_EQ(out.rfind("Graphics error: ", 0), 0u) << out;
    EXPECT_NE(out.find("absent.txt"), std::string::npos) << out;
    EXPECT_NE(out.find("No such file"), std::string::npos) << out;
}

TEST(eventscript, exhaustedScriptEndsWithStatusThree) {
    tempdir dir;
    runresult r = runpixomat(dir.path, {"A.ICO", "8", "8"}, "move 100 100\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "event script ended before quit\n");
}

// A host that asks for the end from inside a read, as the script host does when its script is
// used up and the window host when its display goes: the one end procedure closes graphics
// first (the host hears of it), then says why, with the status asked for.
endrequest askedend;
bool endstart(std::string &) {
    return true;
}
void endstop() {
    std::fputs("host stopped\n", stderr);
}
void endread(bool) {
    static int reads;
    if (++reads > 100) requestend(askedend);
}
int32_t endticks() {
    return 0;
}
const hostprocs endhost = {
    .name = "endasking", .start = endstart, .stop = endstop, .read = endread, .ticks = endticks};

void editwithendhost() {
    registerhost(&endhost);
    tempdir dir;
    std::string file = dir.file("E.ICO");
    char size[] = "8";
    char *argv[] = {const_cast<char *>("pixomat"), file.data(), size, size};
    pixomatmain(4, argv);
}

TEST(shutdownDeathTest, anEndAskedForInAReadClosesGraphicsFirst) {
    const struct {
        endrequest request;
        const char *stderrtext;
    } cases[] = {
        {{END_SCRIPT, 3, "", "event script ended before quit\n"},
         "^host stopped\nevent script ended before quit\n$"},
        {{END_DISPLAYLOST, 129, "", "the display went\n"}, "^host stopped\nthe display went\n$"},
    };
    for (const auto &c : cases) {
        askedend = c.request;
        EXPECT_EXIT(editwithendhost(), testing::ExitedWithCode(c.request.status), c.stderrtext);
    }
}

// Without an end procedure (nothing is being edited) an end request still ends the program
// with its status and reason.
TEST(shutdownDeathTest, anEndWithoutTheEditorExitsWithItsStatus) {
    EXPECT_EXIT(requestend({END_SCRIPT, 3, "", "no more\n"}), testing::ExitedWithCode(3),
                "^no more\n$");
}

// The user's state directory of each test, through XDG_STATE_HOME, which the editors it starts
// inherit.
struct statehome {
    tempdir dir;
    statehome() { setenv("XDG_STATE_HOME", dir.path.c_str(), 1); }
    ~statehome() { unsetenv("XDG_STATE_HOME"); }
    std::string copies() const { return dir.file("pixomat"); }
    // The files in the copies' folder but the icons' lock files, which an editor that dies
    // leaves behind (free again, as the lock went with the process).
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        std::error_code ec;
        for (const auto &e : std::filesystem::directory_iterator(copies(), ec))
            if (e.path().extension() != ".lock") n.push_back(e.path().filename());
        std::sort(n.begin(), n.end());
        return n;
    }
};

// A white cell in the middle of an 8 x 8 icon, then the shot that says it is drawn.
const std::string DRAW = "move 200 200\nclick left\n";

std::string waitforever() {
    std::string s;
    for (int i = 0; i < 50; ++i) s += "wait 999999\n";
    return s;
}

// Runs the script (which ends by waiting) until it has written ready.png, then sends the signal.
runresult signalled(const tempdir &dir, const std::string &script, int signal,
                    std::vector<std::string> args = {"T.ICO", "8", "8"}) {
    std::ofstream(dir.file("script.txt")) << script << "shot ready.png\n" << waitforever();
    pid_t pid = startpixomat(dir.path, args, dir.file("script.txt").c_str());
    for (int i = 0; i < 1000 && !fileexists(dir.file("ready.png")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, signal);
    return finishpixomat(pid, dir.path);
}

// The path named on standard error by the line after the banner, empty when there is none.
std::string copynamed(const runresult &r) {
    const std::string lead = "The unsaved drawing is kept in ";
    size_t at = r.err.find(lead);
    if (at == std::string::npos) return "";
    size_t end = r.err.find('\n', at);
    return r.err.substr(at + lead.size(), end - at - lead.size());
}

TEST(shutdown, signalsEndThroughTheShutdownAndLeaveTheDrawing) {
    tempdir reference;
    runresult drawn =
        runpixomat(reference.path, {"T.ICO", "8", "8"}, (DRAW + "key alt+s\nkey alt+x\n").c_str());
    ASSERT_EQ(drawn.status, 0);
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1}) {
        SCOPED_TRACE(signal);
        statehome state;
        tempdir dir;
        runresult r = signalled(dir, DRAW, signal);
        EXPECT_FALSE(r.signalled);
        EXPECT_EQ(r.status, 128 + signal);
        EXPECT_EQ(afterbanner(r), "");
        std::string copy = copynamed(r);
        ASSERT_NE(copy, "") << r.err;
        EXPECT_EQ(copy.rfind(state.copies() + "/T-", 0), 0u) << copy;
        EXPECT_EQ(copy.substr(copy.size() - 4), ".ICO");
        EXPECT_EQ(readbytes(copy), readbytes(reference.file("T.ICO")));
        EXPECT_EQ(state.names().size(), 1u);
        EXPECT_FALSE(fileexists(dir.file("T.ICO"))) << "the icon file itself is not written";
    }
}

// A crash cannot go through the shutdown: the signal ends the editor as it would, after the
// handler has written the drawing as a copy of the user's alone and named it.
TEST(shutdown, aCrashLeavesAnEmergencyCopy) {
    tempdir reference;
    runresult drawn =
        runpixomat(reference.path, {"T.ICO", "8", "8"}, (DRAW + "key alt+s\nkey alt+x\n").c_str());
    ASSERT_EQ(drawn.status, 0);
#if PIXOMAT_SANITIZED
    // The sanitizer's own report of a crash would end the editor with its status instead.
    const char *asan = std::getenv("ASAN_OPTIONS");
    std::string options = asan ? asan : "";
    setenv("ASAN_OPTIONS", (options + ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0").c_str(), 1);
#endif
    for (int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE}) {
        SCOPED_TRACE(signal);
        statehome state;
        tempdir dir;
        runresult r = signalled(dir, DRAW, signal);
        EXPECT_TRUE(r.signalled);
        EXPECT_EQ(r.status, 128 + signal);
        std::string copy = copynamed(r);
        ASSERT_NE(copy, "") << r.err;
        EXPECT_EQ(copy.rfind(state.copies() + "/T-", 0), 0u) << copy;
        EXPECT_EQ(readbytes(copy), readbytes(reference.file("T.ICO")));
        EXPECT_EQ(state.names().size(), 1u);
        struct stat st;
        ASSERT_EQ(stat(copy.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // Nothing unsaved, nothing written.
        statehome clean;
        tempdir cleandir;
        runresult unchanged = signalled(cleandir, "", signal);
        EXPECT_TRUE(unchanged.signalled);
        EXPECT_EQ(unchanged.err, "");
        EXPECT_EQ(clean.names(), std::vector<std::string>{});
    }
    // The folders above the copies' are made as the live copy would make them.
    {
        statehome state;
        tempdir dir;
        std::string nested = state.dir.file("not/yet");
        setenv("XDG_STATE_HOME", nested.c_str(), 1);
        runresult r = signalled(dir, DRAW, SIGSEGV);
        EXPECT_EQ(r.status, 128 + SIGSEGV);
        EXPECT_EQ(copynamed(r).rfind(nested + "/pixomat/T-", 0), 0u) << r.err;
        EXPECT_TRUE(fileexists(copynamed(r)));
    }
#if PIXOMAT_SANITIZED
    if (asan)
        setenv("ASAN_OPTIONS", options.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
#endif
}

TEST(shutdown, onlyUnsavedChangesLeaveACopy) {
    const struct {
        const char *name;
        std::string script;
        bool signal;
    } cases[] = {
        {"saved, then a signal", DRAW + "key alt+s\n", true},
        {"unchanged, then a signal", "", true},
        {"a script's own Alt+X", DRAW + "key alt+x\n", false},
        {"a script's own Don't save", DRAW + "close dontsave\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        statehome state;
        tempdir dir;
        runresult r = c.signal ? signalled(dir, c.script, SIGTERM)
                               : runpixomat(dir.path, {"T.ICO", "8", "8"}, c.script.c_str());
        EXPECT_EQ(r.status, c.signal ? 143 : 0);
        EXPECT_EQ(afterbanner(r), "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(state.names(), std::vector<std::string>{});
    }
}

TEST(shutdown, aFailedRecoveryWriteIsReportedAndTheEditorEnds) {
    statehome state;
    // The state directory cannot be made: a file stands where it would go.
    std::ofstream(state.copies()) << "";
    tempdir dir;
    runresult r = signalled(dir, DRAW, SIGTERM);
    EXPECT_EQ(r.status, 143);
    EXPECT_EQ(afterbanner(r), "");
    EXPECT_NE(r.err.find("Unable to write the recovery copy " + state.copies()), std::string::npos)
        << r.err;
}

TEST(shutdown, theNewestFiftyCopiesAreKept) {
    statehome state;
    std::filesystem::create_directories(state.copies());
    // Sixty older copies of other icons, the oldest last, and a file that is no copy.
    auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::vector<std::string> olds;
    for (int i = 0; i < 60; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "OLD%02d-20200101-0000%02d-0000abcd.ICO", i, i % 60);
        olds.push_back(name);
        std::string path = state.copies() + "/" + name;
        std::ofstream(path) << "x";
        std::filesystem::last_write_time(path, old - std::chrono::minutes(i));
    }
    std::ofstream(state.copies() + "/notes.txt") << "mine";
    tempdir dir;
    runresult r = signalled(dir, DRAW, SIGTERM);
    ASSERT_EQ(r.status, 143);
    std::string copy = copynamed(r);
    std::vector<std::string> left = state.names();
    ASSERT_EQ(left.size(), 51u);
    EXPECT_TRUE(std::find(left.begin(), left.end(), "notes.txt") != left.end());
    EXPECT_TRUE(fileexists(copy));
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(std::find(left.begin(), left.end(), olds[i]) != left.end(), i < 49) << olds[i];
}

// The recovery folder must be the user's alone. One that is not is refused with the reason and
// left as it was, whatever waits in it; one the editor makes is 0700, its copies 0600; a folder
// reached through a link is used, and what the link leads to keeps its mode.
TEST(shutdown, theRecoveryFolderIsTheUsersAlone) {
    namespace fs = std::filesystem;
    const passwd *nobody = getpwnam("nobody");
    const uid_t other = nobody ? nobody->pw_uid : 65534;
    const struct {
        const char *name;
        mode_t mode;        // of the folder (0: the editor makes it)
        bool foreign;       // it belongs to another user
        bool linked;        // XDG_STATE_HOME/pixomat is a link to it
        const char *fault;  // the reason given, null when the copy is written
    } cases[] = {
        {"made by the editor", 0, false, false, nullptr},
        {"writable by others", 0777, false, false, "Other users may write to the folder."},
        {"writable by the group", 0770, false, false, "Other users may write to the folder."},
        {"another user's", 0700, true, false, "The folder belongs to another user"},
        {"another user's, writable by all", 0777, true, false,
         "The folder belongs to another user"},
        {"a link to a folder of the user's", 0750, false, true, nullptr},
        {"a link to another user's folder", 0755, true, true, "The folder belongs to another user"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.foreign && geteuid() != 0) continue;  // only root can hand a folder to another
        statehome state;
        tempdir elsewhere;
        std::string folder = c.linked ? elsewhere.file("copies") : state.copies();
        if (c.mode) {
            fs::create_directories(folder);
            // Another user's planted link, where it would make the editor write through it.
            std::ofstream(elsewhere.file("important.txt")) << "keep";
            fs::create_symlink(elsewhere.file("important.txt"), folder + "/planted");
            ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
            if (c.foreign) {
                ASSERT_EQ(lchown(folder.c_str(), other, static_cast<gid_t>(-1)), 0);
            }
            if (c.linked) fs::create_symlink(folder, state.copies());
        }
        std::string before = c.mode ? describedir(folder) : "";
        tempdir dir;
        runresult r = signalled(dir, DRAW, SIGTERM);
        EXPECT_EQ(r.status, 143);
        struct stat st;
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode ? c.mode : 0700u);
        if (c.fault) {
            EXPECT_NE(
                r.err.find("Unable to write the recovery copy " + state.copies() + ". " + c.fault),
                std::string::npos)
                << r.err;
            EXPECT_EQ(copynamed(r), "");
            EXPECT_EQ(describedir(folder), before);
            EXPECT_EQ(slurp(elsewhere.file("important.txt")), "keep");
        } else {
            std::string copy = copynamed(r);
            ASSERT_NE(copy, "") << r.err;
            ASSERT_EQ(stat(copy.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            EXPECT_TRUE(fileexists(folder + "/" + fs::path(copy).filename().string()));
        }
    }
}

// Beyond the newest fifty, pruning spares what is still needed: the copy the start named, and
// the newest copy of an icon that is newer than the icon file. A copy older than its icon (put
// back, or saved since), an older copy of the same icon and a copy of unknown icon go.
TEST(shutdown, pruningKeepsTheCopiesStillNeeded) {
    namespace fs = std::filesystem;
    statehome state;
    tempdir dir;
    auto now = fs::file_time_type::clock::now();
    // Copies made by sessions that ended on a signal: two of V.ICO, one of W.ICO, one of T.ICO.
    auto session = [&](const std::string &icon) {
        std::remove(dir.file("ready.png").c_str());
        runresult r = signalled(dir, DRAW, SIGTERM, {icon, "8", "8"});
        std::string copy = copynamed(r);
        EXPECT_NE(copy, "") << r.err;
        return copy;
    };
    std::string v1 = session("V.ICO");
    fs::last_write_time(v1, now - std::chrono::hours(4));
    std::string v2 = session("V.ICO");
    std::string w = session("W.ICO");
    std::string t = session("T.ICO");
    ASSERT_NE(v1, v2);
    fs::last_write_time(v2, now - std::chrono::hours(2));
    fs::last_write_time(w, now - std::chrono::hours(2));
    fs::last_write_time(t, now - std::chrono::hours(2));
    // V.ICO is older than its copy; W.ICO was put back from its copy after it was made.
    std::ofstream(dir.file("V.ICO")) << "v";
    fs::last_write_time(dir.file("V.ICO"), now - std::chrono::hours(3));
    std::ofstream(dir.file("W.ICO")) << "w";
    fs::last_write_time(dir.file("W.ICO"), now - std::chrono::hours(1));
    // A copy of an icon nobody knows, and fifty newer copies of other icons.
    std::string unknown = state.copies() + "/U-20200101-000000-0000abcd.ICO";
    std::ofstream(unknown) << "x";
    fs::last_write_time(unknown, now - std::chrono::hours(2));
    for (int i = 0; i < 50; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "NEW%02d-20200101-0000%02d-0000abcd.ICO", i, i);
        std::ofstream(state.copies() + "/" + name) << "x";
        fs::last_write_time(state.copies() + "/" + name, now - std::chrono::minutes(i + 1));
    }
    // A session on T.ICO names its copy at the start, then writes one of its own.
    std::remove(dir.file("ready.png").c_str());
    runresult r = signalled(dir, DRAW, SIGTERM);
    EXPECT_NE(r.err.find("pixomat " + t), std::string::npos) << r.err;
    std::string own = copynamed(r);
    ASSERT_NE(own, "") << r.err;
    EXPECT_TRUE(fileexists(own));
    // The session's own and 49 of the fifty newer ones, and the two still needed.
    EXPECT_EQ(state.names().size(), 52u);
    const struct {
        std::string path;
        bool kept;
        const char *why;
    } expected[] = {
        {t, true, "the copy the start named"},
        {v2, true, "the newest copy of an icon older than it"},
        {v1, false, "an older copy of the same icon"},
        {w, false, "a copy older than its icon"},
        {unknown, false, "a copy of an unknown icon"},
    };
    for (const auto &e : expected) {
        EXPECT_EQ(fileexists(e.path), e.kept) << e.why;
    }
}

TEST(startup, aNewerRecoveryCopyIsNamed) {
    statehome state;
    tempdir dir;
    runresult ended = signalled(dir, DRAW, SIGTERM);
    std::string copy = copynamed(ended);
    ASSERT_NE(copy, "") << ended.err;
    // The next start on the same icon names it and how to open it; the editor is unchanged.
    runresult next = runpixomat(dir.path, {"T.ICO", "8", "8"}, "key alt+x\n");
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(afterbanner(next), "");
    EXPECT_NE(next.err.find(copy), std::string::npos) << next.err;
    EXPECT_NE(next.err.find("pixomat " + copy), std::string::npos) << next.err;
    // An icon of the same name elsewhere has no copy.
    std::filesystem::create_directories(dir.file("other"));
    runresult other = runpixomat(dir.path, {"other/T.ICO", "8", "8"}, "key alt+x\n");
    EXPECT_EQ(other.err, "");
    // Once the icon file is saved after the copy, the copy is older and not named.
    runresult saved = runpixomat(dir.path, {"T.ICO", "8", "8"}, "key alt+s\nkey alt+x\n");
    EXPECT_EQ(saved.status, 0);
    runresult after = runpixomat(dir.path, {"T.ICO"}, "key alt+x\n");
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.err, "");
}

#if !PIXOMAT_SOFT_EXTENDED && (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__)

uint16_t x87control() {
    uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

void setx87control(uint16_t word) {
    __asm__ volatile("fldcw %0" : : "m"(word));
}

std::string filetext(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A runtime may leave the x87 unit at a 53-bit significand; the start-up sets 64 bits again.
// The recorded sessions that end with the quit command run in this process, each started at
// 53 bits, and must give their recorded icon files and shots (at 53 bits a good share of
// them do not).
TEST(startup, sets64BitPrecisionBeforeTheEditorRuns) {
    namespace fs = std::filesystem;
    const uint16_t normal = x87control();
    ASSERT_EQ(normal & 0x0F00, 0x0300) << "the test starts with a 64-bit significand";
    const fs::path examples = examplesdir();
    ASSERT_TRUE(fs::is_directory(examples)) << "no recorded sessions at " << examples;
    const fs::path home = fs::current_path();
    registerhost(&scripthost);
    // A session that starts a new icon over a file keeps the file as a copy: in a state
    // directory of the test's own.
    tempdir state;
    setenv("XDG_STATE_HOME", state.path.c_str(), 1);
    int sessions = 0;
    for (const auto &e : fs::directory_iterator(examples)) {
        const fs::path dir = e.path();
        if (filetext(dir / "expected/status") != "0\n" && filetext(dir / "expected/status") != "0")
            continue;
        tempdir run;
        if (fs::is_directory(dir / "in"))
            for (const auto &f : fs::directory_iterator(dir / "in"))
                fs::copy_file(f.path(), fs::path(run.path) / f.path().filename());
        std::vector<std::string> args = {"pixomat"};
        std::istringstream lines(filetext(dir / "args"));
        for (std::string a; std::getline(lines, a);) args.push_back(a);
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        setenv("PIXOMAT_SCRIPT", (dir / "script.txt").c_str(), 1);
        fs::current_path(run.path);
        setx87control(static_cast<uint16_t>((normal & ~0x0300) | 0x0200));  // 53 bits
        int status = pixomatmain(static_cast<int>(args.size()), argv.data());
        const uint16_t after = x87control();
        setx87control(normal);
        fs::current_path(home);
        unsetenv("PIXOMAT_SCRIPT");
        ++sessions;
        const std::string name = dir.filename().string();
        EXPECT_EQ(after & 0x0F00, 0x0300) << name << ": precision after the run";
        EXPECT_EQ(status, 0) << name;
        fs::path icon = dir / "expected/files" / args[1];
        if (fs::exists(icon)) {
            EXPECT_EQ(readbytes(run.file(args[1])), readbytes(icon.string())) << name;
        }
        for (const auto &f : fs::directory_iterator(dir / "expected")) {
            const std::string shot = f.path().filename().string();
            if (f.path().extension() != ".png" || shot.find(".mask.") != std::string::npos)
                continue;
            picture want = readpicture(f.path().string()), got = readpicture(run.file(shot));
            picture mask =
                readpicture((dir / "expected" / (f.path().stem().string() + ".mask.png")).string());
            ASSERT_EQ(mask.pixels.size(), want.pixels.size()) << name << " " << shot;
            EXPECT_EQ(compareshot("precision-failures/" + name, shot, got, want, mask), 0)
                << name << " " << shot;
        }
    }
    unsetenv("XDG_STATE_HOME");
    EXPECT_GT(sessions, 0);
}

#endif

}  // namespace

namespace {

// Every allocation of the image buffer's size fails in turn, the first before the editor runs
// and later ones in the session: each run that meets one ends through the shutdown with the
// banner and "Out of memory.", status 1, and one in the session keeps the drawing as a copy.
TEST(shutdown, outOfMemoryEndsTheRunThroughTheShutdown) {
#if PIXOMAT_SANITIZED
    GTEST_SKIP() << "the sanitizers' allocator cannot be replaced";
#else
    statehome state;
    const std::string imagesize = "5206";  // the buffer of a 100 x 100 icon
    setenv("PIXOMAT_FAIL_ALLOC_SIZE", imagesize.c_str(), 1);
    setenv("LD_PRELOAD", PIXOMAT_FAILALLOC, 1);
    bool insession = false;
    int count = 1;
    for (; count <= 20; ++count) {
        setenv("PIXOMAT_FAIL_ALLOC_COUNT", std::to_string(count).c_str(), 1);
        tempdir dir;
        runresult r = runpixomat(dir.path, {"N.ICO", "100", "100"},
                                 "move 100 100\nclick left\nmove 120 120\nclick left\nkey alt+x\n");
        if (r.status == 0) break;
        SCOPED_TRACE("allocation " + std::to_string(count));
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(afterbanner(r), "Out of memory.\n");
        if (count == 1) {
            EXPECT_EQ(r.err, "");
        }
        if (r.err.find("The unsaved drawing is kept in") != std::string::npos) insession = true;
    }
    unsetenv("LD_PRELOAD");
    unsetenv("PIXOMAT_FAIL_ALLOC_SIZE");
    unsetenv("PIXOMAT_FAIL_ALLOC_COUNT");
    EXPECT_GT(count, 2) << "no allocation of the buffer's size failed";
    EXPECT_LE(count, 20) << "the run never got past the failing allocations";
    EXPECT_TRUE(insession) << "no failure in the session left a recovery copy";
#endif
}

}  // namespace
