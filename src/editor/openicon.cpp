// Opening an icon in the running editor, the one way every open goes: the start screen, the
// commands open, new and save as, a file dropped on the window, and the start-up itself. The
// icon's size can differ from the last one's, so the screen set-up runs again for it, with the
// editor state, the undo history and the unsaved state begun afresh. The name is kept here, so
// that iconname stays valid whoever asked for the open.
#include <cstdio>
#include <string>
#include <vector>

#include "dialogs/dialogs.h"
#include "editor/conflicts.h"
#include "editor/documents.h"
#include "editor/editstate.h"
#include "editor/iconset.h"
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

std::string openname;

// The editor screen for the icon now in the image buffer, under its name.
void setupicon(const std::string &name) {
    openname = tidypath(name);
    iconname = openname.c_str();
    setfillstyle(SOLID_FILL, 0);
    bar(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    drawscreen(iconname);
    beginicon();
    retitle();
}

// The image of the icon being left, kept out of the store until the new one is in place.
storedimage takeimage() {
    return installimage({});
}

void putback(const storedimage &old) {
    delete[] installimage(old).buf;
}

}  // namespace

bool readicon(const char *file, std::string &reason) {
    storedimage old = takeimage();
    bool malformed;
    if (loadimage(file, reason, malformed)) {
        if (iconfits(iconw, iconh)) {
            delete[] old.buf;
            return true;
        }
        reason = sizetoolarge();
    }
    putback(old);
    return false;
}

void swapiconname(std::string &name) {
    std::string now = iconname;
    openname = std::move(name);
    name = std::move(now);
    iconname = openname.c_str();
}

void renameicon(const std::string &name) {
    droprecovery();
    openname = tidypath(name);
    iconname = openname.c_str();
    lockicon(iconname, false);
    marksaved();
    resetrecovery();
    retitle();
    showfilename(iconname);
    noterecent(iconname);
}

bool openicon(const std::string &name, std::string &reason) {
    if (ispicture(name)) return openpicture(name, reason);
    bool readonly;
    if (!mayopen(name.c_str(), readonly)) {
        reason = name + " is open in another editor.";
        return false;
    }
    if (!readicon(name.c_str(), reason)) return false;
    mousehide();
    setupicon(name);
    lockicon(iconname, readonly);
    noterecent(iconname);
    announcerecovery(iconname);
    std::string copy, when;
    if (newercopy(iconname, copy, when) &&
        askquestion("Recovered drawing",
                    "A recovery copy of " + openname + " from " + when +
                        " is newer than the file. Restore it (unsaved), or keep the file as it is?",
                    {"Restore", "Keep the file"}, 1, 1) == 0) {
        std::string fault;
        if (!restoreicon(name, copy, fault)) tellfailure("Not restored", fault);
    }
    showstatefault();
    loadconflicts(iconname);
    return true;
}

void newicon(const std::string &name, int16_t width, int16_t height) {
    storedimage old = takeimage();
    delete[] old.buf;
    createimage(width, height);
    mousehide();
    setupicon(name);
    lockicon(iconname, false);
}

bool restoreicon(const std::string &name, const std::string &copy, std::string &reason,
                 bool named) {
    std::vector<uint8_t> data, filebytes;
    std::string fault;
    if (named ? !readwholefile(copy.c_str(), ICON_FILE_LIMIT, data, fault)
              : !readrecovery(copy, ICON_FILE_LIMIT, data, fault)) {
        reason = "Unable to open the recovery copy " + copy + ". " + fault;
        return false;
    }
    if (const char *bad = iconfault(data.data(), data.size())) {
        reason = "Invalid recovery copy " + copy + ": " + bad + ".";
        return false;
    }
    if (!iconfits(iconwidth(data.data()), iconheight(data.data()))) {
        reason = "Invalid recovery copy " + copy + ": " + sizetoolarge();
        return false;
    }
    // The copy's changes are unsaved against the icon as its file holds it; an icon never
    // saved is a blank one of the copy's size.
    if (!readwholefile(name.c_str(), ICON_FILE_LIMIT, filebytes, fault) ||
        iconfault(filebytes.data(), filebytes.size())) {
        iconpicture blank;
        blank.width = iconwidth(data.data());
        blank.height = iconheight(data.data());
        blank.pixels.assign(static_cast<size_t>(blank.width) * blank.height, 0);
        filebytes = encodeicon(blank);
    }
    replaceimage(data.data(), data.size());
    mousehide();
    setupicon(name);
    lockicon(iconname, false);
    marksavedas(filebytes.data(), filebytes.size());
    adoptrecovery(copy);
    showunsaved();
    noterecent(iconname);
    return true;
}

bool choosestart(const std::string &reason, bool fornew) {
    startoffer offer;
    offer.reason = reason;
    offer.iconopen = imagebuf != nullptr;
    offer.fornew = fornew;
    offer.recent = recenticons();
    for (std::string &icon : offer.recent) icon = tidypath(icon);
    auto listrecovered = [&offer] {
        offer.recovered.clear();
        for (const auto &c : recoveredcopies())
            offer.recovered.push_back({c.icon, c.copy, c.when, c.shown});
    };
    listrecovered();
    if (offer.reason.empty()) offer.reason = takestatefault();
    if (offer.iconopen) offer.folder = folderof(iconname);
    for (;;) {
        startchoice choice = startscreen(offer);
        std::string fault;
        switch (choice.kind) {
            case startchoice::LEAVE:
                return false;
            case startchoice::DISMISS:
                // The list goes on at the same row, now the next drawing.
                offer.fornew = false;
                offer.recoveredat = 0;
                for (size_t i = 0; i < offer.recovered.size(); ++i)
                    if (offer.recovered[i].copy == choice.copy)
                        offer.recoveredat = static_cast<int>(i);
                if (!dismissrecovery(choice.copy, offer.reason)) break;
                offer.reason.clear();
                listrecovered();
                break;
            case startchoice::NEW: {
                // Two open icons never share a file.
                if (finddocument(choice.name) >= 0) {
                    offer.fornew = true;
                    offer.reason = choice.name + " is open already: Ctrl+O goes back to it.";
                    std::fprintf(stderr, "%s\n", offer.reason.c_str());
                    offer.name = choice.name;
                    break;
                }
                // Its first save would replace a file of that name unread.
                if (nameexists(choice.name.c_str()) && !askreplace(choice.name.c_str())) {
                    offer.fornew = true;
                    offer.reason.clear();
                    offer.name = choice.name;
                    break;
                }
                keepcurrent();
                newicon(choice.name, choice.width, choice.height);
                afteropen(true);
                return true;
            }
            case startchoice::OPEN:
            case startchoice::RESTORE: {
                // An icon open already is switched to; a failed open goes back to the icon
                // being edited, which is as it was.
                std::string name = tidypath(choice.name);
                if (choice.kind == startchoice::OPEN && finddocument(name) >= 0) {
                    switchdocument(static_cast<size_t>(finddocument(name)));
                    return true;
                }
                keepcurrent();
                bool opened = choice.kind == startchoice::OPEN
                                  ? openicon(name, fault)
                                  : restoreicon(name, choice.copy, fault);
                afteropen(opened);
                if (opened) return true;
                offer.reason = fault;
                offer.name = choice.name;
                offer.recoveredat = -1;
                break;
            }
        }
    }
}
