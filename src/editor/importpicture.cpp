// A picture brought in as a new icon through the program's picture importer: dropped on the
// window, or opened in any other way (a PNG is known by its signature). The icon takes the
// picture's name with .ICO in the picture's folder and starts with its changes unsaved, so that
// nothing is written until the user saves it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "dialogs/dialogs.h"
#include "editor/documents.h"
#include "editor/editstate.h"
#include "editor/recovery.h"
#include "image/foreignicon.h"
#include "image/iconfile.h"
#include "image/imagestore.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "screen/layout.h"

namespace {

// More than any PNG of the largest icon enlarged, which the importer refuses anyway.
constexpr size_t PICTURE_LIMIT = 64 * 1024 * 1024;

const char NOTBROUGHTIN[] = "Not brought in";

std::string lowered(std::string text) {
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The icon a picture becomes: its upper-case stem with .ICO, beside it.
std::string iconfor(const std::string &picture) {
    std::string stem = namestem(picture);
    for (char &c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return joinpath(folderpart(picture), stem + ".ICO");
}

// A reason as the end of a sentence.
std::string sentence(const std::string &reason) {
    return !reason.empty() && reason.back() == '.' ? reason : reason + ".";
}

}  // namespace

bool ispicture(const std::string &path) {
    std::vector<uint8_t> start;
    std::string reason;
    int w, h;
    if (readwholefile(path.c_str(), 24, start, reason) &&
        pngpicture(start.data(), start.size(), w, h))
        return true;
    return lowered(nameextension(path)) == ".png";
}

namespace {

// The icon file's bytes of the picture, through the importer; false with the reason, or with
// an empty reason when the user would not have its colours mapped.
bool picturebytes(const std::string &file, std::vector<uint8_t> &icon, std::string &reason) {
    std::vector<uint8_t> data;
    if (!pictureimporter) {
        reason = file + ": this program does not read pictures.";
        return false;
    }
    if (!readwholefile(file.c_str(), PICTURE_LIMIT, data, reason)) {
        reason = "Unable to open " + file + ". " + reason;
        return false;
    }
    bool mappable = false;
    if (pictureimporter(data, false, icon, mappable, reason)) return true;
    if (!mappable) {
        reason = file + ": " + sentence(reason);
        return false;
    }
    if (askquestion("Colours outside the 16",
                    file + ": " + sentence(reason) +
                        " Map every such colour to the nearest of the 16 colours?",
                    {"Nearest", "Cancel"}, 0, 1) != 0) {
        reason.clear();
        return false;
    }
    if (!pictureimporter(data, true, icon, mappable, reason)) {
        reason = file + ": " + sentence(reason);
        return false;
    }
    return true;
}

// The icon of the picture's bytes in place, under name, its changes unsaved.
void installpicture(const std::string &name, const std::vector<uint8_t> &icon) {
    newicon(name, iconwidth(icon.data()), iconheight(icon.data()));
    // The picture's bytes in place of the blank icon, which may differ in its trailer.
    replaceimage(icon.data(), icon.size());
    setfillstyle(SOLID_FILL, 0);
    bar(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    drawscreen(iconname);
    // No file holds it yet: unsaved whatever its pixels.
    marksavedas(nullptr, 0);
    showunsaved();
}

// Its first save would replace a file of that name unread, so that is asked first.
bool mayname(const std::string &name) {
    return !nameexists(name.c_str()) || askreplace(name.c_str());
}

}  // namespace

void importpicture(const std::string &path) {
    const std::string file = tidypath(path);
    std::vector<uint8_t> icon;
    std::string reason;
    if (!picturebytes(file, icon, reason)) {
        if (!reason.empty()) {
            std::fprintf(stderr, "%s\n", reason.c_str());
            tellfailure(NOTBROUGHTIN, reason);
        }
        return;
    }
    const std::string name = iconfor(file);
    if (!mayname(name)) return;
    // The icon open stays open beside it.
    keepcurrent();
    installpicture(name, icon);
    afteropen(true);
}

bool openpicture(const std::string &path, std::string &reason) {
    const std::string file = tidypath(path);
    std::vector<uint8_t> icon;
    if (!picturebytes(file, icon, reason)) {
        if (reason.empty()) reason = file + " was not brought in: its colours were not mapped.";
        std::fprintf(stderr, "%s\n", reason.c_str());
        return false;
    }
    const std::string name = iconfor(file);
    if (!mayname(name)) {
        reason = file + " was not brought in: " + name + " is kept as it is.";
        return false;
    }
    installpicture(name, icon);
    noterecent(iconname);
    return true;
}
