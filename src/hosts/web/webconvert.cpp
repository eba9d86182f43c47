// The converter's PNG on the page: Export PNG is the picture that pixomat-convert makes of the
// icon file, and a PNG brought to the page becomes the icon file that pixomat-convert makes of
// it, refused or mapped to the nearest colours as it does. The page passes bytes in memory it
// allocates and reads the result (or the reason) through the procedures below.
#include <emscripten.h>

#include <string>
#include <vector>

#include "convert/formats.h"
#include "hosts/web/hostweb.h"
#include "image/imageops.h"
#include "image/imagestore.h"

// The converter's own reader and writer of each of the two formats, called by name, so that
// the page carries none of the other formats.
using formatproc::readiconfile;
using formatproc::readpng;
using formatproc::writeiconfile;
using formatproc::writepng;

namespace {

std::vector<uint8_t> result;
std::string message;
// Clips come from the editor, whose icons are far smaller; the bound only keeps a stray text
// from asking for a huge picture.
constexpr int CLIP_LIMIT = 1024;

// Runs one conversion for the page, which then reads its outcome: the conversion writes its
// bytes to out and the reason it failed, or a note for the page when it has one, to text.
// Nothing of the conversion before stays. 1 when it succeeded, 0 when it did not.
template <typename conversion>
int handover(conversion convert) {
    result.clear();
    message.clear();
    return convert(result, message) ? 1 : 0;
}

}  // namespace

// The PNG of the icon the editor holds; false with the reason in webmessage.
extern "C" EMSCRIPTEN_KEEPALIVE int webexportpng() {
    return handover([](std::vector<uint8_t> &out, std::string &text) {
        if (!imagebuf) {
            text = "no icon is open";
            return false;
        }
        iconpicture icon;
        std::string note;
        convertoptions options;
        if (!readiconfile(imagebuf, imagelen, options, icon, note, text)) return false;
        return writepng(icon, options, "", out, text);
    });
}

// The icon file of a PNG; nearest maps other colours to the nearest, and webmessage then says
// how many pixels changed. False with the reason in webmessage.
extern "C" EMSCRIPTEN_KEEPALIVE int webimportpng(const uint8_t *data, int length, int nearest) {
    return handover([&](std::vector<uint8_t> &out, std::string &text) {
        iconpicture icon;
        convertoptions options;
        options.nearest = nearest != 0;
        std::string note;
        if (!readpng(data, static_cast<size_t>(length), options, icon, note, text)) return false;
        // As every read of the converter: the trailer from the PNG's chunk must leave a file
        // the editor opens.
        size_t filelength = iconpixelend(icon.width, icon.height) + icon.tail.size();
        if (filelength >= ICON_FILE_LIMIT) {
            text = "its icon file would hold " + std::to_string(filelength) +
                   " bytes, 65536 or more (the trailer and extra bytes are too long)";
            return false;
        }
        text = note;
        return writeiconfile(icon, options, "", out, text);
    });
}

// The clipboard's picture of a clip in the text form: the PNG the converter writes of it.
extern "C" EMSCRIPTEN_KEEPALIVE int webcliptopng(const char *text) {
    return handover([&](std::vector<uint8_t> &out, std::string &reason) {
        pixelarea a;
        if (!textoarea(text, CLIP_LIMIT, CLIP_LIMIT, a, reason)) return false;
        iconpicture icon;
        icon.width = a.w;
        icon.height = a.h;
        icon.pixels = std::move(a.pixels);
        return writepng(icon, convertoptions{}, "", out, reason);
    });
}

// The text form of the clip a PNG holds, read as the converter reads it; nearest as for
// webimportpng. False with the reason in webmessage.
extern "C" EMSCRIPTEN_KEEPALIVE int webpngtoclip(const uint8_t *data, int length, int nearest) {
    return handover([&](std::vector<uint8_t> &out, std::string &text) {
        iconpicture icon;
        convertoptions options;
        options.nearest = nearest != 0;
        std::string note;
        if (!readpng(data, static_cast<size_t>(length), options, icon, note, text)) return false;
        text = note;
        pixelarea a{icon.width, icon.height, std::move(icon.pixels)};
        std::string form = areatotext(a);
        out.assign(form.begin(), form.end());
        return true;
    });
}

bool webexportpicture(const std::vector<uint8_t> &icon, int scale, bool aspect,
                      std::vector<uint8_t> &picture, std::string &reason) {
    iconpicture read;
    std::string note;
    convertoptions options;
    options.scale = scale;
    options.aspect = aspect;
    if (!readiconfile(icon.data(), icon.size(), options, read, note, reason)) return false;
    return writepng(read, options, "", picture, reason);
}

extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t *webresult() {
    return result.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE int webresultlength() {
    return static_cast<int>(result.size());
}

extern "C" EMSCRIPTEN_KEEPALIVE const char *webmessage() {
    return message.c_str();
}
