/*
 * Sets up what benchmarks start from: one routine opens graphics on an empty event script with a
 * blank icon and leaves closegraph to the caller, the other computes a picture purely in memory.
 */
#include "benchutil.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/editstate.h"
#include "hosts/script/hostscript.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "screen/layout.h"

void openblankicon(int w, int h, const char *name) {
    // The process id keeps runs at the same time from sharing one script file.
    auto script = std::filesystem::temp_directory_path() /
                  ("pixomat-" + std::string(name) + "-" + std::to_string(getpid()) + ".txt");
    std::ofstream(script) << "";
    setenv("PIXOMAT_SCRIPT", script.c_str(), 1);
    registerhost(&scripthost);
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, "");
    std::filesystem::remove(script);
    mousereset();
    freeimage();
    createimage(static_cast<int16_t>(w), static_cast<int16_t>(h));
    drawscreen("BENCH.ICO");
    reseteditstate();
}

iconpicture largesticon() {
    iconpicture icon;
    icon.width = ICON_MAX_WIDTH;
    icon.height = ICON_MAX_HEIGHT;
    // Row by row, so pixel (x, y) lands at y * width + x; at (10, 6) the colour is (2 + 2 + 60 %
    // 7) & 15 = 8.
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x)
            icon.pixels.push_back(static_cast<uint8_t>((x / 5 + y / 3 + (x * y) % 7) & 15));
    return icon;
}
