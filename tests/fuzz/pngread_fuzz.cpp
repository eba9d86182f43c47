// Fuzzes the page's own PNG reader against libpng: whatever both decode, as RGBA or as stored,
// they decode to the same size, pixels, palette, its transparency and kept chunks; and the page's
// reader never reads or writes outside its buffers (the sanitizers watch). The page's decoder is
// compiled here under another name, beside libpng's.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "png/pngfile.h"

#define decodepng pagedecodepng
bool pagedecodepng(const uint8_t *data, size_t length, pngdecodemode mode, pngimage &out,
                   std::string &reason, size_t maxpixels, const std::vector<std::string> &keep);
#include "png/pngread.cpp"
#undef decodepng

namespace {

bool samechunks(const std::vector<pngchunk> &a, const std::vector<pngchunk> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::strcmp(a[i].name, b[i].name) != 0 || a[i].data != b[i].data) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const size_t most = 1u << 20;
    const std::vector<std::string> keep = {"pxIc"};
    for (pngdecodemode mode : {PNG_AS_RGBA, PNG_AS_STORED}) {
        pngimage mine, theirs;
        std::string why, theirwhy;
        bool read = pagedecodepng(data, size, mode, mine, why, most, keep);
        if (!read && why.empty()) std::abort();
        if (!read || !decodepng(data, size, mode, theirs, theirwhy, most, keep)) continue;
        if (mine.width != theirs.width || mine.height != theirs.height ||
            mine.pixels != theirs.pixels || mine.palette != theirs.palette ||
            mine.transparency != theirs.transparency || !samechunks(mine.chunks, theirs.chunks))
            std::abort();
    }
    return 0;
}
