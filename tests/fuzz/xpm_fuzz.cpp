// Fuzzes the converter's XPM reader: any bytes are either refused with a reason or give an icon
// the editor opens, whose own XPM reads back as the same icon, its see-through pixels (None)
// among them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    convertoptions options;
    options.from = FORMAT_XPM;
    iconpicture icon;
    std::string note, reason;
    if (!readicon(FORMAT_XPM, data, size, options, icon, note, reason)) {
        if (reason.empty()) std::abort();
        return 0;
    }
    if (!sizefault(icon.width, icon.height).empty()) std::abort();
    std::vector<uint8_t> clear;
    if (!seethrough(FORMAT_XPM, data, size, options, icon, clear, reason)) std::abort();
    convertoptions out;
    out.clear = &clear;
    std::vector<uint8_t> xpm;
    if (!writeicon(FORMAT_XPM, icon, out, "fuzz", false, xpm, reason)) std::abort();
    iconpicture back;
    std::vector<uint8_t> backclear;
    if (!readicon(FORMAT_XPM, xpm.data(), xpm.size(), options, back, note, reason) ||
        back.width != icon.width || back.height != icon.height || back.pixels != icon.pixels ||
        !seethrough(FORMAT_XPM, xpm.data(), xpm.size(), options, back, backclear, reason) ||
        backclear != clear)
        std::abort();
    return 0;
}
