// The icon's set, read from its folder whenever a command needs it (a folder of files is
// cheap to list, and never stale that way), with the open icons of that folder that no file
// holds yet taken in at their place in the order. An open icon is always seen as it is in
// memory, unsaved changes included; any other member as its file holds it.
//
// Moving an icon earlier or later exchanges its file's name with its neighbour's in one step of
// the file system (or, where it has none, in three renames taken back on any failure), so the
// set is never left half renamed.
#include "editor/iconset.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "dialogs/dialogs.h"
#include "editor/diskcheck.h"
#include "editor/documents.h"
#include "editor/editor.h"
#include "editor/editstate.h"
#include "editor/history.h"
#include "editor/lockfile.h"
#include "editor/recovery.h"
#include "image/iconfile.h"
#include "image/imagestore.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "screen/layout.h"

namespace {

// Where the onion skin's state is shown: the free row above the status line.
constexpr int16_t ONION_TEXT_Y = 88;
enum : int { ONION_BEFORE = 1, ONION_AFTER = 2, ONION_BOTH = 3 };

bool onionon;
int onionsides = ONION_BEFORE;
std::vector<uint8_t> onionbeforepixels, onionafterpixels;
int playrate = PLAYBACK_DEFAULT;

std::string lowered(std::string text) {
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string inside(const std::string &folder, const std::string &file) {
    return folder == "." ? file : joinpath(folder, file);
}

// The set of the icon now edited, with the open icons of its folder that no file holds yet.
bool currentset(std::vector<std::string> &members, std::string &reason) {
    const std::string folder = folderof(iconname);
    if (!listset(folder, members, reason)) return false;
    for (size_t i = 0; i < documentcount(); ++i) {
        std::string name = documentname(i);
        if (folderof(name) != folder) continue;
        std::string file = finalname(name);
        bool listed = std::any_of(members.begin(), members.end(),
                                  [&](const std::string &m) { return finalname(m) == file; });
        if (listed) continue;
        auto at = std::find_if(members.begin(), members.end(), [&](const std::string &m) {
            return namebefore(file, finalname(m));
        });
        members.insert(at, inside(folder, file));
    }
    return true;
}

int indexof(const std::vector<std::string> &members, const std::string &name) {
    const std::string file = finalname(name);
    for (size_t i = 0; i < members.size(); ++i)
        if (finalname(members[i]) == file) return static_cast<int>(i);
    return -1;
}

// The member's picture: from memory when it is open, else from its file; false with the
// reason when the file holds no icon the editor edits.
bool memberpicture(const std::string &member, std::vector<uint8_t> &pixels, int &width, int &height,
                   std::string &reason) {
    int open = finddocument(member);
    if (open >= 0) {
        documentpixels(static_cast<size_t>(open), pixels, width, height);
        return true;
    }
    std::vector<uint8_t> data;
    if (!readwholefile(member.c_str(), ICON_FILE_LIMIT, data, reason)) return false;
    if (const char *bad = iconfault(data.data(), data.size())) {
        reason = bad;
        return false;
    }
    iconpicture picture;
    if (!decodeicon(data.data(), data.size(), picture, reason)) return false;
    if (picture.width > ICON_MAX_WIDTH || picture.height > ICON_MAX_HEIGHT) {
        reason = "larger than 192 x 174";
        return false;
    }
    pixels = std::move(picture.pixels);
    width = picture.width;
    height = picture.height;
    return true;
}

// The nearest member from position at in direction step whose picture has the icon's size.
bool neighbour(const std::vector<std::string> &members, int at, int step,
               std::vector<uint8_t> &pixels) {
    for (int i = at + step; i >= 0 && i < static_cast<int>(members.size()); i += step) {
        int w, h;
        std::string reason;
        if (memberpicture(members[static_cast<size_t>(i)], pixels, w, h, reason) && w == iconw &&
            h == iconh)
            return true;
    }
    return false;
}

void stepset(int step) {
    std::vector<std::string> members;
    std::string reason;
    if (!currentset(members, reason)) {
        tellfailed("Set not read", reason);
        return;
    }
    int at = indexof(members, iconname) + step;
    if (at < 0 || at >= static_cast<int>(members.size())) {
        shownotice(step < 0 ? "First icon of the set" : "Last icon of the set");
        return;
    }
    if (!opendocument(members[static_cast<size_t>(at)], reason)) tellfailed("Not opened", reason);
}

// The name of a new icon in the set: the current one's name with the next number no member
// has (WALK-3.ICO after WALK-1 to WALK-9; STAR-2.ICO beside STAR.ICO), its digits padded as
// the current one's are.
std::string nextname(const std::vector<std::string> &members) {
    std::string stem = namestem(iconname), ext = nameextension(iconname);
    size_t digits = stem.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(stem[digits - 1]))) --digits;
    std::string prefix = stem.substr(0, digits);
    size_t width = stem.size() - digits;
    long number = 1;
    if (width == 0) {
        prefix += "-";
        width = 1;
    }
    for (const std::string &m : members) {
        std::string s = namestem(m);
        if (lowered(nameextension(m)) != lowered(ext) || s.size() <= prefix.size() ||
            lowered(s.substr(0, prefix.size())) != lowered(prefix))
            continue;
        std::string rest = s.substr(prefix.size());
        if (rest.size() > 9 ||
            !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        number = std::max(number, std::stol(rest));
    }
    const std::string folder = folderof(iconname);
    for (;;) {
        std::string digitsof = std::to_string(++number);
        if (digitsof.size() < width) digitsof.insert(0, width - digitsof.size(), '0');
        std::string name = inside(folder, prefix + digitsof + ext);
        if (!nameexists(name.c_str()) && finddocument(name) < 0) return name;
    }
}

// A new icon of the current size in the set, blank or a copy of the current one, unsaved.
void newinset(const std::vector<std::string> &members, bool duplicate) {
    const std::string name = nextname(members);
    const int16_t w = iconw, h = iconh;
    std::vector<uint8_t> bytes(imagebuf, imagebuf + imagelen);
    keepcurrent();
    newicon(name, w, h);
    afteropen(true);
    if (duplicate) {
        std::memcpy(imagebuf, bytes.data(), std::min<size_t>(imagelen, bytes.size()));
        markimagerows(0, iconh - 1);
        showimage();
        refreshgrid();
        resethistory();
    }
    // No file holds it yet: unsaved whatever its pixels, so that it is saved or kept.
    marksavedas(nullptr, 0);
    showunsaved();
}

bool deletemember(const std::string &member, std::string &reason) {
    if (finddocument(member) >= 0) {
        reason = member + " is open: it is not deleted.";
        return false;
    }
    if (askquestion("Delete icon",
                    "Delete " + member +
                        "? It is kept as a recovery copy, which the start "
                        "screen offers among the recovered drawings.",
                    {"Delete", "Cancel"}, 1, 1) != 0)
        return true;
    std::string path, fault;
    if (!keepreplaced(member.c_str(), path, fault)) {
        reason = "Unable to keep a copy of " + member + " (" + fault + "): it is not deleted.";
        return false;
    }
    if (std::string fault; !removename(member.c_str(), fault)) {
        reason = "Unable to delete " + member + ": " + fault + ".";
        return false;
    }
    reason = member + " is deleted; its copy is " + path + ".";
    return true;
}

bool movemember(const std::vector<std::string> &members, int from, int to, std::string &reason) {
    const std::string &a = members[static_cast<size_t>(from)],
                      &b = members[static_cast<size_t>(to)];
    int da = finddocument(a), db = finddocument(b);
    for (int d : {da, db})
        if (d >= 0 && documentunsaved(static_cast<size_t>(d))) {
            reason = documentname(static_cast<size_t>(d)) +
                     " has unsaved changes: save it before it is moved.";
            return false;
        }
    for (const std::string *m : {&a, &b})
        if (!statusof(m->c_str()).regular) {
            reason = *m + " is not saved yet: save it before it is moved.";
            return false;
        }
    if (askquestion("Move icon", "Rename " + a + " to " + b + " and " + b + " to " + a + "?",
                    {"Rename", "Cancel"}, 0, 1) != 0)
        return false;
    if (!exchangenames(a, b, reason)) return false;
    // The open icons go with their files.
    if (da >= 0) renamedocument(static_cast<size_t>(da), b);
    if (db >= 0) renamedocument(static_cast<size_t>(db), a);
    return true;
}

}  // namespace

std::string folderof(const std::string &name) {
    const std::string folder = folderpart(name);
    return folder.empty() ? "." : folder;
}

bool listset(const std::string &folder, std::vector<std::string> &members, std::string &reason) {
    members.clear();
    std::vector<folderentry> entries;
    bool opened;
    if (!folderentries(folder, entries, reason, &opened)) {
        reason = (opened ? "Cannot read all of the folder " : "Cannot read the folder ") + folder +
                 ": " + reason + ".";
        return false;
    }
    std::vector<std::string> files;
    for (const folderentry &e : entries)
        if (e.regular && lowered(nameextension(e.name)) == ".ico") files.push_back(e.name);
    std::sort(files.begin(), files.end(), namebefore);
    for (const std::string &f : files) members.push_back(inside(folder, f));
    return true;
}

void previousinset() {
    stepset(-1);
}

void nextinset() {
    stepset(1);
}

void setonionlayer() {
    onion = onionlayer();
    onionbeforepixels.clear();
    onionafterpixels.clear();
    if (!onionon || !imagebuf) return;
    std::vector<std::string> members;
    std::string reason;
    if (!currentset(members, reason)) return;
    int at = indexof(members, iconname);
    if ((onionsides & ONION_BEFORE) && neighbour(members, at, -1, onionbeforepixels))
        onion.before = onionbeforepixels.data();
    if ((onionsides & ONION_AFTER) && neighbour(members, at, 1, onionafterpixels))
        onion.after = onionafterpixels.data();
    onion.width = iconw;
    onion.height = iconh;
}

void showoniontext() {
    static const char *const texts[] = {"", "Onion: before", "Onion: after", "Onion: both"};
    setfillstyle(SOLID_FILL, 0);
    bar(PANEL_LEFT, ONION_TEXT_Y, PANEL_LEFT + PANEL_WIDTH - 1, ONION_TEXT_Y + 7);
    if (!onionon) return;
    setcolor(7);
    outtextxy(PANEL_LEFT, ONION_TEXT_Y, texts[onionsides]);
}

void resetset() {
    onionon = false;
    onionsides = ONION_BEFORE;
    onion = onionlayer();
    playrate = PLAYBACK_DEFAULT;
}

void onioncommand() {
    onionon = !onionon;
    setonionlayer();
    refreshgrid();
    showoniontext();
}

void onionwhichcommand() {
    onionsides = onionsides == ONION_BOTH ? ONION_BEFORE : onionsides + 1;
    if (!onionon) return;
    setonionlayer();
    refreshgrid();
    showoniontext();
}

void playcommand() {
    std::vector<std::string> members;
    std::string reason;
    if (!currentset(members, reason)) {
        tellfailed("Set not read", reason);
        return;
    }
    if (indexof(members, iconname) < 0) members.push_back(iconname);
    std::vector<std::vector<uint8_t>> frames;
    for (const std::string &m : members) {
        std::vector<uint8_t> pixels;
        int w, h;
        std::string fault;
        if (memberpicture(m, pixels, w, h, fault) && w == iconw && h == iconh)
            frames.push_back(std::move(pixels));
    }
    playframes(frames, iconw, iconh, playrate);
}

void setviewcommand() {
    int selected = -1;
    std::string reason;
    for (;;) {
        std::vector<std::string> members;
        const std::string folder = folderof(iconname);
        std::string fault;
        if (!currentset(members, fault)) {
            tellfailed("Set not read", fault);
            return;
        }
        if (selected < 0) selected = std::max(0, indexof(members, iconname));
        std::vector<setentry> entries(members.size());
        const std::string current = finalname(iconname);
        for (size_t i = 0; i < members.size(); ++i) {
            setentry &e = entries[i];
            e.name = finalname(members[i]);
            if (!memberpicture(members[i], e.pixels, e.width, e.height, e.fault))
                e.width = e.height = 0;
            int open = finddocument(members[i]);
            e.current = e.name == current;
            e.open = open >= 0;
            e.unsaved = open >= 0 && documentunsaved(static_cast<size_t>(open));
        }
        setchoice choice = setview(folder, entries, selected, reason);
        reason.clear();
        if (choice.kind == setchoice::LEAVE) return;
        const std::string chosen =
            members.empty() ? "" : members[static_cast<size_t>(choice.index)];
        switch (choice.kind) {
            case setchoice::OPEN:
                if (opendocument(chosen, reason)) return;
                break;
            case setchoice::NEW:
            case setchoice::DUPLICATE:
                newinset(members, choice.kind == setchoice::DUPLICATE);
                return;
            case setchoice::DELETE:
                deletemember(chosen, reason);
                break;
            case setchoice::EARLIER:
            case setchoice::LATER: {
                int to = choice.index + (choice.kind == setchoice::EARLIER ? -1 : 1);
                if (movemember(members, choice.index, to, reason)) selected = to;
                break;
            }
            default:
                return;
        }
        // What the view's foot line says goes to standard error as well.
        if (!reason.empty()) std::fprintf(stderr, "%s\n", reason.c_str());
    }
}
