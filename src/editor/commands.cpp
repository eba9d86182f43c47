// The commands: the one key dispatch over the command table; colour choice by key, right button
// and palette; the mode cycle and the mode keys; save, reload, clear and quit; undo and redo; the
// close request. The status line's colour swatch and mode name always show drawcolor and mode. A
// save or reload that fails leaves the editor running with the drawing intact, says why in a box
// and on standard error, and leaves a notice under the size labels.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/dialogs.h"
#include "editor/conflicts.h"
#include "editor/diskcheck.h"
#include "editor/documents.h"
#include "editor/editcommands.h"
#include "editor/editstate.h"
#include "editor/history.h"
#include "editor/iconset.h"
#include "editor/iconsize.h"
#include "editor/lockfile.h"
#include "editor/recovery.h"
#include "image/imagestore.h"
#include "platform/endrequest.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "screen/layout.h"

namespace {

char notice[25];

void showrestored() {
    showimage();
    refreshgrid();
}

}  // namespace

namespace {

void showmode(int16_t m) {
    setcolor(0);
    outtextxy(576, 96, drawmodes[mode].name);
    mode = m;
    setcolor(15);
    outtextxy(576, 96, drawmodes[mode].name);
}

}  // namespace

void nextmode() {
    int16_t next = mode;
    do next = static_cast<int16_t>((next + 1) % MODE_COUNT);
    while (!drawmodes[next].classic);
    showmode(next);
}

// A mode of the cycle is reached by the Alt+M presses that lead to it, so that the status line
// comes out as they leave it; another is shown at once.
void choosemode(int16_t m) {
    if (!drawmodes[m].classic) {
        showmode(m);
        return;
    }
    while (mode != m) nextmode();
}

namespace {

// Whether name is the icon file itself under any spelling.
bool sameasicon(const std::string &name) {
    return samefile(name.c_str(), iconname);
}

// Saving to the icon file opened read-only is refused; under another name it goes on.
bool refusedreadonly(const char *name) {
    if (!readonlyfile(name)) return false;
    tellfailed("Read-only: not saved", std::string(name) +
                                           " is open read-only: not saved. Ctrl+S saves under "
                                           "another name.");
    return true;
}

}  // namespace

bool saveascommand() {
    std::string folder = folderof(iconname), chosen;
    for (;;) {
        if (!browsefolder(folder, true, finalname(iconname), chosen)) return false;
        chosen = tidypath(chosen);
        // Two open icons never share a file.
        if (int open = finddocument(chosen);
            open >= 0 && static_cast<size_t>(open) != currentdocument()) {
            tellfailed("Not saved", chosen + " is open as another icon: not saved.");
            return false;
        }
        if (!sameasicon(chosen)) break;
        if (refusedreadonly(chosen.c_str())) return false;
        int answer = mayreplace(chosen.c_str());
        if (answer == REPLACE_CANCEL) return false;
        if (answer == REPLACE_OVERWRITE) break;
    }
    std::string reason;
    if (!saveimage(chosen.c_str(), reason)) {
        tellfailed("Save failed", reason);
        return false;
    }
    renameicon(chosen);
    notedisk(iconname);
    return true;
}

// Alt+X quits at once wherever nothing is lost by it: without unsaved changes, in a session
// that keeps no copy, or when the copy is written. When a desktop session cannot write its
// copy, quitting would lose the drawing, so it asks first.
namespace {

// The open icons in words: "A", "A and B", "A, B and C".
std::string namelist(const std::vector<size_t> &which) {
    std::string text;
    for (size_t i = 0; i < which.size(); ++i) {
        if (i > 0) text += i + 1 == which.size() ? " and " : ", ";
        text += documentname(which[i]);
    }
    return text;
}

// Saves each of the open icons in turn, each shown as it is saved; quits only when every save
// succeeded (a failed one stays in front, with its notice).
void saveall(const std::vector<size_t> &which) {
    for (size_t i : which) {
        switchdocument(i);
        if (!savecommand()) return;
    }
    quitflag = 1;
}

// Several icons open: one question about all of those with unsaved changes.
void asksaveall(const std::vector<size_t> &which, const std::string &text) {
    switch (askquestion("Unsaved changes", text, {"Save all", "Don't save", "Cancel"}, 0, 2)) {
        case 0:
            saveall(which);
            break;
        case 1:
            quitflag = 1;
            break;
        default:
            break;
    }
}

// Alt+X with several icons open: as for one, with every copy written before it quits.
void quitall() {
    quitflag = 1;
    std::vector<size_t> which = unsaveddocuments();
    if (which.empty() || !activehost || !activehost->desktop) return;
    std::string path, reason;
    bool written = !unsaved() || writerecovery(path, reason);
    eachotherdocument([&] {
        if (written && unsaved()) written = writerecovery(path, reason);
    });
    if (written) return;
    quitflag = 0;
    asksaveall(which, "The recovery copies cannot be written (" + path + ": " + reason +
                          "), so quitting loses the changes to " + namelist(which) +
                          ". Save them before quitting?");
}

}  // namespace

void quitcommand() {
    notequit("quit with Alt+X");
    if (documentcount() > 1) {
        quitall();
        return;
    }
    quitflag = 1;
    if (!unsaved() || !activehost || !activehost->desktop) return;
    std::string path, reason;
    if (writerecovery(path, reason)) return;
    quitflag = 0;
    switch (askquestion("Unsaved changes",
                        "The recovery copy cannot be written (" + path + ": " + reason +
                            "), so quitting loses the changes. Save them to " + iconname +
                            " before quitting?",
                        {"Save", "Don't save", "Cancel"}, 0, 2)) {
        case 0:
            if (savecommand()) quitflag = 1;
            break;
        case 1:
            quitflag = 1;
            break;
        default:
            break;
    }
}

void showcolor() {
    setcolor(drawcolor);
    outtextxy(504, 96, "\xDB");
    showfillpattern();
}

bool savecommand() {
    if (refusedreadonly(iconname)) return false;
    switch (mayreplace(iconname)) {
        case REPLACE_SAVEAS:
            return saveascommand();
        case REPLACE_CANCEL:
            return false;
        default:
            break;
    }
    std::string reason;
    if (!saveimage(iconname, reason)) {
        tellfailed("Save failed", reason);
        return false;
    }
    notedisk(iconname);
    marksaved();
    droprecovery();
    noterecent(iconname);
    conflictssaved(iconname);
    return true;
}

void reloadcommand() {
    std::string reason;
    bool wrongsize;
    if (!reloadimage(iconname, reason, wrongsize)) {
        tellfailed(wrongsize ? "Not an icon of this size" : "Load failed", reason);
        return;
    }
    refreshgrid();
    marksaved();
    notedisk(iconname);
}

void closecommand() {
    notequit(
        "the window was asked to close (by its close button, the window manager or another "
        "program)");
    if (documentcount() > 1) {
        std::vector<size_t> which = unsaveddocuments();
        if (which.empty())
            quitflag = 1;
        else
            asksaveall(which, "Save the changes to " + namelist(which) + " before closing?");
        return;
    }
    if (!unsaved()) {
        quitflag = 1;
        return;
    }
    switch (asksave(iconname, "closing")) {
        case ANSWER_SAVE:
            if (savecommand()) quitflag = 1;
            break;
        case ANSWER_DISCARD:
            quitflag = 1;
            break;
        default:
            break;
    }
}

void dropcommand(const std::string &path) {
    recentwanted = true;
    if (ispicture(path)) {
        importpicture(path);
        return;
    }
    std::string reason;
    if (!opendocument(tidypath(path), reason)) tellfailure("Not opened", reason);
}

void waitrelease(int16_t bit) {
    int16_t x, y, b;
    do mouseread(&x, &y, &b);
    while (b & bit);
}

void nextcolor() {
    drawcolor = static_cast<int16_t>((drawcolor + 1) % 16);
}

void pickcolor(int16_t x, int16_t y) {
    // Swatch columns count from the column left of the panel.
    drawcolor = static_cast<int16_t>(
        (8 * ((y - PALETTE_TOP) / SWATCH_HEIGHT) + (x - (PANEL_LEFT - 1)) / SWATCH_WIDTH) % 16);
}

void warppointer() {
    screenpos p = cellcentre(curx, cury);
    mousesetpos(p.x, p.y);
}

void colourcommand() {
    nextcolor();
    showcolor();
}

void clearcommand() {
    clearimage();
    refreshgrid();
}

void startcommand(bool fornew) {
    recentwanted = true;
    choosestart("", fornew);
}

void undocommand() {
    if (undochange())
        showrestored();
    else
        undoresize();
}

void redocommand() {
    if (redochange())
        showrestored();
    else
        redoresize();
}

// Every key goes through the one command table; the pointer follows the cursor after any key.
void keycommand(int16_t code) {
    runeditcommand(code);
    if (code != 0) warppointer();
}

void rightclick() {
    mouseread(&mousex, &mousey, &buttons);
    waitrelease(2);
    if (onpalette(mousex, mousey))
        pickcolor(mousex, mousey);
    else
        nextcolor();
    showcolor();
}

void paletteclick() {
    waitrelease(1);
    pickcolor(mousex, mousey);
    showcolor();
}

void tellfailed(const char *notice, const std::string &reason) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    tellfailure(notice, reason);
    shownotice(notice);
}

void shownotice(const char *text) {
    clearnotice();
    size_t length = std::min(std::strlen(text), sizeof notice - 1);
    std::memcpy(notice, text, length);
    notice[length] = 0;
    setcolor(12);
    outtextxy(PANEL_LEFT, 136, notice);
}

void forgetnotice() {
    notice[0] = 0;
}

void clearnotice() {
    if (!notice[0]) return;
    setcolor(0);
    outtextxy(PANEL_LEFT, 136, notice);
    notice[0] = 0;
}
