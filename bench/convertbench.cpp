// Benchmarks of the converter's work on the largest icon, 192 x 174: the icon codec (colour
// numbers to file bytes and back), the conversions icon to PNG and PNG to icon, and each other
// format written and, where it is read, read back, each with the bytes it makes or reads.
#include <benchmark/benchmark.h>

#include "benchutil.h"
#include "convert/convert.h"
#include "image/iconfile.h"

namespace {

void BM_encodeicon(benchmark::State &state) {
    iconpicture icon = largesticon();
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> file = encodeicon(icon);
        bytes += file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_encodeicon)->Unit(benchmark::kMicrosecond);

void BM_decodeicon(benchmark::State &state) {
    std::vector<uint8_t> file = encodeicon(largesticon());
    iconpicture icon;
    std::string reason;
    for (auto _ : state) {
        if (!decodeicon(file.data(), file.size(), icon, reason)) state.SkipWithError("refused");
        benchmark::DoNotOptimize(icon.pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_decodeicon)->Unit(benchmark::kMicrosecond);

// An icon file to a PNG: decoding the file, then encoding the picture.
void BM_icontopng(benchmark::State &state) {
    std::vector<uint8_t> file = encodeicon(largesticon()), png;
    convertoptions options;
    iconpicture icon;
    std::string note, reason;
    for (auto _ : state) {
        if (!readicon(FORMAT_ICON, file.data(), file.size(), options, icon, note, reason) ||
            !writeicon(FORMAT_PNG, icon, options, "BENCH.png", false, png, reason))
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(png.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
    state.counters["pngbytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_icontopng)->Unit(benchmark::kMicrosecond);

// A PNG to an icon file: decoding the PNG, then encoding the icon.
void BM_pngtoicon(benchmark::State &state) {
    std::vector<uint8_t> png, file;
    std::string note, reason;
    convertoptions options;
    icontopng(largesticon(), 1, false, png, reason);
    iconpicture icon;
    for (auto _ : state) {
        if (!readicon(FORMAT_PNG, png.data(), png.size(), options, icon, note, reason) ||
            !writeicon(FORMAT_ICON, icon, options, "BENCH.ICO", false, file, reason))
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(file.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_pngtoicon)->Unit(benchmark::kMicrosecond);

// Every other format: the icon written, then (for a picture format) read back.
void BM_format(benchmark::State &state, convertformat format, const char *name) {
    iconpicture icon = largesticon(), back;
    convertoptions options;
    std::vector<uint8_t> out;
    std::string note, reason;
    bool readable = formatinfo(format).read != nullptr;
    for (auto _ : state) {
        if (!writeicon(format, icon, options, name, false, out, reason) ||
            (readable && !readicon(format, out.data(), out.size(), options, back, note, reason)))
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK_CAPTURE(BM_format, bmp, FORMAT_BMP, "BENCH.bmp")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_format, pcx, FORMAT_PCX, "BENCH.pcx")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_format, c, FORMAT_C, "bench.c")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_format, nasm, FORMAT_NASM, "bench.asm")->Unit(benchmark::kMicrosecond);

}  // namespace
