// Benchmarks of what undo and the recovery copy add to an action on the largest icon: the
// commit of a one-cell change, of no change and of a change of every byte, the undo and redo
// of each change, and the atomic write of the recovery copy (which the window host makes a
// second after the last change).
#include "editor/history.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/editor.h"
#include "editor/recovery.h"
#include "image/imagestore.h"

// A tree whose history diffs the whole buffer has no row marks (bench/compare.sh builds this
// file against older trees too): there marking rows does nothing.
template <typename... rows>
void markimagerows(rows...) {}

namespace {

// One pixel's four plane bytes of row `row` flipped, the row marked.
void flippixel(int row, int col) {
    const size_t rowbytes = 4 * static_cast<size_t>((iconw + 7) / 8);
    for (size_t plane = 0; plane < 4; ++plane)
        imagebuf[4 + rowbytes * static_cast<size_t>(row) + plane * rowbytes / 4 + col / 8] ^=
            static_cast<uint8_t>(0x80 >> (col & 7));
    markimagerows(row, row);
}

// A one-cell change at a cell that moves over the largest icon, committed.
void BM_commitonecell(benchmark::State &state) {
    createimage(192, 174);
    resethistory();
    int i = 0;
    for (auto _ : state) {
        flippixel(i / 192 % 174, i % 192);
        benchmark::DoNotOptimize(commitchange());
        ++i;
    }
    freeimage();
}
BENCHMARK(BM_commitonecell)->Unit(benchmark::kNanosecond);

// A pass of the main loop that drew nothing.
void BM_commitnothing(benchmark::State &state) {
    createimage(192, 174);
    resethistory();
    for (auto _ : state) benchmark::DoNotOptimize(commitchange());
    freeimage();
}
BENCHMARK(BM_commitnothing)->Unit(benchmark::kNanosecond);

void BM_undoredoonecell(benchmark::State &state) {
    createimage(192, 174);
    resethistory();
    flippixel(100, 77);
    commitchange();
    for (auto _ : state) {
        benchmark::DoNotOptimize(undochange());
        benchmark::DoNotOptimize(redochange());
    }
    freeimage();
}
BENCHMARK(BM_undoredoonecell)->Unit(benchmark::kNanosecond);

void BM_commitfullchange(benchmark::State &state) {
    createimage(192, 174);
    resethistory();
    for (auto _ : state) {
        for (size_t i = 4; i + 2 < imagelen; ++i) imagebuf[i] ^= 0xFF;
        markimagerows(0, iconh - 1);
        benchmark::DoNotOptimize(commitchange());
    }
    freeimage();
}
BENCHMARK(BM_commitfullchange)->Unit(benchmark::kMicrosecond);

void BM_undoredofullchange(benchmark::State &state) {
    createimage(192, 174);
    resethistory();
    for (size_t i = 4; i + 2 < imagelen; ++i) imagebuf[i] ^= 0xFF;
    markimagerows(0, iconh - 1);
    commitchange();
    for (auto _ : state) {
        benchmark::DoNotOptimize(undochange());
        benchmark::DoNotOptimize(redochange());
    }
    freeimage();
}
BENCHMARK(BM_undoredofullchange)->Unit(benchmark::kMicrosecond);

void BM_recoverywrite(benchmark::State &state) {
    auto dir = std::filesystem::temp_directory_path() /
               ("pixomat-bench-state-" + std::to_string(getpid()));
    setenv("XDG_STATE_HOME", dir.c_str(), 1);
    createimage(192, 174);
    iconname = "BIG.ICO";
    resetrecovery();
    std::string path, reason;
    for (auto _ : state)
        if (!writerecovery(path, reason)) state.SkipWithError(reason.c_str());
    droprecovery();
    freeimage();
    std::filesystem::remove_all(dir);
    unsetenv("XDG_STATE_HOME");
}
BENCHMARK(BM_recoverywrite)->Unit(benchmark::kMicrosecond);

}  // namespace
