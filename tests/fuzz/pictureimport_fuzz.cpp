// Fuzzes the converter's BMP and PCX readers: any bytes are either refused with a reason or give
// an icon the editor opens, which the same format writes and reads back as the same pixels. The
// first byte chooses the format and whether other colours map to the nearest.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    convertformat format = data[0] & 1 ? FORMAT_PCX : FORMAT_BMP;
    convertoptions options;
    options.nearest = data[0] & 2;
    iconpicture icon;
    std::string note, reason;
    if (!readicon(format, data + 1, size - 1, options, icon, note, reason)) {
        if (reason.empty()) std::abort();
        return 0;
    }
    if (!sizefault(icon.width, icon.height).empty()) std::abort();
    std::vector<uint8_t> out;
    iconpicture back;
    if (!writeicon(format, icon, options, "FUZZ", false, out, reason) ||
        !readicon(format, out.data(), out.size(), convertoptions{}, back, note, reason) ||
        back.width != icon.width || back.height != icon.height || back.pixels != icon.pixels)
        std::abort();
    return 0;
}
