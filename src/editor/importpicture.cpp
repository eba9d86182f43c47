// A picture dropped on the window, brought in as a new icon through the program's picture
// importer. The icon takes the picture's name with .ICO in the picture's folder and starts
// with its changes unsaved, so that nothing is written until the user saves it.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/dialogs.h"
#include "editor/editstate.h"
#include "editor/recovery.h"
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
    std::filesystem::path p(picture);
    std::string stem = p.stem().string();
    for (char &c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return (p.parent_path() / (stem + ".ICO")).string();
}

// A reason as the end of a sentence.
std::string sentence(const std::string &reason) {
    return !reason.empty() && reason.back() == '.' ? reason : reason + ".";
}

}  // namespace

bool ispicture(const std::string &path) {
    return lowered(std::filesystem::path(path).extension().string()) == ".png";
}

void importpicture(const std::string &path) {
    const std::string file = shortname(path);
    std::vector<uint8_t> data, icon;
    std::string reason;
    if (!pictureimporter) {
        tellfailure(NOTBROUGHTIN, file + ": this program does not read pictures.");
        return;
    }
    if (!readwholefile(file.c_str(), PICTURE_LIMIT, data, reason)) {
        tellfailure(NOTBROUGHTIN, "Unable to open " + file + ". " + reason);
        return;
    }
    bool mappable = false;
    if (!pictureimporter(data, false, icon, mappable, reason)) {
        if (!mappable) {
            tellfailure(NOTBROUGHTIN, file + ": " + sentence(reason));
            return;
        }
        if (askquestion("Colours outside the 16",
                        file + ": " + sentence(reason) +
                            " Map every such colour to the nearest of the 16 colours?",
                        {"Nearest", "Cancel"}, 0, 1) != 0)
            return;
        if (!pictureimporter(data, true, icon, mappable, reason)) {
            tellfailure(NOTBROUGHTIN, file + ": " + sentence(reason));
            return;
        }
    }
    const std::string name = iconfor(file);
    if (!mayleave("bringing in a picture")) return;
    // Its first save would replace a file of that name unread.
    struct stat st;
    if (lstat(name.c_str(), &st) == 0 && !askreplace(name.c_str())) return;
    leaveicon();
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
