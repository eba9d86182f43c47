// Benchmarks of the drawing aids, each beside what it adds to: a fill with a pattern against the
// same fill solid (bar, ball and flood on the largest icon, 192 x 174; goal: within 1.5 times),
// selecting by colour on the largest icon (goal: under 200 microseconds), and a Paint action on
// a 64 x 64 icon with the tiled preview kept current against the same without it (goal: under
// 50 microseconds more).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "benchutil.h"
#include "editor/editcommands.h"
#include "editor/editstate.h"
#include "hosts/script/hostscript.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "screen/layout.h"
#include "tools/patterns.h"
#include "tools/tools.h"

namespace {

enum shape { BAR, BALL, FLOOD };

// One fill of the whole icon in pattern p; the flood's region is made whole again, untimed,
// before each.
void BM_fill(benchmark::State &state) {
    const auto s = static_cast<shape>(state.range(0));
    openblankicon(192, 174, "drawbench");
    secondcolor = 1;
    int16_t colour = 2;
    for (auto _ : state) {
        if (s == FLOOD) {
            state.PauseTiming();
            fillpattern = PATTERN_SOLID;
            drawbar(0, 0, 191, 173, 0);
            state.ResumeTiming();
        }
        fillpattern = static_cast<int16_t>(state.range(1));
        colour = static_cast<int16_t>(colour == 15 ? 2 : colour + 1);
        if (s == BAR) drawbar(0, 0, 191, 173, colour);
        if (s == BALL) drawellipse(0, 0, 191, 173, colour, true);
        if (s == FLOOD) fillregion(96, 87, colour);
    }
    resetpatterns();
    closegraph();
}
BENCHMARK(BM_fill)
    ->ArgNames({"shape", "pattern"})
    ->ArgsProduct({{BAR, BALL, FLOOD}, {PATTERN_SOLID, PATTERN_DITHER50, PATTERN_CROSSHATCH}})
    ->Unit(benchmark::kMicrosecond);

// Ctrl+J on a blank icon (its region is the whole icon) and Ctrl+L on a picture of every
// colour, each with the selection it makes.
void BM_selectbycolour(benchmark::State &state) {
    openblankicon(192, 174, "drawbench");
    const bool every = state.range(0) != 0;
    if (every)
        for (int16_t row = 0; row < iconh; ++row)
            for (int16_t col = 0; col < iconw; ++col)
                plotcell(col, row, static_cast<int16_t>((col * 7 + row * 11 + 3) & 15));
    curx = 50;
    cury = 60;
    const int16_t code = static_cast<int16_t>(every ? ctrlkey('l') : ctrlkey('j'));
    for (auto _ : state) runeditcommand(code);
    closegraph();
}
BENCHMARK(BM_selectbycolour)->ArgName("everypixel")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The Paint action at a cell that moves over a 64 x 64 icon, then the tiles brought up to date
// as the main loop does after every action (nothing to do with the tiled preview off).
void BM_painttiled(benchmark::State &state) {
    openblankicon(64, 64, "drawbench");
    mode = MODE_PAINT;
    settiledpreview(state.range(0) != 0);
    int i = 0;
    for (auto _ : state) {
        curx = static_cast<int16_t>(i % iconw);
        cury = static_cast<int16_t>((i / iconw) % iconh);
        drawcolor = static_cast<int16_t>(i & 15);
        applytool();
        refreshtiles();
        ++i;
    }
    settiledpreview(false);
    closegraph();
}
BENCHMARK(BM_painttiled)->ArgName("tiled")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
