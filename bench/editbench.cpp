// Benchmarks of the editing commands on the largest icon, 192 x 174 (the quarter turn on the
// largest square one, 174 x 174), each with its screen update: the preview, every cell it
// changed and the capture into the image. Goal: each under 100 microseconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "benchutil.h"
#include "editor/editcommands.h"
#include "editor/editstate.h"
#include "editor/history.h"
#include "editor/iconsize.h"
#include "hosts/script/hostscript.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "screen/layout.h"

namespace {

constexpr int16_t CTRL_A = ctrlkey('a'), CTRL_B = ctrlkey('b'), CTRL_C = ctrlkey('c'),
                  CTRL_E = ctrlkey('e'), CTRL_F = ctrlkey('f'), CTRL_G = ctrlkey('g'),
                  CTRL_R = ctrlkey('r'), CTRL_T = ctrlkey('t'), CTRL_V = ctrlkey('v'),
                  CTRL_Z = ctrlkey('z'), CTRL_RIGHT = KEY_CTRL_RIGHT, CTRL_DOWN = KEY_CTRL_DOWN;

// Graphics open on the event-script host, a patterned icon of w x h on the screen.
void openicon(int w, int h) {
    openblankicon(w, h, "editbench");
    for (int16_t row = 0; row < iconh; ++row)
        for (int16_t col = 0; col < iconw; ++col)
            plotcell(col, row, static_cast<int16_t>((col * 7 + row * 11 + 3) & 15));
    captureimage();
    resethistory();
}

// One command on the whole icon, again and again.
void BM_command(benchmark::State &state, int16_t code, int w, int h) {
    openicon(w, h);
    curx = 5;
    cury = 7;
    for (auto _ : state) runeditcommand(code);
    closegraph();
}
BENCHMARK_CAPTURE(BM_command, fliplr, CTRL_F, 192, 174)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_command, fliptb, CTRL_G, 192, 174)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_command, rotate174, CTRL_R, 174, 174)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_command, shiftright, CTRL_RIGHT, 192, 174)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_command, shiftdown, CTRL_DOWN, 192, 174)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_command, replace, CTRL_E, 192, 174)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_command, copy, CTRL_C, 192, 174)->Unit(benchmark::kMicrosecond);

// Placing a floating paste of the whole icon: Ctrl+V, then Space.
void BM_pasteplace(benchmark::State &state) {
    openicon(192, 174);
    runeditcommand(CTRL_A);
    runeditcommand(CTRL_C);
    curx = cury = 0;
    for (auto _ : state) {
        runeditcommand(CTRL_V);
        keycode = 32;
        buttons = 0;
        editstatetakes();
    }
    closegraph();
}
BENCHMARK(BM_pasteplace)->Unit(benchmark::kMicrosecond);

// A crop of all but the last row and column, alone: the selection and the undo that brings the
// size back are left out of the time.
void BM_crop(benchmark::State &state) {
    openicon(192, 174);
    resetresizes();
    for (auto _ : state) {
        state.PauseTiming();
        curx = cury = 0;
        runeditcommand(CTRL_B);
        curx = 190;
        cury = 172;
        runeditcommand(CTRL_B);
        state.ResumeTiming();
        runeditcommand(CTRL_T);
        state.PauseTiming();
        keycommand(CTRL_Z);
        state.ResumeTiming();
    }
    closegraph();
}
BENCHMARK(BM_crop)->Unit(benchmark::kMicrosecond);

// A crop of all but the last row and column, and its undo, which brings the size back: two
// size changes, each with the whole screen of the grid redrawn.
void BM_cropandundo(benchmark::State &state) {
    openicon(192, 174);
    resetresizes();
    for (auto _ : state) {
        curx = cury = 0;
        runeditcommand(CTRL_B);
        curx = 190;
        cury = 172;
        runeditcommand(CTRL_B);
        runeditcommand(CTRL_T);
        keycommand(CTRL_Z);
    }
    closegraph();
}
BENCHMARK(BM_cropandundo)->Unit(benchmark::kMicrosecond);

}  // namespace
