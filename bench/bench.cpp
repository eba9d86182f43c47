// Benchmarks of the editor's heaviest work: repainting the whole grid of the largest icon,
// the worst flood fill (a comb whose region needs the whole span table), the largest filled
// ellipse, and a whole headless session of 10,000 events through the event-script host.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/startup.h"
#include "hosts/script/hostscript.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "screen/layout.h"
#include "tools/tools.h"

namespace {

std::filesystem::path scratch() {
    static std::filesystem::path dir = [] {
        auto d =
            std::filesystem::temp_directory_path() / ("pixomat-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// Graphics open on the event-script host, a blank icon of the given size on the screen.
void openeditor(int w, int h) {
    auto script = scratch() / "empty.txt";
    std::ofstream(script) << "";
    setenv("PIXOMAT_SCRIPT", script.c_str(), 1);
    registerhost(&scripthost);
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, "");
    mousereset();
    freeimage();
    createimage(static_cast<int16_t>(w), static_cast<int16_t>(h));
    drawscreen("BENCH.ICO");
}

void BM_refreshgrid(benchmark::State &state) {
    openeditor(192, 174);
    for (auto _ : state) refreshgrid();
    closegraph();
}
BENCHMARK(BM_refreshgrid)->Unit(benchmark::kMillisecond);

// Teeth of one pixel in every other column, joined by the bottom row: more than 1024 runs.
void drawcomb() {
    for (int16_t col = 0; col < 192; ++col)
        for (int16_t row = 0; row < 174; ++row)
            plotcell(col, row,
                     static_cast<int16_t>((row % 2 == 0 && col % 2 == 1 && row < 172) ? 15 : 0));
}

void BM_floodcomb(benchmark::State &state) {
    openeditor(192, 174);
    for (auto _ : state) {
        state.PauseTiming();
        drawcomb();
        state.ResumeTiming();
        fillregion(0, 173, 1);
    }
    closegraph();
}
BENCHMARK(BM_floodcomb)->Unit(benchmark::kMillisecond);

void BM_largestball(benchmark::State &state) {
    openeditor(192, 174);
    for (auto _ : state) drawellipse(0, 0, 191, 173, 9, true);
    closegraph();
}
BENCHMARK(BM_largestball)->Unit(benchmark::kMillisecond);

void BM_session10000(benchmark::State &state) {
    // Moves, clicks, keys and mode changes on a 64 x 64 icon: 10,000 events, then quit.
    auto script = scratch() / "session.txt";
    {
        std::ofstream out(script);
        int events = 0;
        for (int i = 0; events < 9999; ++i) {
            int x = 30 + (i * 37) % 380, y = 10 + (i * 53) % 330;
            out << "move " << x << " " << y << "\n";
            ++events;
            if (i % 3 == 0) out << "click left\n", events += 2;
            if (i % 17 == 0) out << "key alt+m\n", ++events;
            if (i % 11 == 0) out << "key c\n", ++events;
        }
        out << "key alt+x\n";
    }
    setenv("PIXOMAT_SCRIPT", script.c_str(), 1);
    auto icon = (scratch() / "S.ICO").string();
    char arg0[] = "pixomat", w[] = "64", h[] = "64";
    int saved = dup(1);
    for (auto _ : state) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
        char *argv[] = {arg0, icon.data(), w, h, nullptr};
        int status = pixomatmain(4, argv);
        std::fflush(stdout);
        dup2(saved, 1);
        if (status != 0) state.SkipWithError("the session did not end with quit");
    }
    close(saved);
}
BENCHMARK(BM_session10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
