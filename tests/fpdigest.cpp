// Prints what the extended-precision arithmetic decides, for comparison between builds: the
// grid geometry of every icon size, and the cells of every outline and filled ellipse between
// corners in a small box. One line per icon width and one per ellipse corner, so that a
// difference shows where it lies.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "image/imagestore.h"
#include "platform/graphics.h"
#include "screen/layout.h"
#include "testutil.h"
#include "tools/tools.h"

namespace {

// Multiplying by an odd number loses nothing modulo 2^64, so if a single value differs between
// builds, equal values after it cannot hide the difference. The order of calls matters too.
uint64_t mix(uint64_t hash, uint64_t value) {
    return (hash ^ value) * 0x100000001B3ull;
}

// Hashes the bit pattern, so a difference in the last bit shows, as does 0.0 against -0.0.
uint64_t mixdouble(uint64_t hash, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return mix(hash, bits);
}

}  // namespace

int main() {
    startheadless();
    for (int w = 1; w <= ICON_MAX_WIDTH; ++w) {
        // Starting afresh for each width keeps a difference from spreading to later lines.
        uint64_t hash = 0xCBF29CE484222325ull;
        for (int h = 1; h <= ICON_MAX_HEIGHT; ++h) {
            iconw = static_cast<int16_t>(w);
            iconh = static_cast<int16_t>(h);
            computegeometry();
            // Packs both offsets into one value: gridx 2 and gridy 5 give 131077.
            hash = mix(mixdouble(mixdouble(hash, cellw), cellh),
                       static_cast<uint64_t>(gridx * 65536 + gridy));
            // A row of w cells has w + 1 lines, hence <= here and < for the cell edges below.
            for (int i = 0; i <= w; ++i) hash = mix(hash, static_cast<uint16_t>(linex[i]));
            for (int j = 0; j <= h; ++j) hash = mix(hash, static_cast<uint16_t>(liney[j]));
            for (int i = 0; i < w; ++i)
                hash = mix(mix(hash, static_cast<uint16_t>(cellleft[i])),
                           static_cast<uint16_t>(cellright[i]));
            for (int j = 0; j < h; ++j)
                hash = mix(mix(hash, static_cast<uint16_t>(celltop[j])),
                           static_cast<uint16_t>(cellbottom[j]));
        }
        std::printf("grid %d: %016llx\n", w, static_cast<unsigned long long>(hash));
    }
    createimage(40, 30);
    drawscreen("T.ICO");
    for (int ax = 0; ax < 8; ++ax)
        for (int ay = 0; ay < 6; ++ay) {
            // Each line covers 40 * 30 * 2 = 2400 ellipses.
            uint64_t hash = 0xCBF29CE484222325ull;
            for (int bx = 0; bx < 40; ++bx)
                for (int by = 0; by < 30; ++by)
                    for (bool filled : {false, true}) {
                        // Clears the preview first, or cells of earlier ellipses would stay in the
                        // hash. The corners of bar() are inclusive, hence the - 1.
                        setfillstyle(SOLID_FILL, 0);
                        bar(previewx(), PREVIEW_TOP, previewx() + iconw - 1,
                            PREVIEW_TOP + iconh - 1);
                        // The second corner may lie left of or above the first, as from 7,5 to
                        // 0,0, or coincide with it.
                        drawellipse(static_cast<int16_t>(ax), static_cast<int16_t>(ay),
                                    static_cast<int16_t>(bx), static_cast<int16_t>(by), 15, filled);
                        for (int y = 0; y < iconh; ++y)
                            for (int x = 0; x < iconw; ++x)
                                hash = mix(hash, screenbuf[PREVIEW_TOP + y][previewx() + x]);
                    }
            std::printf("ellipses from %d,%d: %016llx\n", ax, ay,
                        static_cast<unsigned long long>(hash));
        }
    freeimage();
    stopheadless();
    return 0;
}
