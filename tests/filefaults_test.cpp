// Faults around the icon file, injected under the real binary: a full disk (a small tmpfs), a
// file-size limit, a directory or an icon that may not be written, names that lead to a link
// loop, a dangling link, a FIFO, a socket, a device or a directory, and kill -9 at random
// moments during saves. Permission faults are run as an unprivileged user: as nobody when the
// tests run as root, who is not stopped by permission bits. The icon lives in a directory of its
// own, icons/, whose whole description (types, modes, links, contents) must not change when a
// save fails.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <thread>

#include "platform/graphics.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<uint8_t>;

constexpr int W = 192, H = 174;
constexpr size_t ICON_LENGTH = 16710;

// A 192 x 174 icon whose every byte after the header is fill (a valid icon of any colours).
bytes filledicon(uint8_t fill) {
    bytes f(ICON_LENGTH, fill);
    f[0] = W - 1, f[1] = 0, f[2] = H - 1, f[3] = 0;
    f[ICON_LENGTH - 2] = f[ICON_LENGTH - 1] = 0;
    return f;
}

// The account that permission faults run under.
struct account {
    uid_t uid;
    gid_t gid;
    bool other;  // not the account the tests run as
};

account unprivileged() {
    if (geteuid() != 0) return {getuid(), getgid(), false};
    const passwd *p = getpwnam("nobody");
    return {p ? p->pw_uid : 65534, p ? p->pw_gid : 65534, true};
}

// The editor binary, copied where another account can run it when one is used: the build tree
// may lie under a directory that only its owner can enter.
std::string binaryfor(const account &a) {
    if (!a.other) return pixomatbinary();
    static tempdir shared;
    static std::string copy = shared.file("pixomat");
    if (!fs::exists(copy)) {
        chmod(shared.path.c_str(), 0755);
        fs::copy_file(pixomatbinary(), copy);
        chmod(copy.c_str(), 0755);
    }
    return copy;
}

struct runoptions {
    bool unprivileged = false;
    rlim_t filesize = RLIM_INFINITY;
    std::vector<std::string> wrapper;  // a program that runs the editor, such as strace
    std::string script = "script.txt";
    int timeoutms = 20000;
};

// Starts the editor in dir with the script dir/script.txt (or options.script, as it stands),
// standard output and error going to dir/.stdout and dir/.stderr.
pid_t startpixomat(const std::string &dir, const std::vector<std::string> &args,
                   const runoptions &o) {
    account a = unprivileged();
    std::string binary = binaryfor(o.unprivileged ? a : account{getuid(), getgid(), false});
    std::vector<std::string> argv = o.wrapper;
    argv.push_back(binary);
    argv.insert(argv.end(), args.begin(), args.end());
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (!std::freopen(".stdout", "wb", stdout) || !std::freopen(".stderr", "wb", stderr))
            _exit(126);
        setenv("PIXOMAT_SCRIPT", o.script.c_str(), 1);
        if (!o.wrapper.empty()) {
            // The leak checker of a sanitized build cannot run under a tracer.
            const char *asan = std::getenv("ASAN_OPTIONS");
            setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
        }
        rlimit r{o.filesize, o.filesize};
        if (o.filesize != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(126);
        if (o.unprivileged && a.other &&
            (setgroups(0, nullptr) != 0 || setresgid(a.gid, a.gid, a.gid) != 0 ||
             setresuid(a.uid, a.uid, a.uid) != 0))
            _exit(126);
        std::vector<char *> v;
        for (std::string &s : argv) v.push_back(s.data());
        v.push_back(nullptr);
        execvp(v[0], v.data());
        _exit(127);
    }
    return pid;
}

// Waits for the editor, killing it once the time is up (a run that hangs shows as status 137).
runresult finishpixomat(pid_t pid, const std::string &dir, int timeoutms) {
    int status = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutms);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    runresult r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    bytes err = readbytes(dir + "/.stderr");
    r.err.assign(err.begin(), err.end());
    bytes out = readbytes(dir + "/.stdout");
    r.out.assign(out.begin(), out.end());
    unlink((dir + "/.stdout").c_str());
    unlink((dir + "/.stderr").c_str());
    return r;
}

runresult run(const std::string &dir, const std::vector<std::string> &args,
              const std::string &script, const runoptions &o = {}) {
    std::ofstream(dir + "/" + o.script, std::ios::binary) << script;
    return finishpixomat(startpixomat(dir, args, o), dir, o.timeoutms);
}

// A test directory with icons/ in it, both owned by the unprivileged account when it runs the
// editor.
struct workplace {
    tempdir dir;
    std::string icons = dir.file("icons");
    bool handover;
    explicit workplace(bool unprivileged = false) : handover(unprivileged) {
        mkdir(icons.c_str(), 0755);
        chmod(dir.path.c_str(), 0755);
        giveaway(dir.path);
        giveaway(icons);
    }
    std::string icon(const std::string &name) const { return icons + "/" + name; }
    // Hands the file to the account that runs the editor.
    void giveaway(const std::string &path) const {
        account a = handover ? unprivileged() : account{geteuid(), getegid(), false};
        if (a.other) lchown(path.c_str(), a.uid, a.gid);
    }
    void write(const std::string &name, const bytes &content, mode_t mode = 0644) const {
        writebytes(icon(name), content);
        chmod(icon(name).c_str(), mode);
        giveaway(icon(name));
    }
};

// The notice strip under the size labels shows exactly this text in light red.
::testing::AssertionResult noticeshows(const picture &p, const std::string &text) {
    if (p.width != 640) return ::testing::AssertionFailure() << "no shot";
    for (int y = 136; y < 144; ++y)
        for (int x = 448; x < 640; ++x) {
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

const std::string LOOP = std::strerror(ELOOP), NOT_REGULAR = "Not a regular file",
                  NO_FILE = std::strerror(ENOENT), DENIED = std::strerror(EACCES);

// ---- failed saves ----

const char SAVE_SCRIPT[] =
    "key alt+c\nkey alt+s\nshot told.png\nkey enter\nshot after.png\nkey alt+x\n";

// After a save that failed: the editor went on and ended normally, said what failed and why
// on standard error and on the screen, showed the notice, and left icons/ exactly as it was.
void expectrefusedsave(const workplace &w, const runresult &r, const std::string &before,
                       const std::string &reason) {
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string said = "Unable to save icons/T.ICO: " + reason;
    EXPECT_EQ(r.err, said + "\n");
    // Its first line in the box, which wraps at a blank within 66 characters.
    const std::string first = said.size() <= 66 ? said : said.substr(0, said.rfind(' ', 66));
    EXPECT_TRUE(showstext(readpicture(w.dir.file("told.png")), first)) << first;
    EXPECT_TRUE(noticeshows(readpicture(w.dir.file("after.png")), "Save failed"));
    EXPECT_EQ(describedir(w.icons), before);
}

// Gives this process mounts of its own: as root a mount namespace, else one inside a user
// namespace where the account keeps its own ids.
bool privatemounts() {
    if (unshare(CLONE_NEWNS) == 0) return true;
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << uid << " " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << gid << " " << gid << " 1";
    return true;
}

// Mounts a tmpfs of two free pages on icons/, in a mount namespace of this process alone, with
// old as icons/T.ICO on it. False when the process may not do so.
bool fulldisk(const workplace &w, const bytes &old, std::string &why) {
    if (!privatemounts() || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", w.icons.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
        why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        return false;
    }
    w.write("T.ICO", old);
    // Fill the disk, then free two pages: a new icon needs five.
    std::string filler = w.icon("filler");
    int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0644);
    bytes page(4096, 0xEE);
    while (::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size())) {
    }
    off_t size = lseek(fd, 0, SEEK_END);
    close(fd);
    truncate(filler.c_str(), size - 8192 - size % 4096);
    return true;
}

TEST(savefaults, resourceAndPermissionFaultsKeepTheOldIconAndSaySo) {
    bytes old = filledicon(0x5A);
    const struct {
        const char *what;
        bool unprivileged;
        std::function<bool(const workplace &, std::string &)> make;  // false: skip, with why
        std::string reason;
        rlim_t filesize = RLIM_INFINITY;
    } cases[] = {
        {"the disk is full", false,
         [&](const workplace &w, std::string &why) { return fulldisk(w, old, why); },
         std::strerror(ENOSPC)},
        // Above the size of the shot, below that of the icon.
        {"a file-size limit", false,
         [&](const workplace &w, std::string &) { return w.write("T.ICO", old), true; },
         std::strerror(EFBIG), 12000},
        {"a directory that may not be written", true,
         [&](const workplace &w, std::string &) {
             w.write("T.ICO", old);
             return chmod(w.icons.c_str(), 0555) == 0;
         },
         DENIED},
        {"a read-only icon", true,
         [&](const workplace &w, std::string &) { return w.write("T.ICO", old, 0444), true; },
         DENIED},
        {"an icon of another owner, writable by all", true,
         [&](const workplace &w, std::string &why) {
             why = "needs root to give the icon to another account";
             if (!unprivileged().other) return false;
             writebytes(w.icon("T.ICO"), old);
             return chmod(w.icon("T.ICO").c_str(), 0666) == 0;
         },
         "Cannot keep its owner and group: " + std::string(std::strerror(EPERM))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case in a process of its own: the tmpfs lives in that process's mount namespace.
        std::fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            int code = [&] {
                workplace w(c.unprivileged);
                std::string why;
                bool made = c.make(w, why);
                if (made) {
                    std::string before = describedir(w.icons);
                    runoptions o;
                    o.unprivileged = c.unprivileged;
                    o.filesize = c.filesize;
                    runresult r = run(w.dir.path, {"icons/T.ICO"}, SAVE_SCRIPT, o);
                    expectrefusedsave(w, r, before, c.reason);
                    EXPECT_EQ(readbytes(w.icon("T.ICO")), old);
                } else {
                    std::printf("%s: skipped, %s\n", c.what, why.c_str());
                }
                chmod(w.icons.c_str(), 0755);
                umount2(w.icons.c_str(), MNT_DETACH);
                return !made ? 77 : ::testing::Test::HasFailure() ? 1 : 0;
            }();
            std::fflush(stdout);
            _exit(code);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 77))
            << "the case failed";
    }
}

TEST(savefaults, namesThatLeadToNoRegularFileAreRefused) {
    for (const oddfile &o : oddfiles()) {
        if (o.needsroot && geteuid() != 0) continue;
        SCOPED_TRACE(o.what);
        workplace w;
        o.make(w.icons, "T.ICO");
        std::string before = describedir(w.icons);
        runresult r = run(w.dir.path, {"icons/T.ICO", "192", "174"}, SAVE_SCRIPT);
        expectrefusedsave(w, r, before, o.whysave());
    }
}

// ---- loads ----

TEST(loadfaults, startupGivesTheReasonOnStandardErrorAndNeverWaits) {
    const std::string SYNTAX =
        "Syntax:  PIXOMAT <existing icon file>\n"
        "     or  PIXOMAT <new icon file> <width> <height>\n";
    std::vector<oddfile> cases = oddfiles();
    cases.push_back({"a missing file", [](const std::string &, const std::string &) {}, NO_FILE});
    cases.push_back({"a dangling link",
                     [](const std::string &d, const std::string &n) {
                         symlink("NONE.ICO", (d + "/" + n).c_str());
                     },
                     NO_FILE});
    cases.push_back({"an icon that may not be read",
                     [](const std::string &d, const std::string &n) {
                         writebytes(d + "/" + n, filledicon(0));
                         chmod((d + "/" + n).c_str(), 0200);
                     },
                     DENIED});
    for (const oddfile &o : cases) {
        if (o.needsroot && geteuid() != 0) continue;
        SCOPED_TRACE(o.what);
        workplace w(true);
        o.make(w.icons, "T.ICO");
        runoptions opts;
        opts.unprivileged = true;
        runresult r = run(w.dir.path, {"icons/T.ICO"}, "key alt+x\n", opts);
        EXPECT_EQ(r.status, 1);
        size_t nl = r.out.find('\n');
        EXPECT_EQ(r.out.substr(nl == std::string::npos ? 0 : nl + 1),
                  "Unable to open icon file icons/T.ICO.\n" + SYNTAX);
        EXPECT_EQ(r.err, "Unable to open icon file icons/T.ICO. " + o.reason + "\n");
    }
}

TEST(loadfaults, reloadOfWhatIsNoRegularFileFailsWithoutWaiting) {
    for (const oddfile &o : oddfiles()) {
        if (o.needsroot && geteuid() != 0) continue;
        SCOPED_TRACE(o.what);
        workplace w;
        o.make(w.icons, "T.ICO");
        std::string before = describedir(w.icons);
        runresult r = run(w.dir.path, {"icons/T.ICO", "8", "8"},
                          "key alt+l\nshot told.png\nkey enter\nshot after.png\nkey alt+x\n");
        EXPECT_EQ(r.status, 0);
        const std::string said = "Unable to load icons/T.ICO: " + o.reason;
        EXPECT_EQ(r.err, said + "\n");
        EXPECT_TRUE(showstext(readpicture(w.dir.file("told.png")), said));
        EXPECT_TRUE(noticeshows(readpicture(w.dir.file("after.png")), "Load failed"));
        EXPECT_EQ(describedir(w.icons), before);
    }
}

TEST(loadfaults, eventScriptThatIsNoRegularFileFailsTheStartWithoutWaiting) {
    for (const oddfile &o : oddfiles()) {
        if (o.reason != NOT_REGULAR && o.reason != std::strerror(EISDIR)) continue;
        if (o.needsroot && geteuid() != 0) continue;
        SCOPED_TRACE(o.what);
        workplace w;
        o.make(w.icons, "T.ICO");
        runoptions opts;
        opts.script = "icons/T.ICO";
        runresult r = finishpixomat(startpixomat(w.dir.path, {"A.ICO", "8", "8"}, opts), w.dir.path,
                                    opts.timeoutms);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("Graphics error: cannot read event script icons/T.ICO: " + o.reason),
                  std::string::npos)
            << r.out;
    }
}

// ---- signals, durability ----

TEST(savefaults, fileSizeLimitFailsTheWriteNeverTheRun) {
    const struct {
        const char *what;
        rlim_t limit;
        std::string script, err;
        bool cut;  // the banner is cut at the limit
    } cases[] = {
        {"the banner is past the limit", 16, "key alt+x\n", "", true},
        {"a shot is past the limit", 2000, "shot s.png\nkey alt+x\n",
         "event script line 1: cannot write s.png: " + std::string(std::strerror(EFBIG)) + "\n",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        workplace w;
        runoptions o;
        o.filesize = c.limit;
        runresult r = run(w.dir.path, {"icons/T.ICO", "8", "8"}, c.script, o);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("Pixomat 1.10", 0), 0u) << r.out;
        if (c.cut) {
            EXPECT_EQ(r.out.size(), c.limit) << r.out;
        } else {
            EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "the whole banner: " << r.out;
        }
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(describedir(w.dir.path).find(".pixomat-"), std::string::npos)
            << describedir(w.dir.path);
        EXPECT_FALSE(fileexists(w.dir.file("s.png")));
    }
}

TEST(savefaults, saveFlushesTheDirectoryAfterTheRename) {
    if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is needed, and the right to trace";
    workplace w;
    runoptions o;
    o.wrapper = {"strace",
                 "-f",
                 "-qq",
                 "-o",
                 w.dir.file("trace"),
                 "-e",
                 "trace=openat,fsync,rename,renameat,renameat2"};
    runresult r = run(w.dir.path, {"icons/T.ICO", "8", "8"}, "key alt+s\nkey alt+x\n", o);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(fileexists(w.icon("T.ICO")));
    // After the rename that puts the icon in place, the directory is opened and flushed.
    std::ifstream trace(w.dir.file("trace"));
    bool renamed = false;
    std::string dirfd, line;
    bool synced = false;
    std::smatch m;
    while (std::getline(trace, line)) {
        if (std::regex_search(line,
                              std::regex(R"(rename.*icons/\.pixomat-\w{6}".*icons/T\.ICO".* = 0)")))
            renamed = true;
        else if (renamed &&
                 std::regex_search(line, m,
                                   std::regex(R"(openat\(.*"icons/".*O_DIRECTORY.* = (\d+))")))
            dirfd = m[1];
        else if (!dirfd.empty() &&
                 std::regex_search(line, std::regex("fsync\\(" + dirfd + "\\)\\s+= 0")))
            synced = true;
    }
    EXPECT_TRUE(renamed);
    EXPECT_TRUE(synced) << "no fsync of the directory after the rename";
}

// Starts the editor on icons/T.ICO with a script of saves that alternate between a white icon
// (a flood of the black one) and a black one (a clear), and kills it at random moments.
TEST(savefaults, killDuringSavesLeavesTheOldIconOrTheNewOneWhole) {
    workplace w;
    bytes black = filledicon(0), white = filledicon(0xFF);
    w.write("T.ICO", white);
    std::string script = "key alt+m\nkey alt+m\nkey alt+m\nkey alt+m\nkey alt+m\nkey alt+m\n";
    for (int i = 0; i < 6; ++i) script += "key alt+c\nkey alt+s\nkey space\nkey alt+s\n";
    script += "key alt+x\n";
    std::ofstream(w.dir.file("script.txt")) << script;

    // The quickest of three runs without a kill gives the time a run takes; the kills come
    // before it is over.
    double runms = 1e9;
    for (int i = 0; i < 3; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        runresult whole =
            finishpixomat(startpixomat(w.dir.path, {"icons/T.ICO"}, {}), w.dir.path, 20000);
        runms = std::min(
            runms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                       .count());
        ASSERT_EQ(whole.status, 0) << whole.err;
        ASSERT_EQ(readbytes(w.icon("T.ICO")), white);
    }

    // Runs are killed at random moments until enough kills came before the end of their run and
    // enough of those landed inside a save (a temporary file left beside the icon), however long
    // that takes on a loaded machine, within a time limit. A run that ended before its kill
    // shortens the range the moments are drawn from. PIXOMAT_KILL_TRIALS asks for more kills.
    const char *asked = std::getenv("PIXOMAT_KILL_TRIALS");
    const int KILLS = asked ? std::atoi(asked) : 200, INSIDESAVES = KILLS / 5;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    auto temporaries = [&w] {
        int n = 0;
        for (const auto &e : fs::directory_iterator(w.icons)) n += e.path().filename() != "T.ICO";
        return n;
    };
    std::mt19937 random(20261222);
    double range = 0.9 * runms;
    int trials = 0, killed = 0, insidesave = 0, blacks = 0;
    while ((killed < KILLS || insidesave < INSIDESAVES) &&
           std::chrono::steady_clock::now() < limit) {
        int before = temporaries();
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid = startpixomat(w.dir.path, {"icons/T.ICO"}, {});
        std::this_thread::sleep_for(std::chrono::microseconds(
            static_cast<long>(std::uniform_real_distribution<double>(0, range)(random) * 1000)));
        kill(pid, SIGKILL);
        bool waskilled = finishpixomat(pid, w.dir.path, 20000).status == 128 + SIGKILL;
        if (!waskilled)
            range = std::min(range, 0.9 * std::chrono::duration<double, std::milli>(
                                              std::chrono::steady_clock::now() - t0)
                                              .count());
        killed += waskilled;
        insidesave += temporaries() > before;
        bytes now = readbytes(w.icon("T.ICO"));
        ASSERT_TRUE(now == white || now == black)
            << "trial " << trials << ": a torn icon of " << now.size() << " bytes";
        blacks += now == black;
        ++trials;
    }
    std::printf(
        "%d trials, %d killed before their end, %d of them inside a save (a temporary file "
        "left), %d left a black icon (a run takes %.0f ms)\n",
        trials, killed, insidesave, blacks, runms);
    EXPECT_GE(killed, KILLS) << "too few runs were killed before they ended, in the time limit";
    EXPECT_GE(insidesave, INSIDESAVES) << "too few kills landed inside a save, in the time limit";

    // The next save removes what the killed saves left, once it is a minute old.
    timespec old[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
    for (const auto &e : fs::directory_iterator(w.icons))
        if (e.path().filename() != "T.ICO") utimensat(AT_FDCWD, e.path().c_str(), old, 0);
    runresult last = run(w.dir.path, {"icons/T.ICO"}, "key alt+c\nkey alt+s\nkey alt+x\n");
    ASSERT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(describedir(w.icons).find(".pixomat-"), std::string::npos) << describedir(w.icons);
    EXPECT_EQ(readbytes(w.icon("T.ICO")), black);
}

// A save writes a new file under the icon's name: other names of the old file (hard links) keep
// the old contents, and standard error says so.
TEST(filefaults, aSaveSplitsHardLinksAndSaysSo) {
    const bytes white = filledicon(0xFF), black = filledicon(0x00);
    const struct {
        int others;
        const char *said;  // on standard error; null: nothing
    } cases[] = {
        {0, nullptr},
        {1, "icons/T.ICO: the file had 1 other name (hard links), which keep the old contents\n"},
        {2, "icons/T.ICO: the file had 2 other names (hard links), which keep the old contents\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.others);
        workplace w;
        w.write("T.ICO", white);
        for (int i = 0; i < c.others; ++i)
            ASSERT_EQ(link(w.icon("T.ICO").c_str(), w.dir.file("L" + std::to_string(i)).c_str()),
                      0);
        runresult r = run(w.dir.path, {"icons/T.ICO"}, "key alt+c\nkey alt+s\nkey alt+x\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readbytes(w.icon("T.ICO")), black);
        for (int i = 0; i < c.others; ++i)
            EXPECT_EQ(readbytes(w.dir.file("L" + std::to_string(i))), white);
        EXPECT_EQ(r.err, c.said ? c.said : "");
    }
}

}  // namespace
