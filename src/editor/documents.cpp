// The open icons. Each subsystem keeps the icon being edited in its own variables, and offers a
// swap of them with a kept state; a document is one kept state of every subsystem. Switching
// swaps the current icon's variables into its document (its kept state, empty while it was
// current, takes the variables; the variables take the empty state) and then swaps the other
// document's kept state in, so nothing is copied: switching costs the screen's set-up for the
// icon's size and little else. An open while an icon is open keeps the current one the same way
// and then goes the one way every open goes (openicon, newicon, restoreicon) on empty variables.
//
// In a desktop session an icon with unsaved changes that is left for another gets its recovery
// copy written there and then, so a kill or a crash while another icon is edited loses nothing
// of it (the emergency copy of a crash covers the icon being edited).
#include "editor/documents.h"

#include <memory>

#include "editor/conflicts.h"
#include "editor/diskcheck.h"
#include "editor/editcommands.h"
#include "editor/editor.h"
#include "editor/editstate.h"
#include "editor/history.h"
#include "editor/iconset.h"
#include "editor/iconsize.h"
#include "editor/lockfile.h"
#include "editor/recovery.h"
#include "image/iconfile.h"
#include "image/imagestore.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/mouse.h"
#include "screen/layout.h"

namespace {

struct document {
    std::string name;
    storedimage image;
    historykept history;
    resizekept resizes;
    recoverykept recovery;
    lockkept lock;
    conflictskept conflicts;
    std::unique_ptr<diskkept, void (*)(diskkept *)> disk{newdiskkept(), freediskkept};
    int16_t curx = 0, cury = 0, mode = MODE_PAINT, mirror = MIRROR_OFF;
    ~document() {
        delete[] image.buf;
        givekeptlock(lock);
    }
};

// Empty while a single icon is open; else every open icon, the current one's document holding
// the empty state its variables gave it.
std::vector<std::unique_ptr<document>> documents;
size_t current;
// The document kept by keepcurrent, until afteropen.
size_t keptfor;
bool keeping;

// Exchanges the editor's variables with document d's kept state.
void swapin(document &d) {
    swapiconname(d.name);
    d.image = installimage(d.image);
    swaphistory(d.history);
    swapresizes(d.resizes);
    swaprecovery(d.recovery);
    swaplock(d.lock);
    swapdisk(*d.disk);
    swapconflicts(d.conflicts);
    std::swap(curx, d.curx);
    std::swap(cury, d.cury);
    std::swap(mode, d.mode);
    std::swap(mirrormode, d.mirror);
}

// The current icon's changes are committed and, where a desktop session keeps copies, its
// unsaved image is in its copy before it is left.
void settlecurrent() {
    commitchange();
    if (!imagebuf || !activehost || !activehost->desktop) return;
    if (!unsaved()) {
        droprecovery();
        return;
    }
    std::string path, reason;
    if (!writerecovery(path, reason)) tellfailed("No recovery copy", recoveryfailure(path, reason));
}

void makedocuments() {
    if (!documents.empty()) return;
    documents.push_back(std::make_unique<document>());
    current = 0;
}

// The screen of the icon now in the variables, as it was left.
void showcurrent() {
    mousehide();
    forgetnotice();
    anchorset = 0;
    dropeditstates();
    setfillstyle(SOLID_FILL, 0);
    bar(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    setonionlayer();
    drawscreen(iconname);
    if (mode != MODE_PAINT) {
        setcolor(0);
        outtextxy(576, 96, drawmodes[MODE_PAINT].name);
        setcolor(15);
        outtextxy(576, 96, drawmodes[mode].name);
    }
    showcolor();
    if (mirrormode != MIRROR_OFF) showmirror(15);
    showoniontext();
    retitle();
}

}  // namespace

size_t documentcount() {
    return documents.empty() ? (imagebuf ? 1 : 0) : documents.size();
}

size_t currentdocument() {
    return current;
}

std::string documentname(size_t i) {
    return documents.empty() || i == current ? std::string(iconname) : documents[i]->name;
}

bool documentunsaved(size_t i) {
    if (documents.empty() || i == current) return unsaved();
    bool answer = false;
    swapin(*documents[current]);
    swapin(*documents[i]);
    answer = unsaved();
    swapin(*documents[i]);
    swapin(*documents[current]);
    return answer;
}

int finddocument(const std::string &name) {
    const std::string full = fullpath(name);
    for (size_t i = 0; i < documentcount(); ++i)
        if (fullpath(documentname(i)) == full) return static_cast<int>(i);
    return -1;
}

void keepcurrent() {
    if (!imagebuf) return;
    settlecurrent();
    makedocuments();
    keptfor = current;
    keeping = true;
    swapin(*documents[current]);
}

void afteropen(bool opened) {
    if (!keeping) return;
    keeping = false;
    if (opened) {
        documents.push_back(std::make_unique<document>());
        current = documents.size() - 1;
        setonionlayer();
        if (onionshown()) refreshgrid();
        showoniontext();
        return;
    }
    // Nothing was installed: the icon kept is put back as it was, screen and all.
    current = keptfor;
    swapin(*documents[current]);
}

void switchdocument(size_t i) {
    if (documents.empty() || i == current || i >= documents.size()) return;
    settlecurrent();
    swapin(*documents[current]);
    current = i;
    swapin(*documents[current]);
    showcurrent();
    // Its file may have been changed or removed by another program meanwhile.
    std::string change = diskchange(iconname);
    if (!change.empty()) tellfailed("Changed on disk", change);
}

void eachotherdocument(const std::function<void()> &each) {
    if (documents.empty()) return;
    swapin(*documents[current]);
    for (size_t i = 0; i < documents.size(); ++i) {
        if (i == current) continue;
        swapin(*documents[i]);
        each();
        swapin(*documents[i]);
    }
    swapin(*documents[current]);
}

std::vector<size_t> unsaveddocuments() {
    std::vector<size_t> found;
    if (unsaved()) found.push_back(current);
    for (size_t i = 0; i < documents.size(); ++i)
        if (i != current && documentunsaved(i)) found.push_back(i);
    return found;
}

bool opendocument(const std::string &name, std::string &reason) {
    int open = finddocument(name);
    if (open >= 0) {
        switchdocument(static_cast<size_t>(open));
        return true;
    }
    keepcurrent();
    bool opened = openicon(name, reason);
    afteropen(opened);
    return opened;
}

void documentpixels(size_t i, std::vector<uint8_t> &pixels, int &width, int &height) {
    bool other = !documents.empty() && i != current;
    if (other) {
        swapin(*documents[current]);
        swapin(*documents[i]);
    }
    iconpicture picture;
    std::string reason;
    decodeicon(imagebuf, imagelen, picture, reason);
    pixels = std::move(picture.pixels);
    width = picture.width;
    height = picture.height;
    if (other) {
        swapin(*documents[i]);
        swapin(*documents[current]);
    }
}

void renamedocument(size_t i, const std::string &name) {
    auto rename = [&name] {
        bool readonly = readonlyfile(iconname);
        std::string renamed = name;
        swapiconname(renamed);
        lockicon(iconname, readonly);
        notedisk(iconname);
    };
    if (documents.empty() || i == current) {
        rename();
        showfilename(iconname);
        retitle();
        return;
    }
    swapin(*documents[current]);
    swapin(*documents[i]);
    rename();
    swapin(*documents[i]);
    swapin(*documents[current]);
}

void resetdocuments() {
    documents.clear();
    current = 0;
    keeping = false;
}
