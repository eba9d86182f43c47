// The editor's own screens through the real binary under the event-script host: the question,
// the start screen, the folder browser and save as, and the flows through them (a new icon
// drawn, saved under another name and opened again from the recent list; a recovery copy
// restored; a file that is no icon; a file replaced only after the question; a new icon over an
// existing file). Each test has a state directory of its own.
#include "dialogs/dialogs.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "editor/recovery.h"
#include "image/iconfile.h"
#include "platform/graphics.h"
#include "testutil.h"

namespace {

namespace fs = std::filesystem;

// A run's directory and the user's state directory (XDG_STATE_HOME) it sees.
struct desk {
    tempdir dir, state;
    desk() { setenv("XDG_STATE_HOME", state.path.c_str(), 1); }
    ~desk() { unsetenv("XDG_STATE_HOME"); }
    runresult run(const std::vector<std::string> &args, const std::string &script) const {
        return runpixomat(dir.path, args, script.c_str());
    }
    // Runs the script until it has written ready.png, then ends the editor with SIGTERM.
    runresult killed(const std::vector<std::string> &args, const std::string &script) const {
        std::string waits;
        for (int i = 0; i < 50; ++i) waits += "wait 999999\n";
        std::ofstream(dir.file("script.txt")) << script << "shot ready.png\n" << waits;
        pid_t pid = startpixomat(dir.path, args, dir.file("script.txt").c_str());
        for (int i = 0; i < 1000 && !fileexists(dir.file("ready.png")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(pid, SIGTERM);
        return finishpixomat(pid, dir.path);
    }
    picture shot(const std::string &name) const {
        picture p = readpicture(dir.file(name));
        EXPECT_EQ(p.width, 640) << name << " missing";
        if (p.width != 640) p.pixels.assign(640 * 350, 255), p.width = 640, p.height = 350;
        return p;
    }
    std::vector<std::string> recent() const {
        std::ifstream in(state.file("pixomat/recent"));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    std::vector<std::string> copies() const {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(state.file("pixomat"), ec))
            if (e.path().filename() != "recent") found.push_back(e.path());
        return found;
    }
};

// The key presses that empty a field holding up to n characters.
std::string erase(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "key backspace\n";
    return s;
}

// Pixels of the colour in the rectangle.
int count(const picture &p, int colour, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) n += p.at(x, y) == colour;
    return n;
}

int differing(const picture &a, const picture &b) {
    int n = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        n += a.pixels[i] != b.pixels[i];
    return n;
}

// The colour of icon pixel (x, y) in the preview of a w-wide icon.
int preview(const picture &p, int w, int x, int y) {
    return p.at(448 + (192 - w) / 2 + x, 144 + y);
}

std::vector<uint8_t> iconbytes(int w, int h, int x, int y) {
    return encodeicon(makeicon(w, h, [&](int px, int py) { return px == x && py == y ? 15 : 0; }));
}

// On an 8 x 8 icon, the centre of cell (col, row).
std::string cell(int col, int row) {
    return "move " + std::to_string(static_cast<int>(47 + col * 43.5 + 21.75)) + " " +
           std::to_string(static_cast<int>(1 + row * 43.5 + 21.75)) + "\n";
}

// The question of unsaved changes is drawn over the editor and gives back every pixel; its
// buttons answer by key, by focus and Enter, and by a click.
TEST(question, asksInTheScreenAndGivesItBack) {
    const std::string drawn = cell(1, 1) + "click left\n";
    {
        desk d;
        runresult r = d.run({"T.ICO", "8", "8"}, drawn +
                                                     "shot before.png\nclose ask\nshot asked.png\n"
                                                     "key esc\nshot after.png\nkey alt+x\n");
        ASSERT_EQ(r.status, 0) << r.err;
        picture before = d.shot("before.png"), asked = d.shot("asked.png");
        EXPECT_EQ(differing(before, d.shot("after.png")), 0);
        // The box's title bar, across the middle of the screen.
        EXPECT_GT(count(asked, 9, 160, 130, 480, 175), 2000);
        EXPECT_EQ(count(before, 9, 160, 130, 480, 175), 0);
    }
    const struct {
        const char *name;
        std::string answer;
        int status;  // 3: the editor goes on until its script ends
        bool saved;
    } cases[] = {
        {"S", "key s\n", 0, true},
        {"D", "key d\n", 0, false},
        {"Esc", "key esc\n", 3, false},
        {"Enter takes Save", "key enter\n", 0, true},
        {"Tab to Don't save", "key tab\nkey enter\n", 0, false},
        {"Left to Cancel", "key left\nkey enter\n", 3, false},
        {"the close request again", "close ask\n", 3, false},
        // The box is centred: its buttons Save, Don't save and Cancel are on rows 183 to 196,
        // Don't save from x = 264 to 359.
        {"a click on Don't save", "move 300 190\nclick left\n", 0, false},
        {"a click beside the buttons", "move 380 170\nclick left\n", 3, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        desk d;
        runresult r = d.run({"T.ICO", "8", "8"}, drawn + "close ask\n" + c.answer);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(fileexists(d.dir.file("T.ICO")), c.saved);
    }
}

// --open alone shows the start screen, and Esc there quits as a plain quit does; --open with a
// file that cannot be opened shows the start screen with the reason at its foot. A file named
// --open is still an icon file, as it always was.
TEST(startscreen, theOpenOptionStartsThere) {
    desk d;
    runresult r = d.run({"--open"}, "shot start.png\nkey esc\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "the banner alone: " << r.out;
    picture start = d.shot("start.png");
    EXPECT_GT(count(start, 9, 1, 1, 638, 11), 6000) << "the title bar";
    EXPECT_EQ(count(start, 12, 1, 320, 638, 345), 0) << "no reason shown";

    r = d.run({"--open", "MISSING.ICO"}, "shot missing.png\nkey esc\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(count(d.shot("missing.png"), 12, 1, 320, 638, 345), 100) << "the reason";

    writebytes(d.dir.file("--open"), iconbytes(8, 8, 1, 1));
    r = d.run({"--open"}, "shot plain.png\nkey alt+x\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(preview(d.shot("plain.png"), 8, 1, 1), 15) << "the file --open is edited";
    r = d.run({"--open", "X.ICO"}, "key alt+x\n");
    EXPECT_EQ(r.status, 1) << "three arguments are a wrong count again";
    EXPECT_NE(r.out.find("Syntax:"), std::string::npos);
    std::remove(d.dir.file("--open").c_str());
    r = d.run({"--open"}, "mouse none\n");
    EXPECT_EQ(r.status, 1) << "refused as every start is without a mouse";
    EXPECT_NE(r.out.find("Mouse required.\nSyntax:"), std::string::npos) << r.out;
}

// New icon 24 x 24 on the start screen, a cell drawn, saved as another name, quit; the next
// start shows that icon first among the recent ones and Enter opens it.
TEST(startscreen, newDrawSaveAsAndReopenFromTheRecentList) {
    desk d;
    runresult r = d.run({"--open"}, erase(7) + "type ART.ICO\nkey tab\n" + erase(2) +
                                        "type 24\nkey tab\n" + erase(2) +
                                        "type 24\nkey enter\nmove 200 200\nclick left\n"
                                        "key ctrl+s\nshot saveas.png\n" +
                                        erase(7) + "type KEPT.ICO\nkey enter\nkey alt+x\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fileexists(d.dir.file("ART.ICO"))) << "a new icon is written on its first save";
    // Cells of 14.5 pixels from (47, 1): the click at (200, 200) is in column 10, row 13.
    EXPECT_EQ(readbytes(d.dir.file("KEPT.ICO")), iconbytes(24, 24, 10, 13));
    ASSERT_FALSE(d.recent().empty());
    EXPECT_EQ(d.recent()[0], fs::canonical(d.dir.file("KEPT.ICO")).string());
    EXPECT_GT(count(d.shot("saveas.png"), 9, 1, 1, 638, 11), 6000);

    r = d.run({"--open"}, "shot list.png\nkey enter\nshot opened.png\nkey alt+x\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The first row of the recent list is marked (cyan) while the list has the focus.
    EXPECT_GT(count(d.shot("list.png"), 3, 16, 92, 623, 101), 3000);
    EXPECT_EQ(preview(d.shot("opened.png"), 24, 10, 13), 15);
}

// The folder browser lists the files with what they are: Enter on a file that is no icon shows
// why and opens nothing; Enter on an icon opens it.
TEST(browser, opensIconsAndTellsWhyAFileIsNone) {
    desk d;
    writebytes(d.dir.file("A.ICO"), iconbytes(8, 8, 2, 3));
    writebytes(d.dir.file("NOTES.TXT"), {'h', 'i'});
    // Entries: .., A.ICO, NOTES.TXT, script.txt. The click is on Browse folders.
    runresult r = d.run({"--open"},
                        "move 40 305\nclick left\nshot browser.png\nkey down\nkey down\n"
                        "shot notes.png\nkey enter\nshot refused.png\nkey up\nkey enter\n"
                        "shot opened.png\nkey alt+x\n");
    ASSERT_EQ(r.status, 0) << r.err;
    picture browser = d.shot("browser.png"), notes = d.shot("notes.png");
    // Rows from y = 30, ten pixels each: A.ICO's note in green, NOTES.TXT's in red.
    EXPECT_GT(count(browser, 10, 396, 40, 623, 49), 20);
    EXPECT_GT(count(browser, 12, 396, 50, 623, 59), 20);
    EXPECT_EQ(count(browser, 12, 1, 326, 638, 345), 0);
    EXPECT_GT(count(notes, 12, 1, 326, 638, 345), 100) << "why NOTES.TXT is no icon";
    EXPECT_EQ(differing(notes, d.shot("refused.png")), 0) << "nothing opened";
    EXPECT_EQ(preview(d.shot("opened.png"), 8, 2, 3), 15);
}

// A folder that cannot be read says so and keeps the way up (as another account when the tests
// run as root, who reads every folder).
TEST(browser, aFolderThatCannotBeReadSaysSo) {
    desk d;
    writebytes(d.dir.file("A.ICO"), iconbytes(8, 8, 2, 3));
    fs::create_directory(d.dir.file("locked"));
    chmod(d.dir.file("locked").c_str(), 0);
    // Entries: .., locked/, A.ICO, ...
    // Up again, the folder left is the one selected: one down is A.ICO.
    runresult r =
        runpixomatasother(d.dir.path, {"--open"},
                          "move 40 305\nclick left\nkey down\nkey enter\nshot locked.png\n"
                          "key enter\nkey down\nkey enter\nshot opened.png\nkey alt+x\n");
    chmod(d.dir.file("locked").c_str(), 0700);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(count(d.shot("locked.png"), 12, 1, 326, 638, 345), 100) << "why";
    EXPECT_EQ(preview(d.shot("opened.png"), 8, 2, 3), 15) << "up again, and A.ICO opened";
}

// A session ended with unsaved changes leaves a copy newer than its icon: the start screen
// offers it among the recovered drawings, and so does opening the icon; restoring opens it as
// that icon with the changes unsaved, and saving it writes the drawing and drops the copy.
TEST(startscreen, aRecoveredDrawingIsRestoredAsItsIcon) {
    for (bool fromlist : {true, false}) {
        SCOPED_TRACE(fromlist ? "from the start screen" : "on opening the icon");
        desk d;
        writebytes(d.dir.file("T.ICO"), iconbytes(8, 8, 1, 1));
        runresult r = d.killed({"--open", "T.ICO"}, cell(2, 2) + "click left\n");
        ASSERT_EQ(r.status, 143) << r.err;
        std::vector<std::string> copies = d.copies();
        ASSERT_EQ(copies.size(), 1u);
        std::vector<uint8_t> drawing = readbytes(copies[0]);
        ASSERT_NE(drawing, readbytes(d.dir.file("T.ICO")));
        // A cell drawn and undone after the restore: the undo goes back to the restored drawing.
        const std::string after = "shot restored.png\n" + cell(4, 4) +
                                  "click left\nkey ctrl+z\nclose ask\nshot asked.png\nkey s\n";
        r = fromlist ? d.run({"--open"}, "key tab\nkey enter\n" + after)
                     : d.run({"--open", "T.ICO"}, "key r\n" + after);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(preview(d.shot("restored.png"), 8, 2, 2), 15);
        EXPECT_GT(count(d.shot("asked.png"), 9, 160, 130, 480, 175), 2000) << "unsaved";
        EXPECT_EQ(readbytes(d.dir.file("T.ICO")), drawing);
        EXPECT_EQ(d.copies(), std::vector<std::string>{}) << "the save drops the copy";
    }
}

// --restore puts the copy in the icon's place at once, unsaved against the icon file (or a
// blank icon where there is none yet), and leaves the copy where it is; a copy that cannot be
// used leaves the icon as its file holds it, with the reason on screen.
TEST(startup, theRestoreOptionPutsTheCopyInPlaceUnsaved) {
    const std::vector<uint8_t> file = iconbytes(8, 8, 1, 1), drawing = iconbytes(8, 8, 2, 2);
    const struct {
        const char *what;
        bool fileexists;
        std::vector<uint8_t> copy;
        int shown;  // the icon pixel at (2, 2) on screen: 15 the copy's, 0 the file's
    } cases[] = {
        {"over the icon file", true, drawing, 15},
        {"an icon never saved", false, drawing, 15},
        {"a copy too short", true, std::vector<uint8_t>(drawing.begin(), drawing.begin() + 20), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        desk d;
        if (c.fileexists) writebytes(d.dir.file("T.ICO"), file);
        writebytes(d.dir.file("copy.ico"), c.copy);
        runresult r = d.run({"--restore", "copy.ico", "T.ICO"},
                            c.shown ? "shot restored.png\nclose ask\nshot asked.png\nkey s\n"
                                    : "shot notice.png\nkey enter\nshot restored.png\nclose ask\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(preview(d.shot("restored.png"), 8, 2, 2), c.shown);
        if (c.shown) {
            EXPECT_GT(count(d.shot("asked.png"), 9, 160, 130, 480, 175), 2000) << "unsaved";
            EXPECT_EQ(readbytes(d.dir.file("T.ICO")), drawing) << "the save writes the copy";
        } else {
            EXPECT_GT(count(d.shot("notice.png"), 9, 160, 130, 480, 175), 2000) << "a notice";
            EXPECT_NE(r.err.find("Not restored: Invalid recovery copy copy.ico"), std::string::npos)
                << r.err;
            EXPECT_EQ(preview(d.shot("restored.png"), 8, 1, 1), 15) << "the icon file";
            EXPECT_EQ(readbytes(d.dir.file("T.ICO")), file);
        }
        EXPECT_EQ(readbytes(d.dir.file("copy.ico")), c.copy) << "the copy stays";
    }
}

// A state folder that another user can write: that user, a second account acting through
// setpriv, plants a copy of the victim's icon made in 2099 (named and attributed as the
// editor names its own) and a recent list. The editor offers neither, says why on screen and
// on standard error, and writes nothing there: no list, no lock, no copy, no change of mode.
TEST(startscreen, aFolderAnotherUserCanWriteIsNeitherReadNorWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second account";
    const passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const struct {
        const char *what;
        mode_t mode;
        bool theirs;  // the folder belongs to the other account
        const char *why;
    } cases[] = {
        {"the user's folder, open to all", 01777, false, "Other users may write to the folder."},
        {"another user's folder, open to all", 0777, true, "The folder belongs to another user"},
        {"another user's folder", 0755, true, "The folder belongs to another user"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        desk d;
        writebytes(d.dir.file("T.ICO"), iconbytes(8, 8, 1, 1));
        const std::vector<uint8_t> mine = readbytes(d.dir.file("T.ICO"));
        ASSERT_EQ(chmod(d.state.path.c_str(), 0755), 0);
        const std::string folder = d.state.file("pixomat");
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        if (c.theirs) {
            ASSERT_EQ(chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        writebytes(d.state.file("theirs.ico"), iconbytes(8, 8, 6, 6));
        const std::string icon = fs::weakly_canonical(d.dir.file("T.ICO")).string();
        const std::string copy =
            folder + "/T-20991231-235959-" + recoveryhash(icon.c_str()) + ".ICO";
        const std::string plant = "setpriv --reuid=" + std::to_string(nobody->pw_uid) +
                                  " --regid=" + std::to_string(nobody->pw_gid) +
                                  " --clear-groups sh -c 'cp " + d.state.file("theirs.ico") + " " +
                                  copy + " && touch -d 2099-12-31T23:59:59 " + copy +
                                  " && setfattr -n user.pixomat.icon -v " + icon + " " + copy +
                                  " && echo /planted/THEIRS.ICO >" + folder + "/recent'";
        ASSERT_EQ(std::system(plant.c_str()), 0) << plant;
        const std::string before = describedir(folder);

        // Opened by name: no question, the icon stays the user's, the notice on screen.
        runresult r =
            d.run({"--open", "T.ICO"}, "shot opened.png\nkey enter\nkey alt+s\nkey alt+x\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readbytes(d.dir.file("T.ICO")), mine);
        EXPECT_NE(r.err.find("The state folder " + folder + " is ignored: " + c.why),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("recovery copy of"), std::string::npos) << r.err;
        EXPECT_TRUE(noticeshows(d.shot("opened.png"), "State folder ignored"));
        EXPECT_EQ(count(d.shot("opened.png"), 9, 160, 130, 480, 175), 0) << "no question";

        // The start screen: its lists as over an empty folder of the user's, the reason below.
        r = d.run({"--open"}, "shot start.png\nkey esc\n");
        ASSERT_EQ(r.status, 0) << r.err;
        picture start = d.shot("start.png");
        EXPECT_GT(count(start, 12, 1, 320, 638, 345), 100) << "the reason";
        {
            desk clean;
            ASSERT_EQ(clean.run({"--open"}, "shot start.png\nkey esc\n").status, 0);
            picture empty = clean.shot("start.png");
            int differ = 0;
            for (int y = 0; y < 320; ++y)
                for (int x = 0; x < 640; ++x) differ += start.at(x, y) != empty.at(x, y);
            EXPECT_EQ(differ, 0) << "neither the planted copy nor the planted list is shown";
        }
        EXPECT_EQ(describedir(folder), before) << "nothing written or changed there";
        struct stat st;
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
}

// In the user's own folder, a copy named for T.ICO is offered for it only when it is the
// user's own and keeps T.ICO's path: one that keeps another icon's path, or that belongs to
// another user (only root can leave one there), is not.
TEST(startscreen, aCopyIsOfferedOnlyWhenItsPathAndOwnerAgree) {
    const struct {
        const char *what;
        const char *path;  // what the copy keeps as its icon's path; null: T.ICO's own
        bool theirs;       // the copy belongs to another user
        bool offered;
    } cases[] = {
        {"the icon's own copy", nullptr, false, true},
        {"a copy of another icon's", "/elsewhere/T.ICO", false, false},
        {"another user's copy", nullptr, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.theirs && geteuid() != 0) continue;
        desk d;
        writebytes(d.dir.file("T.ICO"), iconbytes(8, 8, 1, 1));
        const std::vector<uint8_t> mine = readbytes(d.dir.file("T.ICO"));
        const std::string icon = fs::weakly_canonical(d.dir.file("T.ICO")).string();
        const std::string folder = d.state.file("pixomat");
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        const std::string copy =
            folder + "/T-20991231-235959-" + recoveryhash(icon.c_str()) + ".ICO";
        writebytes(copy, iconbytes(8, 8, 6, 6));
        ASSERT_EQ(chmod(copy.c_str(), 0600), 0);
        const std::string kept = c.path ? c.path : icon;
        if (setxattr(copy.c_str(), "user.pixomat.icon", kept.data(), kept.size(), 0) != 0)
            GTEST_SKIP() << "no user extended attributes here";
        fs::last_write_time(copy, fs::file_time_type::clock::now() + std::chrono::hours(24 * 365));
        if (c.theirs) {
            ASSERT_EQ(chown(copy.c_str(), 65534, 65534), 0);
        }
        runresult r = d.run({"--open", "T.ICO"}, "shot opened.png\nkey r\nkey alt+s\nkey alt+x\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(count(d.shot("opened.png"), 9, 160, 130, 480, 175) > 2000, c.offered);
        EXPECT_EQ(readbytes(d.dir.file("T.ICO")) != mine, c.offered);
        EXPECT_EQ(r.err.find("is ignored: it belongs to another user.") != std::string::npos,
                  c.theirs)
            << r.err;
    }
}

// Copies in the state folder as sessions leave them: of A.ICO (named in the attribute, newer
// than the icon, which is in no recent list), of B.ICO (named, but gone), of C.ICO (no
// attribute), and of D.ICO (older than the icon), each drawing one dot at its own place. A is
// the newest, C the oldest.
struct leftcopies {
    std::vector<std::string> copies;  // A, B, C, D
    std::vector<std::vector<uint8_t>> drawings;
    explicit leftcopies(const desk &d) {
        auto now = fs::file_time_type::clock::now();
        fs::create_directories(d.state.file("pixomat"));
        const char *stems[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i) {
            std::string icon = d.dir.file(std::string(stems[i]) + ".ICO");
            std::string copy = d.state.file("pixomat/" + std::string(stems[i]) + "-20261224-10000" +
                                            std::to_string(i) + "-0123abcd.ICO");
            drawings.push_back(iconbytes(8, 8, i + 1, 2));
            writebytes(copy, drawings.back());
            if (i != 2) {
                EXPECT_EQ(setxattr(copy.c_str(), "user.pixomat.icon", icon.data(), icon.size(), 0),
                          0);
            }
            fs::last_write_time(copy, now - std::chrono::minutes(10 + i));
            if (i == 0 || i == 3) {
                writebytes(icon, iconbytes(8, 8, 0, 0));
                fs::last_write_time(icon, now - std::chrono::minutes(i == 0 ? 30 : 1));
            }
            copies.push_back(copy);
        }
    }
};

// Every copy newer than its icon is offered, newest first, whether or not the icon was ever
// opened here; one whose icon is gone or not known too, under its own name. Restoring one and
// saving writes its drawing under its icon's name and drops the copy.
TEST(startscreen, everyIconsRecoveredDrawingIsOffered) {
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        desk d;
        leftcopies left(d);
        runresult r =
            d.run({"--open"}, "shot start.png\nmove 100 " + std::to_string(217 + 10 * row) +
                                  "\nclick left\nkey alt+s\nkey alt+x\n");
        ASSERT_EQ(r.status, 0) << r.err;
        picture start = d.shot("start.png");
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(count(start, 7, 16, 212 + 10 * i, 623, 221 + 10 * i) > 0, i < 3)
                << "row " << i;
        EXPECT_EQ(readbytes(d.dir.file(std::string(1, "ABC"[row]) + ".ICO")), left.drawings[row]);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(fileexists(left.copies[i]), i != row) << i;
    }
}

// Del on a recovered drawing asks in the window; Remove deletes the copy and the list goes on
// without it at the same row, Keep leaves everything.
TEST(startscreen, aRecoveredDrawingIsDismissedAfterTheQuestion) {
    const struct {
        const char *answer;
        bool removed;
    } cases[] = {{"key r\n", true}, {"key k\n", false}, {"key esc\n", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        desk d;
        leftcopies left(d);
        runresult r = d.run({"--open"},
                            "key up\nkey up\nkey up\nkey down\n"
                            "key del\nshot asked.png\n" +
                                std::string(c.answer) + "shot after.png\nkey esc\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_GT(count(d.shot("asked.png"), 9, 160, 130, 480, 175), 1500);
        picture after = d.shot("after.png");
        EXPECT_EQ(count(after, 7, 16, 232, 623, 241) > 0, !c.removed) << "the third row";
        EXPECT_GT(count(after, 3, 16, 222, 623, 231), 4000) << "the second row stays chosen";
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(fileexists(left.copies[i]), i != 1 || !c.removed) << i;
    }
}

// A new icon made on the start screen under the name of an existing file asks first, as save
// as does: Cancel goes back to the start screen, Replace makes the icon that the first save
// writes over the file.
TEST(startscreen, aNewIconOverAFileAsksFirst) {
    desk d;
    std::vector<uint8_t> old = iconbytes(8, 8, 5, 5);
    writebytes(d.dir.file("NEW.ICO"), old);
    runresult r = d.run({"--open"}, "key enter\nshot asked.png\nkey esc\nshot back.png\nkey esc\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readbytes(d.dir.file("NEW.ICO")), old);
    EXPECT_GT(count(d.shot("asked.png"), 9, 160, 130, 480, 175), 1500);
    EXPECT_GT(count(d.shot("back.png"), 9, 1, 1, 638, 11), 6000) << "the start screen again";

    r = d.run({"--open"}, "key enter\nkey r\nkey alt+s\nkey alt+x\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readbytes(d.dir.file("NEW.ICO")), iconbytes(32, 32, -1, -1));
}

// Save as onto an existing file asks first: Cancel leaves the file, Replace writes it.
TEST(saveas, anExistingFileIsReplacedOnlyAfterTheQuestion) {
    desk d;
    std::vector<uint8_t> old = iconbytes(8, 8, 5, 5);
    writebytes(d.dir.file("OLD.ICO"), old);
    const std::string saveas = "key ctrl+s\n" + erase(5) + "type OLD.ICO\nkey enter\n";
    runresult r = d.run({"T.ICO", "8", "8"}, cell(1, 1) + "click left\n" + saveas +
                                                 "shot asked.png\nkey esc\nkey esc\nkey alt+x\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readbytes(d.dir.file("OLD.ICO")), old);
    EXPECT_GT(count(d.shot("asked.png"), 9, 160, 130, 480, 175), 1500);

    r = d.run({"T.ICO", "8", "8"}, cell(1, 1) + "click left\n" + saveas + "key r\nclose\n");
    EXPECT_EQ(r.status, 0) << "saved: the close asks nothing. " << r.err;
    EXPECT_EQ(readbytes(d.dir.file("OLD.ICO")), iconbytes(8, 8, 1, 1));
    EXPECT_FALSE(fileexists(d.dir.file("T.ICO")));
}

// The save-as name field starts with the icon's name selected: typing replaces it, Backspace
// clears it, an arrow key or a click keeps it for editing at its end; the hint says what
// Backspace does where the focus is.
TEST(saveas, theNameFieldStartsSelected) {
    const struct {
        const char *what;
        std::string keys, saved, hint;  // hint: shown just before Enter
    } cases[] = {
        {"typing replaces it", "type N.ICO\n", "N.ICO", "Backspace: delete"},
        {"Backspace clears it", "key backspace\ntype B.ICO\n", "B.ICO", "Backspace: delete"},
        {"Right keeps it", "key right\n" + erase(4) + "type 2.ICO\n", "T2.ICO",
         "Backspace: delete"},
        {"Left keeps it", "key left\ntype X\n", "T.ICOX", "Backspace: delete"},
        {"a click keeps it", "move 100 295\nclick left\n" + erase(4) + "type 3.ICO\n", "T3.ICO",
         "Backspace: delete"},
        {"the list's Backspace goes up", "key tab\nkey tab\nkey tab\nkey tab\n", "",
         "Backspace: up"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        desk d;
        runresult r = d.run({"T.ICO", "8", "8"}, cell(1, 1) + "click left\nkey ctrl+s\n" +
                                                     "shot first.png\n" + c.keys +
                                                     "shot hint.png\nkey enter\nkey esc\n"
                                                     "key alt+x\n");
        EXPECT_TRUE(showstext(d.shot("first.png"), "Backspace: clear", 8));
        EXPECT_TRUE(showstext(d.shot("first.png"), "T.ICO", 15));
        EXPECT_GT(count(d.shot("first.png"), 3, 64, 290, 551, 303), 100) << "the name, selected";
        EXPECT_TRUE(showstext(d.shot("hint.png"), c.hint, 8)) << c.hint;
        if (c.saved.empty()) continue;
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fileexists(d.dir.file(c.saved)));
    }
}

// Saved as ../my star.ico from icons/, the icon is that file, named tidy in the questions and the
// recent list.
TEST(saveas, theNewNameIsShownTidy) {
    desk d;
    fs::create_directory(d.dir.file("icons"));
    runresult r =
        d.run({"icons/S.ICO", "8", "8"}, cell(1, 1) + "click left\nkey ctrl+s\n" + erase(5) +
                                             "type ../my star.ico\nkey enter\n" + cell(2, 2) +
                                             "click left\nclose ask\nshot asked.png\nkey esc\n"
                                             "key ctrl+o\nshot start.png\nkey esc\nkey alt+x\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fileexists(d.dir.file("my star.ico")));
    EXPECT_TRUE(showstext(d.shot("asked.png"), "Save the changes to my star.ico before closing?"));
    EXPECT_TRUE(showstext(d.shot("start.png"), "my star.ico", 15) ||
                showstext(d.shot("start.png"), "my star.ico", 0));
    EXPECT_FALSE(showstext(d.shot("start.png"), "icons/../my star.ico"));
}

// A new icon started over an existing file keeps the file as a copy before anything can
// replace it, and says where.
TEST(startup, aNewIconOverAFileKeepsTheFile) {
    desk d;
    std::vector<uint8_t> old = iconbytes(8, 8, 3, 4);
    writebytes(d.dir.file("P.ICO"), old);
    runresult r = d.run({"P.ICO", "16", "16"}, "key alt+s\nkey alt+x\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readbytes(d.dir.file("P.ICO")), iconbytes(16, 16, -1, -1)) << "blank, as ever";
    std::vector<std::string> copies = d.copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readbytes(copies[0]), old);
    EXPECT_EQ(r.err, "P.ICO exists and is not read; the first save replaces it. It is kept in " +
                         copies[0] + "\n");
}

}  // namespace

namespace {

// A file dropped on the window opens at once beside the icon, which stays open with its
// changes (dropped again, it is switched to); one that is no icon is refused in a box, and the
// icon stays.
TEST(drop, aDroppedFileOpensBesideTheIcon) {
    const std::string drawn = cell(5, 5) + "click left\n";
    const struct {
        const char *name;
        std::string script;
        bool opened;  // A.ICO is on screen after the drop
        bool back;    // T.ICO is on screen again, its drawing kept
    } cases[] = {
        {"unchanged", "drop A.ICO\n", true, false},
        {"drawn", drawn + "drop A.ICO\n", true, false},
        {"drawn, dropped back", drawn + "drop A.ICO\ndrop T.ICO\n", false, true},
        {"no icon", "drop NOTES.TXT\nshot asked.png\nkey enter\n", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        desk d;
        writebytes(d.dir.file("A.ICO"), iconbytes(8, 8, 2, 3));
        writebytes(d.dir.file("NOTES.TXT"), {'h', 'i'});
        runresult r = d.run({"T.ICO", "8", "8"}, c.script + "shot after.png\nkey alt+x\n");
        ASSERT_EQ(r.status, 0) << r.err;
        picture after = d.shot("after.png");
        EXPECT_EQ(preview(after, 8, 2, 3), c.opened ? 15 : 0);
        EXPECT_EQ(preview(after, 8, 5, 5), c.back ? 15 : 0);
        if (c.script.find("asked.png") != std::string::npos) {
            EXPECT_GT(count(d.shot("asked.png"), 9, 100, 130, 540, 200), 1500) << "a question";
        }
        EXPECT_FALSE(fileexists(d.dir.file("T.ICO"))) << "nothing asked to save it";
    }
}

}  // namespace

namespace {

// What a screen covers comes back pixel for pixel, whatever the rectangle: edges inside a byte
// of the planes, one pixel, a single row, and the whole screen (more than one capture holds).
TEST(savedarea, givesBackEveryPixel) {
    startheadless();
    const struct {
        int left, top, right, bottom;
    } cases[] = {{0, 0, 639, 349},   {3, 5, 12, 9},      {100, 100, 100, 100},
                 {1, 200, 638, 200}, {637, 0, 639, 349}, {120, 101, 457, 248}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + " to " +
                     std::to_string(c.right) + "," + std::to_string(c.bottom));
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) putpixel(x, y, (x * 7 + y * 3 + x / 5) % 16);
        std::vector<uint8_t> before(&screenbuf[0][0], &screenbuf[0][0] + sizeof screenbuf);
        savedarea area;
        savearea(c.left, c.top, c.right, c.bottom, area);
        setfillstyle(SOLID_FILL, 4);
        bar(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
        restorearea(area);
        int wrong = 0;
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                bool in = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                wrong += screenbuf[y][x] != (in ? before[y * SCREEN_WIDTH + x] : 4);
            }
        EXPECT_EQ(wrong, 0);
    }
    stopheadless();
}

TEST(wraptext, breaksAtBlanksAndSplitsLongWords) {
    const struct {
        std::string text;
        size_t width;
        std::vector<std::string> lines;
    } cases[] = {
        {"", 10, {""}},
        {"short", 10, {"short"}},
        {"two words", 9, {"two words"}},
        {"two words", 8, {"two", "words"}},
        {"a verylongword here", 6, {"a", "verylo", "ngword", "here"}},
        {"Save the changes to T.ICO before closing?",
         20,
         {"Save the changes to", "T.ICO before", "closing?"}},
    };
    for (const auto &c : cases) EXPECT_EQ(wraptext(c.text, c.width), c.lines) << c.text;
}

}  // namespace
