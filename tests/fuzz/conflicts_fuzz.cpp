// Fuzzes the conflict list's reader, which the editor runs on the file beside an icon it opens:
// the first two bytes give the icon's size, the rest is the list. Any bytes are either refused
// with a reason or give cells inside the icon, each once, and a whole conflict's pictures whole.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/iconmerge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const int w = 1 + data[0] % ICON_MAX_WIDTH, h = 1 + data[1] % ICON_MAX_HEIGHT;
    conflictlist list;
    std::string reason;
    if (!readconflicts(data + 2, size - 2, w, h, list, reason)) {
        if (reason.empty()) std::abort();
        return 0;
    }
    if (list.width != w || list.height != h) std::abort();
    std::vector<uint8_t> seen(static_cast<size_t>(w) * h, 0);
    for (const mergeconflict &c : list.cells) {
        if (c.x < 0 || c.y < 0 || c.x >= w || c.y >= h || c.base > 15 || c.ours > 15 ||
            c.theirs > 15 || seen[static_cast<size_t>(c.y) * w + c.x]++)
            std::abort();
    }
    if (list.whole)
        for (const iconpicture *p : {&list.base, &list.theirs})
            if ((p == &list.theirs && (p->width < 1 || p->height < 1)) ||
                p->pixels.size() != static_cast<size_t>(p->width) * p->height)
                std::abort();
    return 0;
}
