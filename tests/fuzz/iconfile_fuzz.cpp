// Fuzzes the icon file check and load: any bytes either are refused with a reason or make an
// icon that encodes back to the same bytes (but for bits that belong to no pixel), and the image
// store loads a file exactly when the check accepts it, keeps its bytes, and shows an icon of an
// editable size in the preview and captures it back without changing a pixel.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/script/hostscript.h"
#include "image/iconfile.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "scratch.h"

namespace {

std::string dir, iconpath;

void startonce() {
    if (!dir.empty()) return;
    dir = fuzzscratchdir();
    iconpath = dir + "/fuzz.ico";
    std::string script = dir + "/empty.txt";
    std::fclose(std::fopen(script.c_str(), "wb"));
    setenv("PIXOMAT_SCRIPT", script.c_str(), 1);
    registerhost(&scripthost);
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) std::abort();
    std::atexit([] {
        closegraph();
        std::remove(iconpath.c_str());
        std::remove((dir + "/empty.txt").c_str());
        rmdir(dir.c_str());
    });
}

// Whether two icon files of the same length hold the same bytes but for the bits of a plane
// row past the row's last pixel, which belong to no pixel.
bool sameicon(const uint8_t *a, const uint8_t *b, size_t length) {
    int16_t w = iconwidth(b), h = iconheight(b);
    size_t bytes = planebytes(w), end = iconpixelend(w, h);
    uint8_t lastmask = static_cast<uint8_t>(0xFF << (8 * bytes - static_cast<size_t>(w)));
    if (std::memcmp(a, b, ICON_HEADER) != 0 || std::memcmp(a + end, b + end, length - end) != 0)
        return false;
    for (size_t row = ICON_HEADER; row < end; row += bytes)
        if (std::memcmp(a + row, b + row, bytes - 1) != 0 ||
            ((a[row + bytes - 1] ^ b[row + bytes - 1]) & lastmask) != 0)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    startonce();
    const char *fault = iconfault(data, size);
    iconpicture icon;
    std::string reason;
    bool decoded = decodeicon(data, size, icon, reason);
    if (decoded != !fault) std::abort();
    if (decoded && !sameicon(encodeicon(icon).data(), data, size)) std::abort();

    FILE *f = std::fopen(iconpath.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
    bool malformed = false;
    bool loaded = loadimage(iconpath.c_str(), reason, malformed);
    if (loaded != !fault || malformed != !!fault) std::abort();
    if (!loaded) return 0;
    if (imagelen != size || std::memcmp(imagebuf, data, size) != 0) std::abort();
    if (iconw <= ICON_MAX_WIDTH && iconh <= ICON_MAX_HEIGHT) {
        showimage();
        captureimage();
        if (!sameicon(imagebuf, data, size)) std::abort();
        bool wrongsize;
        if (!reloadimage(iconpath.c_str(), reason, wrongsize)) std::abort();
    }
    freeimage();
    return 0;
}
