/*
 * Runs the editor and the converter as child processes for tests, and builds the files, pictures
 * and odd directory entries the tests work on. An editor run forks a child whose output goes to
 * hidden files in the test's directory; finishpixomat then waits for it, reads those files back
 * and deletes them. Starting and finishing must therefore use the same directory and the same
 * measure value. Other helpers draw inside the test process through the script host, look for text
 * in pictures by matching font bits, and save mismatches as PNG files.
 */
#include "testutil.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hosts/script/hostscript.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "platform/palette.h"
#include "png/pngfile.h"

namespace fs = std::filesystem;

tempdir::tempdir() {
    std::string pattern = (fs::temp_directory_path() / "pixomat-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable, null-terminated copy
    // of the pattern.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) std::abort();
    path = buf.data();
}

tempdir::~tempdir() {
    // The error_code overloads keep the destructor from throwing. The owner's permissions come
    // back first because a test may have made the directory read-only, and then its entries could
    // not be removed.
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

std::string pixomatbinary() {
    // Only an unset variable selects the built-in default; one set to an empty string is returned
    // as it is.
    const char *p = std::getenv("PIXOMAT_BINARY");
    return p ? p : PIXOMAT_BINARY_DEFAULT;
}

std::string examplesdir() {
    const char *p = std::getenv("PIXOMAT_EXAMPLES");
    return p ? p : PIXOMAT_EXAMPLES_DEFAULT;
}

std::string undoexamplesdir() {
    const char *p = std::getenv("PIXOMAT_EXAMPLES_UNDO");
    return p ? p : PIXOMAT_EXAMPLES_UNDO_DEFAULT;
}

std::string shellquoted(const std::string &s) {
    std::string q = "'";
    // A quote cannot be escaped inside single quotes, so each one closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

int shellin(const std::string &dir, const std::string &command) {
    // If cd fails, the command does not run and the status of cd is returned. A shell that did not
    // exit normally gives -1.
    int status = std::system(("cd " + shellquoted(dir) + " && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

runresult runconverter(const std::string &dir, const std::vector<std::string> &args,
                       const char *fallback) {
    const char *p = std::getenv("PIXOMAT_CONVERT");
    std::string command = shellquoted(p ? p : fallback);
    for (const std::string &a : args) command += ' ' + shellquoted(a);
    runresult r;
    // The redirections are relative because shellin has already changed to dir. Standard input is
    // /dev/null, so a converter that reads it gets end of file instead of waiting on the terminal.
    r.status = shellin(dir, command + " > .stdout 2> .stderr < /dev/null");
    r.out = slurp(dir + "/.stdout");
    r.err = slurp(dir + "/.stderr");
    // Both capture files go away so that a later listing of dir does not include them.
    std::remove((dir + "/.stdout").c_str());
    std::remove((dir + "/.stderr").c_str());
    return r;
}

std::string slurp(const std::string &path) {
    // A file that cannot be opened yields an empty string, so callers cannot tell a missing file
    // from an empty one.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

runresult runpixomat(const std::string &dir, const std::vector<std::string> &args,
                     const char *script, bool measure) {
    std::string scriptpath = dir + "/script.txt";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the child starts.
    if (script) std::ofstream(scriptpath, std::ios::binary) << script;
    return runpixomatwith(dir, args, script ? scriptpath.c_str() : nullptr, measure);
}

namespace {
// The state directory of the editors that a test starts without choosing one: recovery copies
// and the recent list never reach the user's own.
const std::string &teststatehome() {
    static tempdir state;
    return state.path;
}
}  // namespace

namespace {
// Starts the editor in dir; with asother, and when the tests run as root, as the account nobody
// (through setpriv), with a state folder of its own in dir.
pid_t startin(const std::string &dir, const std::vector<std::string> &args, const char *scriptpath,
              bool measure, bool asother) {
    // Fetched before the fork, so that the parent creates and owns the shared directory and later
    // runs find the same one.
    const std::string &statehome = teststatehome();
    // These paths are used after the child's chdir, so dir has to be absolute; a relative one
    // would be looked up inside itself.
    std::string outpath = dir + "/.stdout", errpath = dir + "/.stderr", peakpath = dir + "/.peak";
    std::string helper = PIXOMAT_PEAKMEMORY_DEFAULT;
    std::string binary = pixomatbinary();
    std::string setpriv = "setpriv", reuid = "--reuid=65534", regid = "--regid=65534",
                groups = "--clear-groups", ownstate = dir + "/.state";
    // Only root can switch accounts; for other users the run goes on as an ordinary one with the
    // shared state directory.
    asother = asother && geteuid() == 0;
    pid_t pid = fork();
    if (pid == 0) {
        // Setup failures in the child end with 127, the shell's code for a command that could not
        // be run, and finishpixomat reports it as the status.
        if (chdir(dir.c_str()) != 0) _exit(127);
        std::freopen(outpath.c_str(), "wb", stdout);
        std::freopen(errpath.c_str(), "wb", stderr);
        if (asother) {
            // mkdir fails on a leftover .state, which is why runpixomatasother deletes the folder
            // after each run.
            if (mkdir(ownstate.c_str(), 0700) != 0 || chown(ownstate.c_str(), 65534, 65534) != 0)
                _exit(127);
            setenv("XDG_STATE_HOME", ownstate.c_str(), 1);
        } else {
            // The final 0 leaves a value the test has already set in place.
            setenv("XDG_STATE_HOME", statehome.c_str(), 0);
        }
        // The variable is removed when there is no script, since startheadless sets it in the test
        // process and the child would inherit it.
        if (scriptpath)
            setenv("PIXOMAT_SCRIPT", scriptpath, 1);
        else
            unsetenv("PIXOMAT_SCRIPT");
        std::vector<char *> argv;
        // Each prefix comes before the command it runs: setpriv with its options, then the helper
        // with its output path, then the editor with its arguments. The pointers refer to strings
        // made before the fork, which live until execvp.
        if (asother)
            for (std::string *a : {&setpriv, &reuid, &regid, &groups})
                argv.push_back(const_cast<char *>(a->c_str()));
        if (measure) {
            argv.push_back(const_cast<char *>(helper.c_str()));
            argv.push_back(const_cast<char *>(peakpath.c_str()));
        }
        argv.push_back(const_cast<char *>(binary.c_str()));
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // _exit skips static destructors; a normal exit here would delete the state directory that
        // the parent still uses.
        _exit(127);
    }
    return pid;
}
}  // namespace

pid_t startpixomat(const std::string &dir, const std::vector<std::string> &args,
                   const char *scriptpath, bool measure) {
    return startin(dir, args, scriptpath, measure, false);
}

runresult runpixomatasother(const std::string &dir, const std::vector<std::string> &args,
                            const std::string &script) {
    std::string scriptpath = dir + "/script.txt";
    std::ofstream(scriptpath, std::ios::binary) << script;
    // The account owns dir for the run (its pictures and output are written there); what the
    // test made in it stays root's.
    const bool root = geteuid() == 0;
    if (root && chown(dir.c_str(), 65534, 65534) != 0) return {};
    // finishpixomat returns only after the child has ended, so dir changes back to root when
    // nothing runs in it as the other account.
    runresult r = finishpixomat(startin(dir, args, scriptpath.c_str(), false, true), dir);
    // finishpixomat never yields -1 itself, so this value marks a failed change of owner.
    if (root && chown(dir.c_str(), 0, 0) != 0) r.status = -1;
    std::filesystem::remove_all(dir + "/.state");
    return r;
}

runresult finishpixomat(pid_t pid, const std::string &dir, bool measure) {
    std::string outpath = dir + "/.stdout", errpath = dir + "/.stderr", peakpath = dir + "/.peak";
    runresult r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.signalled = WIFSIGNALED(status);
    // Death by a signal is reported as the shell does it: signal 11 gives 139. The signalled field
    // tells that apart from a plain exit with 139.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(outpath);
    r.err = slurp(errpath);
    std::remove(outpath.c_str());
    std::remove(errpath.c_str());
    if (measure) {
        // An absent peak file reads as an empty string, which atol turns into 0.
        r.maxrsskb = std::atol(slurp(peakpath).c_str());
        std::remove(peakpath.c_str());
    }
    return r;
}

runresult runpixomatwith(const std::string &dir, const std::vector<std::string> &args,
                         const char *scriptpath, bool measure) {
    return finishpixomat(startpixomat(dir, args, scriptpath, measure), dir, measure);
}

std::vector<uint8_t> readbytes(const std::string &path) {
    std::string s = slurp(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

void writebytes(const std::string &path, const std::vector<uint8_t> &data) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(data.data()),
               static_cast<std::streamsize>(data.size()));
}

bool fileexists(const std::string &path) {
    // Symbolic links are followed, so a dangling link counts as missing.
    return fs::exists(path);
}

picture screenpicture() {
    picture p;
    p.width = SCREEN_WIDTH;
    p.height = SCREEN_HEIGHT;
    // The pixels are copied, so later drawing does not change the returned picture.
    p.pixels.assign(&screenbuf[0][0], &screenbuf[0][0] + SCREEN_WIDTH * SCREEN_HEIGHT);
    return p;
}

bool showstext(const picture &p, const std::string &text, int colour) {
    // Tries every position where the whole text fits. The match is exact both ways: set font bits
    // must have the colour and clear bits must not, though the background may be any other colour.
    // Empty text matches at once in a picture at least 8 rows high.
    const int width = 8 * static_cast<int>(text.size());
    for (int top = 0; top + 8 <= p.height; ++top)
        for (int left = 0; left + width <= p.width; ++left) {
            bool all = true;
            for (int i = 0; all && i < width * 8; ++i) {
                // For a text of two characters width is 16, so i = 25 gives x = 9, y = 1: row 1 of
                // the second character, tested with bit 0x40.
                int x = i % width, y = i / width;
                bool ink = font8x8[static_cast<unsigned char>(text[x / 8])][y] & (0x80 >> (x % 8));
                all = (p.at(left + x, top + y) == colour) == ink;
            }
            if (all) return true;
        }
    return false;
}

picture readpicture(const std::string &path) {
    std::vector<uint8_t> data = readbytes(path);
    pngimage image;
    std::string reason;
    // A missing or undecodable file gives an empty picture rather than a test failure, so callers
    // must check for it.
    if (!decodepng(data.data(), data.size(), PNG_AS_STORED, image, reason)) return picture{};
    return picture{image.width, image.height, std::move(image.pixels)};
}

void writepicture(const std::string &path, const picture &p) {
    // Palette entry 255 marks differences.
    uint32_t colours[256] = {};
    std::copy(std::begin(egapalette), std::end(egapalette), colours);
    colours[255] = 0xFF00FF;
    std::vector<uint8_t> png;
    std::string reason;
    if (encodeindexedpng(p.width, p.height, p.pixels.data(), static_cast<size_t>(p.width), colours,
                         256, 8, {}, png, reason))
        writebytes(path, png);
}

void startheadless() {
    // Static, so the script file outlives this call for as long as the environment variable names
    // it, and repeated calls reuse the directory.
    static tempdir dir;
    static std::string script = dir.file("empty.txt");
    std::ofstream(script) << "";
    // Set before initgraph, so the variable is in place when the registered host starts.
    setenv("PIXOMAT_SCRIPT", script.c_str(), 1);
    registerhost(&scripthost);
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, "");
    graphresult();
    mousereset();
}

void stopheadless() {
    closegraph();
}

std::string describedir(const std::string &dir) {
    // Builds a text snapshot that can be compared before and after a run. Subdirectories get one
    // line and are not entered.
    std::vector<std::string> lines;
    for (const auto &e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        struct stat st {};
        // lstat describes a link itself, so dangling and looping links are listed too. An entry
        // that has vanished since the listing is skipped.
        if (lstat(e.path().c_str(), &st) != 0) continue;
        char mode[8];
        // The mask keeps the setuid, setgid and sticky bits along with the permissions; four octal
        // digits and the terminator fit in the buffer.
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        std::string line = name + " " + mode + " ";
        if (S_ISLNK(st.st_mode)) {
            line += "link -> " + fs::read_symlink(e.path()).string();
        } else if (S_ISREG(st.st_mode)) {
            std::vector<uint8_t> data = readbytes(e.path().string());
            uint32_t sum = 2166136261u;  // FNV-1a
            // The multiplication wraps modulo 2^32, as the hash expects. The sum exposes changed
            // content even when the size is the same.
            for (uint8_t b : data) sum = (sum ^ b) * 16777619u;
            line += "file " + std::to_string(data.size()) + " bytes, sum " + std::to_string(sum);
        } else {
            line += S_ISDIR(st.st_mode)    ? "directory"
                    : S_ISFIFO(st.st_mode) ? "fifo"
                    : S_ISSOCK(st.st_mode) ? "socket"
                                           : "device";
        }
        lines.push_back(line);
    }
    // Directory iteration has no defined order, so without sorting two equal directories could
    // give different texts.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string &l : lines) out += l + "\n";
    return out;
}

iconpicture makeicon(int w, int h, const std::function<int(int, int)> &colour,
                     const std::vector<uint8_t> &tail) {
    iconpicture icon;
    icon.width = w;
    icon.height = h;
    // Pixels go in row by row, so (x, y) lands at y * w + x: with w = 32, (1, 2) is at 65.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) icon.pixels.push_back(static_cast<uint8_t>(colour(x, y)));
    icon.tail = tail;
    return icon;
}

void writenetpbm(const std::string &path, int w, int h, const std::function<int(int, int)> &colour,
                 const std::function<bool(int, int)> &clear) {
    // An empty clear function selects P6 with three bytes per pixel; otherwise P7 adds an alpha
    // byte, 0 where clear returns true. For 4 by 2 this string is "4 2" in P6, while in P7 the
    // HEIGHT keyword goes between the numbers on a new line.
    const std::string size = std::to_string(w) + (clear ? "\nHEIGHT " : " ") + std::to_string(h);
    std::string data =
        clear ? "P7\nWIDTH " + size + "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
              : "P6\n" + size + "\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int c = colour(x, y);
            data += static_cast<char>(egared(c));
            data += static_cast<char>(egagreen(c));
            data += static_cast<char>(egablue(c));
            if (clear) data += static_cast<char>(clear(x, y) ? 0 : 255);
        }
    std::ofstream(path, std::ios::binary) << data;
}

void makesocket(const std::string &path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path has to fit in sun_path with its terminator, so tests need short directory names.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0) << path;
    // The socket's directory entry stays after the descriptor is closed, and that entry is what
    // the tests need.
    close(fd);
}

void makering(const std::string &dir, const std::string &name, int count) {
    // With count 3 the links run 0 to 1, 1 to 2 and 2 back to 0. Targets are bare names, so they
    // resolve inside dir.
    for (int i = 0; i < count; ++i)
        symlink((name + std::to_string((i + 1) % count)).c_str(),
                (dir + "/" + name + std::to_string(i)).c_str());
}

std::vector<oddfile> oddfiles() {
    // The texts come from the C library of the running system, so they match what a program there
    // gets for the same errors.
    const std::string LOOP = std::strerror(ELOOP), NOT_REGULAR = "Not a regular file";
    // The makers capture this helper by value because they are called after oddfiles has returned.
    auto at = [](const std::string &d, const std::string &n) { return d + "/" + n; };
    return {
        {"a FIFO",
         [at](const std::string &d, const std::string &n) { mkfifo(at(d, n).c_str(), 0644); },
         NOT_REGULAR},
        {"a socket", [at](const std::string &d, const std::string &n) { makesocket(at(d, n)); },
         NOT_REGULAR},
        {"a link to a FIFO",
         [at](const std::string &d, const std::string &n) {
             mkfifo(at(d, "P.FIFO").c_str(), 0644);
             symlink("P.FIFO", at(d, n).c_str());
         },
         NOT_REGULAR},
        {"a character device",
         [at](const std::string &d, const std::string &n) {
             // Creating a device node needs privilege; this is the one entry whose flag is true.
             mknod(at(d, n).c_str(), S_IFCHR | 0666, makedev(1, 3));
         },
         NOT_REGULAR, true},
        {"a directory",
         [at](const std::string &d, const std::string &n) { mkdir(at(d, n).c_str(), 0755); },
         std::strerror(EISDIR)},
        {"a link to itself",
         [at](const std::string &d, const std::string &n) { symlink(n.c_str(), at(d, n).c_str()); },
         LOOP},
        {"two links to each other",
         [at](const std::string &d, const std::string &n) {
             symlink("U.LNK", at(d, n).c_str());
             symlink(n.c_str(), at(d, "U.LNK").c_str());
         },
         LOOP},
        {"a link into a ring of 46 links",
         [at](const std::string &d, const std::string &n) {
             // R45 leads back to R0, so the lookup never reaches a file. The name under test stays
             // outside the ring.
             makering(d, "R", 46);
             symlink("R0", at(d, n).c_str());
         },
         LOOP},
        // One more link than the system follows in one lookup: the name itself and C1 .. C40.
        {"a chain of 41 links to a file",
         [at](const std::string &d, const std::string &n) {
             symlink("C1", at(d, n).c_str());
             // C1 points to C2 and so on, until C40 points to F.ICO. Opening C1 directly would
             // follow 40 links and succeed; starting from the name adds the one too many.
             for (int i = 1; i <= 40; ++i)
                 symlink((i < 40 ? std::string("C") + std::to_string(i + 1) : std::string("F.ICO"))
                             .c_str(),
                         at(d, std::string("C") + std::to_string(i)).c_str());
             writebytes(at(d, "F.ICO"), {7, 0, 0, 0});
         },
         LOOP},
        {"a dangling link into a missing directory",
         [at](const std::string &d, const std::string &n) {
             // The directory is missing as well, so creating a file through the link fails too; a
             // link that lacked only its final target would let a write create it.
             symlink(("nodir/" + n).c_str(), at(d, n).c_str());
         },
         std::strerror(ENOENT), false, "No such folder"},
    };
}

int compareshot(const std::string &failuredir, const std::string &shot, const picture &actual,
                const picture &expected, const picture &mask) {
    int differing = 0;
    picture diff = expected;
    if (actual.width != expected.width || actual.height != expected.height) {
        // One more than a pixel comparison could ever count, and nonzero even for an empty
        // expected picture: 640 by 350 gives 224001.
        differing = static_cast<int>(expected.pixels.size()) + 1;
        std::fill(diff.pixels.begin(), diff.pixels.end(), 255);
    } else {
        for (size_t i = 0; i < expected.pixels.size(); ++i) {
            // Only pixels with a nonzero mask value count. An empty mask, which is also what
            // readpicture returns on failure, compares them all; any other must be as large as
            // expected.
            bool fixed = mask.pixels.empty() || mask.pixels[i];
            if (fixed && actual.pixels[i] != expected.pixels[i]) {
                ++differing;
                // diff starts as a copy of expected, so the saved picture shows the expected image
                // with the differing pixels in the marker colour.
                diff.pixels[i] = 255;
            }
        }
    }
    if (differing) {
        std::filesystem::create_directories(failuredir);
        if (!actual.pixels.empty()) writepicture(failuredir + "/" + shot, actual);
        writepicture(failuredir + "/diff-" + shot, diff);
    }
    return differing;
}

::testing::AssertionResult noticeshows(const picture &p, const std::string &text) {
    // A picture from a failed read is empty, and stops here before any pixel is looked up.
    if (p.width != 640) return ::testing::AssertionFailure() << "no shot";
    for (int y = 136; y < 144; ++y)
        for (int x = 448; x < 640; ++x) {
            // The field is 192 pixels wide, or 24 characters. Cells past the end of the text must
            // be blank, so leftovers of a longer notice fail; characters beyond the 24th are not
            // compared. For example, x = 457 is character 1, bit 0x40.
            size_t i = static_cast<size_t>(x - 448) / 8;
            bool ink = i < text.size() && (font8x8[static_cast<unsigned char>(text[i])][y - 136] &
                                           (0x80 >> ((x - 448) % 8)));
            if (p.at(x, y) != (ink ? 12 : 0))
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << int(p.at(x, y)) << " where \""
                       << text << "\" is shown";
        }
    return ::testing::AssertionSuccess();
}
