// The program's entry: registers the hosts this build links, in order of preference, and runs
// the editor, with the converter's PNG reader as its picture importer and its PNG writer as
// its picture exporter. The page's program has
// the canvas host alone, and the converter's PNG writer as its picture exporter.
#include "app/startup.h"
#if PIXOMAT_WEB
#include "hosts/web/hostweb.h"
#else
#include "hosts/script/hostscript.h"
#endif
#if PIXOMAT_PICTURES
#include "convert/convert.h"
#include "platform/host.h"
#endif
#if PIXOMAT_WINDOW
#include "hosts/sdl/hostsdl.h"
#endif

#if PIXOMAT_PICTURES
namespace {

// A PNG as the converter reads it, its icon as the converter writes it.
bool importpng(const std::vector<uint8_t> &picture, bool nearest, std::vector<uint8_t> &icon,
               bool &mappable, std::string &reason) {
    convertoptions options;
    options.nearest = nearest;
    // The window asks instead of pointing at the command line's option.
    options.nearesthint = false;
    iconpicture read;
    std::string note;
    mappable = false;
    if (!readicon(FORMAT_PNG, picture.data(), picture.size(), options, read, note, reason)) {
        if (!nearest) {
            convertoptions mapped = options;
            mapped.nearest = true;
            std::string ignored;
            mappable =
                readicon(FORMAT_PNG, picture.data(), picture.size(), mapped, read, note, ignored);
        }
        return false;
    }
    return writeicon(FORMAT_ICON, read, options, "", false, icon, reason);
}

// The icon as the converter writes a PNG of it.
bool exportpng(const std::vector<uint8_t> &icon, int scale, bool aspect,
               std::vector<uint8_t> &picture, std::string &reason) {
    convertoptions options;
    options.scale = scale;
    options.aspect = aspect;
    iconpicture read;
    std::string note;
    if (!readicon(FORMAT_ICON, icon.data(), icon.size(), options, read, note, reason)) return false;
    return writeicon(FORMAT_PNG, read, options, "", false, picture, reason);
}

}  // namespace
#endif

int main(int argc, char **argv) {
#if PIXOMAT_WEB
    registerhost(&webhost);
    pictureexporter = webexportpicture;
#else
    registerhost(&scripthost);
#endif
#if PIXOMAT_PICTURES
    pictureimporter = importpng;
    pictureexporter = exportpng;
#endif
#if PIXOMAT_WINDOW
    registerhost(&sdlhost);
#endif
    return pixomatmain(argc, argv);
}
