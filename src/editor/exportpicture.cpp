// The icon exported as a PNG beside its file (NAME.png for NAME.ICO) through the program's
// picture exporter, after the small screen has asked the pixel size and the 4:3 rows. An
// existing file is replaced only after the question, and through the same save that writes
// icons, so a failed export leaves it as it was; a failure is told on screen and on standard
// error. A host that hands pictures to the user itself (the page's download) gets it instead
// of the file.
#include <cstdio>
#include <string>
#include <vector>

#include "dialogs/dialogs.h"
#include "dialogs/exportchoice.h"
#include "editor/editstate.h"
#include "image/imagestore.h"
#include "platform/files.h"
#include "platform/host.h"

namespace {

// The choices stay for the run, so the next export asks with the last ones.
int exportscale = 1;
bool exportaspect = false;

void failed(const std::string &reason) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    tellfailure("Not exported", reason);
}

}  // namespace

std::string pictureforicon(const std::string &icon) {
    return joinpath(folderpart(icon), namestem(icon) + ".png");
}

void exportpicture() {
    const std::string file = pictureforicon(iconname);
    if (!pictureexporter) {
        failed(file + ": this program does not write pictures.");
        return;
    }
    if (!chooseexport(file, exportscale, exportaspect)) return;
    std::vector<uint8_t> png, icon(imagebuf, imagebuf + imagelen);
    std::string reason;
    if (!pictureexporter(icon, exportscale, exportaspect, png, reason)) {
        failed("Unable to make " + file + ". " + reason);
        return;
    }
    if (activehost && activehost->givepicture) {
        const std::string name = finalname(file);
        if (!activehost->givepicture(name, png, reason))
            failed("Unable to hand over " + name + ". " + reason);
        else
            std::fprintf(stderr, "Exported %s\n", name.c_str());
        return;
    }
    if (nameexists(file.c_str()) && !askreplace(file.c_str())) return;
    if (!replacefile(file.c_str(), png.data(), png.size(), reason)) {
        failed("Unable to write " + file + ". " + reason);
        return;
    }
    std::fprintf(stderr, "Exported %s\n", file.c_str());
}
