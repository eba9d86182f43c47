// Benchmarks of every operation the editor repeats: the pointer mapping, one cell's update, a
// line, a bar, a circle outline, the largest filled ellipse, the worst flood fill (a comb whose
// region needs the whole span table), repainting the whole grid, capturing and showing the image
// (getimage, and putimage with COPY_PUT, the one put operator the editor uses), save, reload, an
// icon's full name, a PNG shot, and whole headless sessions through the event-script host. The
// drawing cases use the largest icon, 192 x 174, unless their name gives another size.
//
// bench/compare.sh builds this file against an older revision too and runs both side by side.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "editor/editstate.h"
#include "hosts/script/hostscript.h"
#include "hosts/script/shot.h"
#include "image/imagestore.h"
#include "platform/files.h"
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

// A preview in which neighbouring pixels differ in several planes.
void drawpattern() {
    for (int16_t row = 0; row < iconh; ++row)
        for (int16_t col = 0; col < iconw; ++col)
            plotcell(col, row, static_cast<int16_t>((col * 7 + row * 11 + 3) & 15));
}

// The Paint tool's whole action at a cell that moves over the icon: the preview pixel, the
// capture and the cell.
void BM_paintaction(benchmark::State &state) {
    openeditor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    reseteditstate();
    mode = MODE_PAINT;
    int i = 0;
    for (auto _ : state) {
        curx = static_cast<int16_t>(i % iconw);
        cury = static_cast<int16_t>((i / iconw) % iconh);
        drawcolor = static_cast<int16_t>(i & 15);
        applytool();
        ++i;
    }
    closegraph();
}
BENCHMARK(BM_paintaction)->Args({8, 8})->Args({192, 174})->Unit(benchmark::kMicrosecond);

// The pointer mapped to its cell, as every poll does, at positions that sweep the grid.
void BM_screentocell(benchmark::State &state) {
    openeditor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int i = 0;
    cellpos cell{0, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(screentocell(static_cast<int16_t>(i * 7 % 442),
                                              static_cast<int16_t>(i * 13 % 350), cell));
        benchmark::DoNotOptimize(cell);
        ++i;
    }
    closegraph();
}
BENCHMARK(BM_screentocell)->Args({8, 8})->Args({192, 174})->Unit(benchmark::kNanosecond);

// One cell in the grid and the preview, no capture.
void BM_plotcell(benchmark::State &state) {
    openeditor(192, 174);
    int i = 0;
    for (auto _ : state) {
        plotcell(static_cast<int16_t>(i % 192), static_cast<int16_t>((i / 192) % 174),
                 static_cast<int16_t>(i & 15));
        ++i;
    }
    closegraph();
}
BENCHMARK(BM_plotcell)->Unit(benchmark::kNanosecond);

void BM_line(benchmark::State &state) {
    openeditor(192, 174);
    int colour = 0;
    for (auto _ : state) plotline(0, 0, 191, 173, static_cast<int16_t>(++colour & 15));
    closegraph();
}
BENCHMARK(BM_line)->Unit(benchmark::kMicrosecond);

void BM_bar(benchmark::State &state) {
    openeditor(192, 174);
    int colour = 0;
    for (auto _ : state) drawbar(0, 0, 191, 173, static_cast<int16_t>(++colour & 15));
    closegraph();
}
BENCHMARK(BM_bar)->Unit(benchmark::kMicrosecond);

void BM_circle(benchmark::State &state) {
    openeditor(192, 174);
    int colour = 0;
    for (auto _ : state) drawellipse(0, 0, 191, 173, static_cast<int16_t>(++colour & 15), false);
    closegraph();
}
BENCHMARK(BM_circle)->Unit(benchmark::kMicrosecond);

void BM_largestball(benchmark::State &state) {
    openeditor(192, 174);
    for (auto _ : state) drawellipse(0, 0, 191, 173, 9, true);
    closegraph();
}
BENCHMARK(BM_largestball)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_floodcomb)->Unit(benchmark::kMicrosecond);

void BM_refreshgrid(benchmark::State &state) {
    openeditor(192, 174);
    drawpattern();
    for (auto _ : state) refreshgrid();
    closegraph();
}
BENCHMARK(BM_refreshgrid)->Unit(benchmark::kMicrosecond);

// The capture after every preview row changed: the image shown again (not timed) first.
void BM_capture(benchmark::State &state) {
    openeditor(192, 174);
    drawpattern();
    captureimage();
    for (auto _ : state) {
        state.PauseTiming();
        showimage();
        state.ResumeTiming();
        captureimage();
        benchmark::DoNotOptimize(imagebuf[imagelen - 3]);
    }
    closegraph();
}
BENCHMARK(BM_capture)->Unit(benchmark::kMicrosecond);

// The whole preview packed into a buffer of its own.
void BM_getimage(benchmark::State &state) {
    openeditor(192, 174);
    drawpattern();
    std::vector<uint8_t> buffer(static_cast<size_t>(imagesize(1, 1, 192, 174)));
    for (auto _ : state) {
        getimage(previewx(), PREVIEW_TOP, previewx() + 191, PREVIEW_TOP + 173, buffer.data());
        benchmark::DoNotOptimize(buffer[buffer.size() - 3]);
    }
    closegraph();
}
BENCHMARK(BM_getimage)->Unit(benchmark::kMicrosecond);

// The image put back at the preview, as load and reload do.
void BM_putimage(benchmark::State &state) {
    openeditor(192, 174);
    drawpattern();
    captureimage();
    for (auto _ : state) putimage(previewx(), PREVIEW_TOP, imagebuf, COPY_PUT);
    closegraph();
}
BENCHMARK(BM_putimage)->Unit(benchmark::kMicrosecond);

void BM_save(benchmark::State &state) {
    openeditor(192, 174);
    drawpattern();
    captureimage();
    auto icon = (scratch() / "SAVE.ICO").string();
    std::string reason;
    for (auto _ : state)
        if (!saveimage(icon.c_str(), reason)) state.SkipWithError(reason.c_str());
    closegraph();
}
BENCHMARK(BM_save)->Unit(benchmark::kMicrosecond);

// The Load command: the file read, checked and shown, then the grid repainted.
void BM_load(benchmark::State &state) {
    openeditor(192, 174);
    drawpattern();
    captureimage();
    auto icon = (scratch() / "LOAD.ICO").string();
    std::string reason;
    bool wrongsize;
    if (!saveimage(icon.c_str(), reason)) state.SkipWithError(reason.c_str());
    for (auto _ : state) {
        if (!reloadimage(icon.c_str(), reason, wrongsize)) state.SkipWithError(reason.c_str());
        refreshgrid();
    }
    closegraph();
}
BENCHMARK(BM_load)->Unit(benchmark::kMicrosecond);

// The full name of an icon that does not exist yet, in a folder reached through a link, as the
// recovery copy's hash and the lock take it at every start: the platform's fullpath (0) and,
// beside it, the C++ library's weakly_canonical of the absolute path (1), which it replaced.
void BM_fullpath(benchmark::State &state) {
    namespace fs = std::filesystem;
    const fs::path folder = scratch() / "icons", link = scratch() / "link";
    fs::create_directories(folder);
    std::error_code ec;
    fs::remove(link, ec);
    fs::create_directory_symlink(folder, link);
    const std::string name = (link / ".." / "link" / "NEW.ICO").string();
    for (auto _ : state) {
        if (state.range(0) == 0)
            benchmark::DoNotOptimize(fullpath(name));
        else
            benchmark::DoNotOptimize(fs::weakly_canonical(fs::absolute(name, ec), ec));
    }
}
BENCHMARK(BM_fullpath)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_shot(benchmark::State &state) {
    openeditor(192, 174);
    drawpattern();
    auto shot = (scratch() / "shot.png").string();
    std::string reason;
    for (auto _ : state)
        if (!writeshot(shot.c_str(), reason)) state.SkipWithError(reason.c_str());
    closegraph();
}
BENCHMARK(BM_shot)->Unit(benchmark::kMicrosecond);

// Moves, clicks, keys and mode changes, the same mix for every size: events - 1 of them,
// then quit. A session's time divided by its events is the cost of one event.
std::string sessionscript(long events) {
    auto script = scratch() / ("session" + std::to_string(events) + ".txt");
    if (std::filesystem::exists(script)) return script.string();
    std::ofstream out(script);
    long written = 0;
    for (long i = 0; written < events - 1; ++i) {
        long x = 30 + (i * 37) % 380, y = 10 + (i * 53) % 330;
        out << "move " << x << " " << y << "\n";
        ++written;
        if (i % 3 == 0) out << "click left\n", written += 2;
        if (i % 17 == 0) out << "key alt+m\n", ++written;
        if (i % 11 == 0) out << "key c\n", ++written;
    }
    out << "key alt+x\n";
    return script.string();
}

void runsession(benchmark::State &state, int w, int h, long events) {
    std::string script = sessionscript(events);
    setenv("PIXOMAT_SCRIPT", script.c_str(), 1);
    registerhost(&scripthost);
    auto icon = (scratch() / "S.ICO").string();
    std::string ws = std::to_string(w), hs = std::to_string(h);
    char arg0[] = "pixomat";
    int saved = dup(1);
    for (auto _ : state) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
        char *argv[] = {arg0, icon.data(), ws.data(), hs.data(), nullptr};
        int status = pixomatmain(4, argv);
        std::fflush(stdout);
        dup2(saved, 1);
        if (status != 0) state.SkipWithError("the session did not end with quit");
    }
    close(saved);
}

void BM_session10000(benchmark::State &state) {
    runsession(state, 64, 64, 10000);
}
BENCHMARK(BM_session10000)->Unit(benchmark::kMillisecond);

// The same mix on the smallest and the largest icon.
void BM_session(benchmark::State &state) {
    runsession(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
               state.range(2));
}
BENCHMARK(BM_session)
    ->ArgNames({"w", "h", "events"})
    ->Args({8, 8, 20000})
    ->Args({192, 174, 20000})
    ->Args({8, 8, 100000})
    ->Args({192, 174, 100000})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove_all(scratch());
    return 0;
}
