// Fuzzes the icon file check and load: any bytes either are refused with a reason or make an
// icon whose encoding decodes to the same pixels and tail, and the image store loads a file exactly
// when the check accepts it, keeps its bytes, and shows an icon of an editable size in the
// preview and captures it back without changing a pixel.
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

namespace {

std::string dir, iconpath;

void startonce() {
    if (!dir.empty()) return;
    // Memory-backed when it can be: the targets write a file on every run.
    std::string pattern =
        std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/pixomat-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    startonce();
    const char *fault = iconfault(data, size);
    iconpicture icon;
    std::string reason;
    bool decoded = decodeicon(data, size, icon, reason);
    if (decoded != !fault) std::abort();
    if (decoded) {
        for (uint8_t p : icon.pixels)
            if (p > 15) std::abort();
        // Encoding gives the same bytes but for the bits past a plane row's last pixel.
        std::vector<uint8_t> again = encodeicon(icon);
        iconpicture back;
        if (again.size() != size || std::memcmp(again.data(), data, ICON_HEADER) != 0 ||
            !decodeicon(again.data(), again.size(), back, reason) || back.pixels != icon.pixels ||
            back.tail != icon.tail)
            std::abort();
    }

    FILE *f = std::fopen(iconpath.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
    loadresult loaded = loadimage(iconpath.c_str());
    if ((loaded == LOAD_OK) != !fault) std::abort();
    if (loaded != LOAD_OK) return 0;
    if (imagelen != size || std::memcmp(imagebuf, data, size) != 0) std::abort();
    if (iconw <= ICON_MAX_WIDTH && iconh <= ICON_MAX_HEIGHT) {
        showimage();
        captureimage();
        // The bits of a plane row past the last pixel belong to no pixel.
        iconpicture shown;
        if (!decodeicon(imagebuf, imagelen, shown, reason) || shown.pixels != icon.pixels)
            std::abort();
        if (reloadimage(iconpath.c_str()) != RELOAD_OK) std::abort();
    }
    freeimage();
    return 0;
}
