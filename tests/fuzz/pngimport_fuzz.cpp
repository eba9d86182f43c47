// Fuzzes the converter's PNG import: any bytes are either refused with a reason or give an
// icon the editor opens, whose own PNG reads back as the same icon; with nearest colours on,
// every picture the exact import takes gives the same icon again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/convert.h"

namespace {

bool sameicon(const iconpicture &a, const iconpicture &b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels && a.tail == b.tail;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    convertoptions options;
    options.from = FORMAT_PNG;
    options.background = static_cast<int>(size % 16);
    iconpicture icon;
    std::string note, reason;
    bool exact = readicon(FORMAT_PNG, data, size, options, icon, note, reason);
    if (!exact && reason.empty()) std::abort();
    options.nearest = true;
    iconpicture near;
    std::string nearnote, nearreason;
    bool mapped = readicon(FORMAT_PNG, data, size, options, near, nearnote, nearreason);
    if (exact && (!mapped || !sameicon(icon, near))) std::abort();
    if (!mapped) return 0;
    if (!sizefault(near.width, near.height).empty()) std::abort();
    for (uint8_t p : near.pixels)
        if (p > 15) std::abort();
    std::vector<uint8_t> png;
    iconpicture back;
    long changed = 0;
    if (!icontopng(near, 1, false, png, reason) ||
        !pngtoicon(png.data(), png.size(), false, 0, back, changed, reason) ||
        !sameicon(near, back) || changed != 0)
        std::abort();
    return 0;
}
