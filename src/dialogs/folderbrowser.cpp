// The folder browser, over the whole screen: the folder's path, then its entries (the parent,
// the folders, the files, each in name order), each file with its size and either the icon's
// size or why it is no icon, so a file is known before it is taken. A folder that cannot be
// read shows why, with the way up still there.
#include <algorithm>
#include <cstring>

#include "dialogs/dialogs.h"
#include "image/foreignicon.h"
#include "image/iconfile.h"
#include "platform/endrequest.h"
#include "platform/files.h"
#include "platform/graphics.h"

namespace {

// Keeps a single browser state that drawbrowser paints and the loop in browsefolder changes, one
// event at a time. Each change of folder goes through readfolder, which refills the entries,
// judges each regular file with lookat and puts the selection back to the first entry. The focus
// decides what a key does and whether take works on the typed name or on the selected entry. When
// take succeeds, the loop ends and the path goes back to the caller, shortened if it lies below
// the working folder.
constexpr int LIST_TOP = 30, ROW = 10, ROWS = 25, LIST_BOTTOM = LIST_TOP + ROW * ROWS - 1,
              FIELD_TOP = 290, BUTTONS_TOP = 310, FOOT = 332;

struct entry {
    std::string name;
    bool folder = false;
    std::string size, note;  // a file's size; its icon size or why it is none
    bool icon = false;
};

// The order is the order in which Tab visits the parts, and P_COUNT must stay last because the Tab
// step and the click search both count up to it.
enum part { P_LIST, P_NAME, P_TAKE, P_UP, P_CANCEL, P_COUNT };

// selected is an index into entries and is not checked where it is used, so whatever refills
// entries has to reset it, as readfolder does. reason is the message at the foot of the screen.
struct browser {
    std::string folder;
    bool saving;
    std::vector<entry> entries;
    std::string name, reason;
    int selected = 0, focus = P_LIST;
    // The name field's text is selected as a whole: typing replaces it, Backspace clears it,
    // an arrow key or a click keeps it for editing.
    bool nameselected = false;
};

// What the file is as an icon: its size, or why it is none. A PNG, which the editor brings in
// as an icon, shows its size as a picture.
void lookat(const std::string &path, int64_t size, entry &e) {
    // The tests run from the general to the particular, and the first that settles the matter
    // writes the note. icon stays false unless a test sets it.
    std::vector<uint8_t> data;
    std::string fault;
    if (!readwholefile(path.c_str(), ICON_FILE_LIMIT, data, fault)) {
        e.note = "not an icon: " + fault;
        return;
    }
    // The PNG test comes before the length test below, so that limit is not applied to a picture.
    if (int w, h; pngpicture(data.data(), data.size(), w, h)) {
        e.icon = true;
        e.note = "PNG " + std::to_string(w) + " x " + std::to_string(h);
        return;
    }
    // The size comes from the folder listing. A size equal to the limit already counts as too
    // long, and a negative one would turn into a huge unsigned number and be refused too.
    if (static_cast<uint64_t>(size) >= ICON_FILE_LIMIT) {
        e.note = "not an icon: too long";
        return;
    }
    // The width and height are read from the data below, so this check has to pass first.
    if (const char *bad = iconfault(data.data(), data.size())) {
        e.note = std::string("not an icon: ") + bad;
        return;
    }
    int w = iconwidth(data.data()), h = iconheight(data.data());
    if (!iconfits(w, h)) {
        e.note = "not an icon: larger than " + iconmaxsize();
        return;
    }
    e.icon = true;
    e.note = std::to_string(w) + " x " + std::to_string(h);
}

// Clears the old message as well, so a caller that wants to show its own reason must set it after
// this call.
void readfolder(browser &b) {
    b.entries.clear();
    b.reason.clear();
    b.selected = 0;
    // The root has no folder above it.
    if (folderpart(b.folder) != b.folder) {
        entry up;
        up.name = "..";
        up.folder = true;
        b.entries.push_back(up);
    }
    std::vector<entry> folders, files;
    std::vector<folderentry> found;
    std::string fault;
    bool opened;
    // There are two kinds of failure. If the folder did not open, the list keeps just the way up,
    // if there is one; if it opened but reading stopped part way, the entries found so far are
    // still listed under the message.
    if (!folderentries(b.folder, found, fault, &opened)) {
        b.reason = (opened ? "Cannot read all of the folder " : "Cannot read the folder ") +
                   b.folder + ": " + fault + ".";
        if (!opened) return;
    }
    for (const folderentry &f : found) {
        entry e;
        e.name = f.name;
        if (f.folder) {
            e.folder = true;
            folders.push_back(e);
            continue;
        }
        // What is neither a folder nor a regular file is left out before lookat tries to read it.
        if (!f.regular) continue;
        e.size = std::to_string(f.size);
        lookat(joinpath(b.folder, f.name), f.size, e);
        files.push_back(e);
    }
    // Names compare byte by byte, so capitals come before small letters: "Zoo" sorts ahead of
    // "ant". The two lists are sorted apart and then appended, which keeps ".." first and the
    // folders above the files.
    auto byname = [](const entry &x, const entry &y) { return x.name < y.name; };
    std::sort(folders.begin(), folders.end(), byname);
    std::sort(files.begin(), files.end(), byname);
    b.entries.insert(b.entries.end(), folders.begin(), folders.end());
    b.entries.insert(b.entries.end(), files.begin(), files.end());
}

const char *takelabel(const browser &b) {
    return b.saving ? "Save" : "Open";
}

// Drawing and the click test both take their places from here, so a part moved here moves in both.
// The name field is 60 characters of 8 pixels plus 7 pixels of edge, from x 64 to 551.
box partbox(const browser &b, int p) {
    switch (p) {
        case P_LIST:
            return {16, LIST_TOP, 623, LIST_BOTTOM};
        case P_NAME:
            return {64, FIELD_TOP, 64 + 8 * 60 + 7, FIELD_TOP + BUTTON_HEIGHT - 1};
        case P_TAKE:
            return {16, BUTTONS_TOP, 16 + buttonwidth(takelabel(b)) - 1,
                    BUTTONS_TOP + BUTTON_HEIGHT - 1};
        case P_UP:
            return {96, BUTTONS_TOP, 96 + buttonwidth("Up") - 1, BUTTONS_TOP + BUTTON_HEIGHT - 1};
        default:
            return {160, BUTTONS_TOP, 160 + buttonwidth("Cancel") - 1,
                    BUTTONS_TOP + BUTTON_HEIGHT - 1};
    }
}

// No scroll position is stored; it follows from the selection. With 25 rows, entry 30 gives 30 -
// 25 + 1 = 6, so entries 6 to 30 show and the selected one is at the bottom.
int firstshown(const browser &b) {
    return b.selected >= ROWS ? b.selected - ROWS + 1 : 0;
}

void drawbrowser(const browser &b) {
    drawpanel(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1,
              b.saving ? "Pixomat 1.10 - Save the icon as" : "Pixomat 1.10 - Open an icon");
    drawtext(16, 17, 14, "Folder: " + pathtail(b.folder, 68));
    box l = partbox(b, P_LIST);
    setfillstyle(SOLID_FILL, 0);
    bar(l.left, l.top, l.right, l.bottom);
    setcolor(b.focus == P_LIST ? 14 : 7);
    rectangle(l.left - 2, l.top - 2, l.right + 2, l.bottom + 2);
    int first = firstshown(b);
    for (int i = first; i < static_cast<int>(b.entries.size()) && i < first + ROWS; ++i) {
        const entry &e = b.entries[i];
        int y = LIST_TOP + (i - first) * ROW;
        bool mark = i == b.selected;
        if (mark) {
            setfillstyle(SOLID_FILL, b.focus == P_LIST ? 3 : 8);
            bar(l.left, y, l.right, y + ROW - 1);
        }
        std::string name = pathtail(e.name, 36) + (e.folder ? "/" : "");
        drawtext(20, y + 1, e.folder ? 11 : 15, name);
        if (!e.folder) {
            std::string size = e.size;
            // Sets the size flush right at column 45: "12345" starts 40 characters in, at x 340,
            // and ends just before x 380. The note starts two columns further on, at x 396.
            drawtext(20 + 8 * (45 - static_cast<int>(size.size())), y + 1, 7, size);
            drawtext(20 + 8 * 47, y + 1, e.icon ? 10 : 12, e.note, 28);
        }
    }
    if (b.saving) {
        drawtext(16, FIELD_TOP + 3, 15, "Name:");
        drawfield(partbox(b, P_NAME).left, FIELD_TOP, 60, b.name, b.focus == P_NAME,
                  b.nameselected);
    }
    drawbutton(partbox(b, P_TAKE).left, BUTTONS_TOP, buttonwidth(takelabel(b)), takelabel(b),
               b.focus == P_TAKE);
    drawbutton(partbox(b, P_UP).left, BUTTONS_TOP, buttonwidth("Up"), "Up", b.focus == P_UP);
    drawbutton(partbox(b, P_CANCEL).left, BUTTONS_TOP, buttonwidth("Cancel"), "Cancel",
               b.focus == P_CANCEL);
    drawtext(240, BUTTONS_TOP + 3, 8,
             b.focus == P_NAME ? (b.nameselected ? "Enter: save  Backspace: clear  Esc: cancel"
                                                 : "Enter: save  Backspace: delete  Esc: cancel")
                               : "Enter: open  Backspace: up  Esc: cancel");
    // A message from the last action goes before the note of the selected file. The note is
    // repeated here in full because its column in the list is cut at 28 characters.
    std::string foot = b.reason;
    if (foot.empty() && b.focus == P_LIST && !b.entries.empty()) {
        const entry &e = b.entries[b.selected];
        if (!e.folder && !e.icon) foot = e.name + " is " + e.note + ".";
    }
    std::vector<std::string> lines = wraptext(foot, 76);
    for (size_t i = 0; i < lines.size() && i < 2; ++i)
        drawtext(16, FOOT + 10 * static_cast<int>(i) - 4, 12, lines[i]);
}

void goup(browser &b) {
    // The name has to be taken before the folder changes. It is then looked up in the parent's
    // list, so the highlight rests on the folder just left; with no match the selection stays at
    // the first entry.
    std::string was = finalname(b.folder);
    b.folder = folderpart(b.folder);
    readfolder(b);
    for (size_t i = 0; i < b.entries.size(); ++i)
        if (b.entries[i].folder && b.entries[i].name == was) b.selected = static_cast<int>(i);
}

void enter(browser &b, const std::string &name) {
    // name may refer to a string inside b.entries, so it is used up here before readfolder clears
    // that list. A closing slash is dropped unless the path is the root alone, the same form
    // browsefolder starts with.
    b.folder = normalpath(joinpath(b.folder, name));
    if (b.folder.size() > 1 && b.folder.back() == '/') b.folder.pop_back();
    readfolder(b);
}

// Takes the name typed (saving) or the entry selected; true with the path when done.
bool take(browser &b, std::string &chosen) {
    if (b.saving && b.focus != P_LIST) {
        if (b.name.empty()) {
            b.reason = "Type a name for the icon.";
            return false;
        }
        // A name that starts at the root stands alone.
        const std::string path = joinpath(b.folder, b.name);
        // A typed name that is a folder opens that folder instead of saving. This test comes
        // before the one for an existing name, which would otherwise offer to replace the folder.
        if (isfolder(path.c_str())) {
            b.name.clear();
            b.nameselected = false;
            enter(b, path);
            return false;
        }
        // Refusing the replacement returns to the browser with the typed name still in the field.
        if (nameexists(path.c_str()) && !askreplace(finalname(path).c_str())) return false;
        chosen = path;
        return true;
    }
    if (b.entries.empty()) return false;
    // e refers into b.entries, which goup and enter refill, so it must not be used after either of
    // them.
    const entry &e = b.entries[b.selected];
    if (e.folder) {
        if (e.name == "..")
            goup(b);
        else
            enter(b, e.name);
        return false;
    }
    // Taking a file from the list while saving puts its name in the field and runs take once more.
    // The focus is now on the name, so the second run goes through the branch above, with its
    // question about replacing, and cannot come back here.
    if (b.saving) {
        b.name = e.name;
        b.nameselected = false;
        b.focus = P_NAME;
        return take(b, chosen);
    }
    if (!e.icon) {
        b.reason = e.name + " is " + e.note + ".";
        return false;
    }
    chosen = joinpath(b.folder, e.name);
    return true;
}

}  // namespace

// folder is both where the browser starts and where the caller learns it ended. An empty one means
// the current folder.
bool browsefolder(std::string &folder, bool saving, const std::string &name, std::string &chosen) {
    savedarea covered;
    savearea(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1, covered);
    browser b;
    b.folder = normalpath(absolutepath(folder.empty() ? "." : folder));
    if (b.folder.size() > 1 && b.folder.back() == '/') b.folder.pop_back();
    b.saving = saving;
    b.name = name;
    // A suggested name starts selected, so the first character typed replaces it.
    b.nameselected = saving && !name.empty();
    if (saving) b.focus = P_NAME;
    readfolder(b);
    bool taken = false;
    for (bool done = false; !done;) {
        drawbrowser(b);
        dialogevent e = dialogwait();
        if (e.kind == dialogevent::CLOSE) {
            closeevent();
            break;
        }
        if (e.kind == dialogevent::CLICK) {
            // The first part that holds the point gets the click. The name field is passed over
            // when opening, since it is not drawn then.
            for (int p = 0; p < P_COUNT; ++p) {
                box r = partbox(b, p);
                if ((p == P_NAME && !saving) || !r.holds(e.x, e.y)) continue;
                b.focus = p;
                if (p == P_NAME) b.nameselected = false;
                if (p == P_LIST) {
                    // The row is worked out before selected changes, because firstshown depends on
                    // it. A click at y 57 gives (57 - 30) / 10 = 2, the third row shown. A click
                    // below the last entry moves the focus to the list and does nothing more.
                    int row = firstshown(b) + (e.y - LIST_TOP) / ROW;
                    if (row >= static_cast<int>(b.entries.size())) break;
                    // A click on the selected row takes it, as a double click would.
                    bool again = row == b.selected;
                    b.selected = row;
                    if (again) done = taken = take(b, chosen);
                } else if (p == P_TAKE) {
                    // The button acts on the field or on the list, and take tells them apart by
                    // the focus, so the focus moves first.
                    b.focus = saving ? P_NAME : P_LIST;
                    done = taken = take(b, chosen);
                } else if (p == P_UP) {
                    goup(b);
                } else if (p == P_CANCEL) {
                    done = true;
                }
                break;
            }
            continue;
        }
        int k = e.key, count = static_cast<int>(b.entries.size());
        // Each key wipes the last message before it is acted on; goup and take may then set a new
        // one, which the next drawing shows.
        b.reason.clear();
        if (k == KEY_ESC) {
            done = true;
        } else if (k == KEY_TAB || k == KEY_SHIFT_TAB) {
            int by = k == KEY_TAB ? 1 : -1;
            // Adding P_COUNT keeps the sum from going negative: Shift+Tab on the list gives (0 - 1
            // + 5) % 5 = 4, Cancel. When opening, the step repeats to pass over the hidden name
            // field.
            do b.focus = (b.focus + by + P_COUNT) % P_COUNT;
            while (b.focus == P_NAME && !saving);
        } else if (b.focus == P_LIST && (k == KEY_UP || k == KEY_DOWN || k == KEY_PGUP ||
                                         k == KEY_PGDN || k == KEY_HOME || k == KEY_END)) {
            int to = k == KEY_UP     ? b.selected - 1
                     : k == KEY_DOWN ? b.selected + 1
                     : k == KEY_PGUP ? b.selected - ROWS
                     : k == KEY_PGDN ? b.selected + ROWS
                     : k == KEY_HOME ? 0
                                     : count - 1;
            // The lower bound is applied last, so an empty list, where count - 1 is -1, still
            // gives 0. PgUp from entry 3 gives 3 - 25 = -22, which also becomes 0.
            b.selected = std::max(0, std::min(count - 1, to));
        } else if (k == KEY_ENTER) {
            if (b.focus == P_CANCEL) {
                done = true;
            } else if (b.focus == P_UP) {
                goup(b);
            } else {
                if (b.focus == P_TAKE) b.focus = saving ? P_NAME : P_LIST;
                done = taken = take(b, chosen);
            }
        } else if (b.focus == P_NAME && (k == KEY_LEFT || k == KEY_RIGHT)) {
            // The field has no cursor to move: the arrows just drop the selection, and editing
            // goes on at the end of the name.
            b.nameselected = false;
        } else if (b.focus == P_NAME && k == KEY_BACKSPACE) {
            // This branch must stay ahead of the general Backspace below, which goes up a folder.
            if (b.nameselected)
                b.name.clear();
            else if (!b.name.empty())
                b.name.pop_back();
            b.nameselected = false;
        } else if (k == KEY_BACKSPACE) {
            goup(b);
        } else if (b.focus == P_NAME && k >= 32 && k < 127 && b.name.size() < 255) {
            if (b.nameselected) b.name.clear();
            b.nameselected = false;
            b.name += static_cast<char>(k);
        }
    }
    // Handed back after a cancel as well, so the caller can start the next browse where this one
    // ended.
    folder = b.folder;
    // A file below the working folder is named as the command line would name it.
    if (taken) {
        // With no working folder known, rel is empty and the full path stands.
        const std::string here = workingfolder();
        const std::string rel = here.empty() ? "" : relativepath(chosen, here);
        // From /home/u, the file /home/u/icons/a.ico becomes icons/a.ico, while a path that would
        // have to climb with ".." stays absolute. The slash is part of the test, so a name that
        // merely begins with two dots is still shortened.
        if (!rel.empty() && rel != ".." && rel.compare(0, 3, "../") != 0) chosen = rel;
    }
    restorearea(covered);
    return taken;
}
