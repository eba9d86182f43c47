// The icon file against other programs and other editors, through the real binary under the
// event-script host: a file changed on disk while the editor has it open is never overwritten
// unasked and its version is kept as a recovery copy; a second editor on the same icon is told
// that it is open elsewhere and may open it read-only, anyway, or not at all; a lock whose
// holder is gone blocks nothing. The editor is stopped (SIGSTOP) while the test changes the file
// or runs the second editor, so nothing depends on timing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "image/iconfile.h"
#include "testutil.h"

namespace {

namespace fs = std::filesystem;

// The icon's folder, the user's state directory (XDG_STATE_HOME) every editor of the test
// shares, and a folder of its own for each further editor's output.
struct desk {
    tempdir dir, state, second;
    desk() { setenv("XDG_STATE_HOME", state.path.c_str(), 1); }
    ~desk() { unsetenv("XDG_STATE_HOME"); }
    // Copies of the icon, without the locks.
    std::vector<std::string> copies() const {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(state.file("pixomat"), ec))
            if (e.path().extension() == ".ICO") found.push_back(e.path());
        return found;
    }
    std::vector<std::string> locks() const {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(state.file("pixomat"), ec))
            if (e.path().extension() == ".lock") found.push_back(e.path());
        return found;
    }
};

std::vector<uint8_t> iconbytes(int w, int h, int x, int y) {
    return encodeicon(makeicon(w, h, [&](int px, int py) { return px == x && py == y ? 15 : 0; }));
}

// On an 8 x 8 icon, a click on the centre of cell (col, row).
std::string clickcell(int col, int row) {
    return "move " + std::to_string(static_cast<int>(47 + col * 43.5 + 21.75)) + " " +
           std::to_string(static_cast<int>(1 + row * 43.5 + 21.75)) + "\nclick left\n";
}

// Whether the shot shows one of the editor's questions: its title bar across the middle.
bool asks(const std::string &shot) {
    picture p = readpicture(shot);
    if (p.width != 640) {
        ADD_FAILURE() << shot << " missing";
        return false;
    }
    int n = 0;
    for (int y = 120; y <= 220; ++y)
        for (int x = 60; x <= 580; ++x) n += p.at(x, y) == 9;
    return n > 1500;
}

// An editor run in two halves: it runs the first part of its script, shows ready.png and is
// stopped there; resume lets it run the rest.
struct stoppededitor {
    std::string dir;
    pid_t pid;
    stoppededitor(const std::string &where, const std::vector<std::string> &args,
                  const std::string &first, const std::string &rest)
        : dir(where) {
        std::string waits;
        for (int i = 0; i < 8; ++i) waits += "wait 999999\n";
        std::ofstream(dir + "/script.txt") << first << "shot ready.png\n" << waits << rest;
        pid = startpixomat(dir, args, (dir + "/script.txt").c_str());
        for (int i = 0; i < 10000 && !fileexists(dir + "/ready.png"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kill(pid, SIGSTOP);
    }
    runresult resume() {
        kill(pid, SIGCONT);
        return finishpixomat(pid, dir);
    }
};

// What another program does to T.ICO while the editor, which read it, draws on it.
enum change { NOTHING, SAMEBYTES, OTHERBYTES, OTHERSAMETIME, REMOVED };

void changefile(const std::string &icon, change how, const std::vector<uint8_t> &other) {
    std::error_code ec;
    fs::file_time_type before = fs::last_write_time(icon, ec);
    switch (how) {
        case NOTHING:
            break;
        case SAMEBYTES: {
            // cp of the same icon, as a new file in its place.
            std::vector<uint8_t> same = readbytes(icon);
            writebytes(icon + ".new", same);
            fs::rename(icon + ".new", icon);
            break;
        }
        case OTHERBYTES:
            writebytes(icon + ".new", other);
            fs::rename(icon + ".new", icon);
            break;
        case OTHERSAMETIME:
            // Written in place, same size, and its time set back: only the bytes tell.
            writebytes(icon, other);
            fs::last_write_time(icon, before);
            break;
        case REMOVED:
            fs::remove(icon);
            break;
    }
}

// Alt+S (or save as onto the icon's own name) after another program changed the file: a change
// asks (Overwrite, Save as, Cancel) and keeps the other version as a copy whatever the answer;
// no change, the same bytes, and a file that has gone save at once as before.
TEST(diskcheck, aChangedFileIsKeptAndOverwrittenOnlyWhenAsked) {
    const std::vector<uint8_t> read = iconbytes(8, 8, 7, 7), other = iconbytes(8, 8, 6, 0);
    // What the editor saves: the file as read, and the cell it draws.
    iconpicture mine = makeicon(
        8, 8, [](int x, int y) { return (x == 7 && y == 7) || (x == 2 && y == 3) ? 15 : 0; });
    const std::vector<uint8_t> drawn = encodeicon(mine);
    const struct {
        const char *name;
        change how;
        std::string answer;  // empty: no question is expected
        bool overwritten;    // T.ICO ends as the editor's drawing, else as the other version
        const char *saveas;  // a file the drawing is saved to instead
        std::string save = "key alt+s\n";
    } cases[] = {
        {"unchanged", NOTHING, "", true, nullptr},
        {"the same bytes copied over", SAMEBYTES, "", true, nullptr},
        {"removed", REMOVED, "", true, nullptr},
        {"changed, Overwrite", OTHERBYTES, "key o\n", true, nullptr},
        {"changed, Cancel", OTHERBYTES, "key c\n", false, nullptr},
        {"changed, Esc", OTHERBYTES, "key esc\n", false, nullptr},
        {"changed in place at the same time, Overwrite", OTHERSAMETIME, "key o\n", true, nullptr},
        {"changed, Save as", OTHERBYTES,
         "key s\nkey backspace\nkey backspace\nkey backspace\nkey backspace\nkey backspace\n"
         "type U.ICO\nkey enter\n",
         false, "U.ICO"},
        // Ctrl+S, Enter on the name offered, Replace: then the question of the change.
        {"save as onto itself, changed, Overwrite", OTHERBYTES, "key o\n", true, nullptr,
         "key ctrl+s\nkey enter\nkey r\n"},
        {"save as onto itself, changed, Cancel", OTHERBYTES, "key c\nkey esc\n", false, nullptr,
         "key ctrl+s\nkey enter\nkey r\n"},
        {"save as onto itself, unchanged", NOTHING, "", true, nullptr,
         "key ctrl+s\nkey enter\nkey r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        desk d;
        writebytes(d.dir.file("T.ICO"), read);
        stoppededitor a(d.dir.path, {"T.ICO"}, clickcell(2, 3),
                        c.save + "shot asked.png\n" + c.answer + "key alt+x\n");
        changefile(d.dir.file("T.ICO"), c.how, other);
        runresult r = a.resume();
        ASSERT_EQ(r.status, 0) << r.err;
        bool changed = !c.answer.empty();
        EXPECT_EQ(asks(d.dir.file("asked.png")), changed);
        EXPECT_EQ(readbytes(d.dir.file("T.ICO")), c.overwritten ? drawn : other);
        if (c.saveas) {
            EXPECT_EQ(readbytes(d.dir.file(c.saveas)), drawn);
        }
        std::vector<std::string> copies = d.copies();
        ASSERT_EQ(copies.size(), changed ? 1u : 0u);
        if (changed) {
            EXPECT_EQ(readbytes(copies[0]), other);
            EXPECT_NE(r.err.find("T.ICO was changed by another program; its version is kept in " +
                                 copies[0]),
                      std::string::npos)
                << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
}

// Asked twice about the same version (Cancel, then Alt+S again), the editor keeps one copy.
TEST(diskcheck, theSameVersionIsKeptOnce) {
    desk d;
    writebytes(d.dir.file("T.ICO"), iconbytes(8, 8, 7, 7));
    stoppededitor a(d.dir.path, {"T.ICO"}, clickcell(2, 3),
                    "key alt+s\nkey c\nkey alt+s\nkey o\nkey alt+x\n");
    changefile(d.dir.file("T.ICO"), OTHERBYTES, iconbytes(8, 8, 6, 0));
    runresult r = a.resume();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(d.copies().size(), 1u);
}

// Alt+L of a changed file reloads it as ever, and the save after it asks nothing.
TEST(diskcheck, aReloadTakesTheChangedFile) {
    desk d;
    const std::vector<uint8_t> other = iconbytes(8, 8, 6, 0);
    writebytes(d.dir.file("T.ICO"), iconbytes(8, 8, 7, 7));
    stoppededitor a(d.dir.path, {"T.ICO"}, "",
                    "key alt+l\n" + clickcell(6, 0) + clickcell(6, 0) +
                        "key alt+s\nshot saved.png\nkey alt+x\n");
    changefile(d.dir.file("T.ICO"), OTHERBYTES, other);
    runresult r = a.resume();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(asks(d.dir.file("saved.png")));
    EXPECT_EQ(readbytes(d.dir.file("T.ICO")), other);
    EXPECT_EQ(d.copies().size(), 0u);
}

// A second editor on an icon the first has open is asked first. Read-only refuses Alt+S with a
// notice (and saves under another name); Open anyway saves, and then the first editor's Alt+S
// finds the file changed and keeps the second's version; Cancel ends the second editor.
TEST(lock, aSecondEditorIsAskedFirst) {
    const std::vector<uint8_t> read = iconbytes(8, 8, 7, 7);
    const struct {
        const char *name;
        std::string second;  // the second editor's script after its first shot
        bool secondsaved;    // T.ICO holds the second editor's drawing after it ends
        bool refused;        // its Alt+S was refused
    } cases[] = {
        {"Read-only", "key r\n" + clickcell(4, 4) + "key alt+s\nkey enter\nkey alt+x\n", false,
         true},
        {"Open anyway", "key o\n" + clickcell(4, 4) + "key alt+s\nkey alt+x\n", true, false},
        {"Cancel", "key c\n", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        desk d;
        writebytes(d.dir.file("T.ICO"), read);
        stoppededitor a(d.dir.path, {"T.ICO"}, clickcell(2, 3),
                        "key alt+s\nshot asked.png\nkey o\nkey alt+x\n");
        ASSERT_EQ(d.locks().size(), 1u);
        std::ofstream(d.second.file("script.txt")) << "shot open.png\n" << c.second;
        runresult b = finishpixomat(
            startpixomat(d.second.path, {d.dir.file("T.ICO")}, d.second.file("script.txt").c_str()),
            d.second.path);
        EXPECT_EQ(b.status, 0) << b.err;
        EXPECT_TRUE(asks(d.second.file("open.png")));
        std::vector<uint8_t> now = readbytes(d.dir.file("T.ICO"));
        EXPECT_EQ(now != read, c.secondsaved);
        EXPECT_EQ(b.err.find("is open read-only: not saved") != std::string::npos, c.refused)
            << b.err;
        runresult r = a.resume();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(asks(d.dir.file("asked.png")), c.secondsaved);
        std::vector<std::string> copies = d.copies();
        ASSERT_EQ(copies.size(), c.secondsaved ? 1u : 0u);
        if (c.secondsaved) {
            EXPECT_EQ(readbytes(copies[0]), now);
        }
        EXPECT_EQ(d.locks().size(), 0u) << "each editor gives its lock up";
    }
}

// An icon opened in the running editor (here a file dropped on it) meets the lock too: Cancel
// keeps the icon it had, with the reason told; Read-only opens it and refuses Alt+S.
TEST(lock, anOpenInTheEditorIsAskedAboutToo) {
    const std::vector<uint8_t> read = iconbytes(8, 8, 7, 7);
    const struct {
        const char *name;
        std::string answer;
        bool opened;  // T.ICO is on screen afterwards
    } cases[] = {
        {"Cancel", "key c\nshot told.png\nkey enter\n", false},
        {"Read-only", "key r\n" + clickcell(4, 4) + "key alt+s\nkey enter\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        desk d;
        writebytes(d.dir.file("T.ICO"), read);
        stoppededitor a(d.dir.path, {"T.ICO"}, "", "key alt+x\n");
        std::ofstream(d.second.file("script.txt"))
            << "drop " << d.dir.file("T.ICO") << "\nshot open.png\n"
            << c.answer << "shot after.png\nkey alt+x\n";
        runresult b = finishpixomat(
            startpixomat(d.second.path, {"U.ICO", "8", "8"}, d.second.file("script.txt").c_str()),
            d.second.path);
        EXPECT_EQ(b.status, 0) << b.err;
        EXPECT_TRUE(asks(d.second.file("open.png")));
        if (!c.opened) {
            EXPECT_TRUE(asks(d.second.file("told.png"))) << "the reason in a box";
        }
        picture after = readpicture(d.second.file("after.png"));
        ASSERT_EQ(after.width, 640);
        // The preview's pixel (7, 7): white in T.ICO, black in the new U.ICO.
        EXPECT_EQ(after.at(448 + (192 - 8) / 2 + 7, 144 + 7) == 15, c.opened);
        EXPECT_EQ(readbytes(d.dir.file("T.ICO")), read);
        EXPECT_EQ(b.err.find("is open read-only: not saved") != std::string::npos, c.opened)
            << b.err;
        EXPECT_EQ(a.resume().status, 0);
    }
}

// Read-only still saves under another name, and the refused save leaves the file alone.
TEST(lock, readOnlySavesUnderAnotherName) {
    desk d;
    const std::vector<uint8_t> read = iconbytes(8, 8, 7, 7);
    writebytes(d.dir.file("T.ICO"), read);
    stoppededitor a(d.dir.path, {"T.ICO"}, "", "key alt+x\n");
    std::ofstream(d.second.file("script.txt"))
        << "key r\n"
        << clickcell(4, 4)
        << "key alt+s\nshot told.png\nkey enter\nshot refused.png\nkey ctrl+s\n"
           "key backspace\nkey backspace\nkey backspace\nkey backspace\nkey backspace\n"
           "type U.ICO\nkey enter\nkey alt+x\n";
    runresult b = finishpixomat(
        startpixomat(d.second.path, {d.dir.file("T.ICO")}, d.second.file("script.txt").c_str()),
        d.second.path);
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(readbytes(d.dir.file("T.ICO")), read);
    EXPECT_EQ(readbytes(d.dir.file("U.ICO")).size(), read.size());
    EXPECT_NE(readbytes(d.dir.file("U.ICO")), read);
    // The notice in red under the size labels.
    picture refused = readpicture(d.second.file("refused.png"));
    ASSERT_EQ(refused.width, 640);
    int red = 0;
    for (int y = 136; y < 144; ++y)
        for (int x = 448; x < 640; ++x) red += refused.at(x, y) == 12;
    EXPECT_GT(red, 40);
    EXPECT_TRUE(showstext(readpicture(d.second.file("told.png")), "is open read-only: not saved."));
    EXPECT_EQ(a.resume().status, 0);
}

// A lock left by a holder that is gone blocks nothing: one killed with SIGKILL (its flock went
// with it), and one still locked whose text names a process of this host that has ended. A
// live process that holds it is asked about.
TEST(lock, aGoneHolderBlocksNothing) {
    desk d;
    writebytes(d.dir.file("T.ICO"), iconbytes(8, 8, 7, 7));
    stoppededitor killed(d.dir.path, {"T.ICO"}, "", "key alt+x\n");
    kill(killed.pid, SIGKILL);
    finishpixomat(killed.pid, d.dir.path);
    std::vector<std::string> locks = d.locks();
    ASSERT_EQ(locks.size(), 1u) << "a killed editor leaves its lock file";
    const std::string lock = locks[0];

    char host[256] = {};
    gethostname(host, sizeof host - 1);
    // A process that has ended: a child that exited at once.
    pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    const struct {
        const char *name;
        bool held;  // the test holds the flock
        pid_t pid;  // the process the lock names
        bool asked;
    } cases[] = {
        {"killed holder", false, 0, false},
        {"held, its process ended", true, ended, false},
        {"held by a live process", true, getpid(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int fd = -1;
        if (c.held) {
            fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
            std::string text = std::to_string(c.pid) + " " + host + "\n";
            ASSERT_EQ(ftruncate(fd, 0), 0);
            ASSERT_EQ(pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
        }
        std::ofstream(d.second.file("script.txt")) << "shot open.png\nkey esc\nkey alt+x\n";
        runresult b = finishpixomat(
            startpixomat(d.second.path, {d.dir.file("T.ICO")}, d.second.file("script.txt").c_str()),
            d.second.path);
        EXPECT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(asks(d.second.file("open.png")), c.asked);
        if (fd >= 0) close(fd);
    }
}

}  // namespace
