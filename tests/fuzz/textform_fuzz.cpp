// Fuzzes the converter's text form: any bytes are either refused with a reason or give an icon
// the editor opens, whose own text form reads back as the same icon.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    convertoptions options;
    options.from = FORMAT_TXT;
    iconpicture icon;
    std::string note, reason;
    if (!readicon(FORMAT_TXT, data, size, options, icon, note, reason)) {
        if (reason.empty()) std::abort();
        return 0;
    }
    if (!sizefault(icon.width, icon.height).empty()) std::abort();
    std::vector<uint8_t> text = icontotext(icon);
    iconpicture back;
    if (!texttoicon(text.data(), text.size(), back, reason) || back.width != icon.width ||
        back.height != icon.height || back.pixels != icon.pixels || back.tail != icon.tail)
        std::abort();
    return 0;
}
