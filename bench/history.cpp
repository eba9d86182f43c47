// Benchmarks of what undo and the recovery copy add to an action on the largest icon: the
// commit of a change of every byte, its undo and redo, and the atomic write of the recovery
// copy (which the window host makes a second after the last change).
#include "editor/history.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/editor.h"
#include "editor/recovery.h"
#include "image/imagestore.h"

namespace {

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
