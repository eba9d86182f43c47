// Benchmarks of icons under version control on the largest icon, 192 x 174: --diff of two icon
// files and --merge of three, in memory (decoding, comparing or merging, and the text or file
// bytes made), the picture of a merge's conflicts, and on files as the converter runs them
// (reading, and for a merge writing OURS and the conflict list and picture beside it).
// bench/vcsdiff.sh compares --diff with git diff --no-index of the text forms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchutil.h"
#include "convert/convert.h"
#include "convert/diffmerge.h"
#include "image/iconfile.h"
#include "image/iconmerge.h"
#include "platform/files.h"

namespace {

// The icon with a rectangle of it drawn in colour over.
iconpicture drawn(iconpicture icon, int x0, int y0, int w, int h, uint8_t colour) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            icon.pixels[static_cast<size_t>(y) * icon.width + x] = colour;
    return icon;
}

struct scratch {
    std::string dir;
    scratch() {
        const char *t = std::getenv("TMPDIR");
        std::string p = std::string(t ? t : "/tmp") + "/pixomat-vcsbench-XXXXXX";
        std::vector<char> buf(p.begin(), p.end());
        buf.push_back(0);
        if (mkdtemp(buf.data())) dir = buf.data();
    }
    ~scratch() { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string put(const std::string &name, const iconpicture &icon) const {
        std::string path = dir + "/" + name, reason;
        std::vector<uint8_t> bytes = encodeicon(icon);
        replacefile(path.c_str(), bytes.data(), bytes.size(), reason);
        return path;
    }
};

void BM_diffinmemory(benchmark::State &state) {
    std::vector<uint8_t> a = encodeicon(largesticon()),
                         b = encodeicon(drawn(largesticon(), 40, 30, 60, 50, 15));
    iconpicture ia, ib;
    std::string reason;
    for (auto _ : state) {
        decodeicon(a.data(), a.size(), ia, reason);
        decodeicon(b.data(), b.size(), ib, reason);
        std::string text = difftext("A.ICO", ia, "B.ICO", ib, diffpictures(ia, ib));
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_diffinmemory)->Unit(benchmark::kMicrosecond);

// --diff A B on files, the text to /dev/null.
void BM_difffiles(benchmark::State &state) {
    scratch s;
    std::string a = s.put("A.ICO", largesticon()),
                b = s.put("B.ICO", drawn(largesticon(), 40, 30, 60, 50, 15));
    std::FILE *out = std::fopen("/dev/null", "w");
    for (auto _ : state) benchmark::DoNotOptimize(difffiles(a, b, "", convertoptions{}, out));
    std::fclose(out);
}
BENCHMARK(BM_difffiles)->Unit(benchmark::kMicrosecond);

void BM_mergeinmemory(benchmark::State &state) {
    iconpicture base = largesticon();
    std::vector<uint8_t> fb = encodeicon(base), fo = encodeicon(drawn(base, 10, 10, 80, 60, 12)),
                         ft = encodeicon(drawn(base, 70, 50, 80, 60, 10));
    iconpicture b, o, t;
    std::string reason;
    size_t conflicts = 0;
    for (auto _ : state) {
        decodeicon(fb.data(), fb.size(), b, reason);
        decodeicon(fo.data(), fo.size(), o, reason);
        decodeicon(ft.data(), ft.size(), t, reason);
        mergeresult m = mergepictures(b, o, t);
        std::vector<uint8_t> out = encodeicon(m.merged);
        conflicts = m.conflicts.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["conflicts"] = static_cast<double>(conflicts);
}
BENCHMARK(BM_mergeinmemory)->Unit(benchmark::kMicrosecond);

// The picture of a merge's conflicts: the three sides and the marks, side by side, as a PNG.
void BM_mergepicture(benchmark::State &state) {
    iconpicture base = largesticon(), ours = drawn(base, 10, 10, 80, 60, 12),
                theirs = drawn(base, 70, 50, 80, 60, 10);
    mergeresult m = mergepictures(base, ours, theirs);
    std::vector<uint8_t> png;
    std::string reason;
    for (auto _ : state) {
        mergepicture(base, ours, theirs, m, png, reason);
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["pngbytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_mergepicture)->Unit(benchmark::kMicrosecond);

// --merge BASE OURS THEIRS on files: clean (state.range(0) 0), or with 400 pixels clashing, the
// list and the picture written too. OURS is put back before each run, outside the timing.
void BM_mergefiles(benchmark::State &state) {
    scratch s;
    iconpicture base = largesticon();
    bool clash = state.range(0) != 0;
    iconpicture ours = drawn(base, 10, 10, 80, 60, 12),
                theirs = drawn(base, clash ? 70 : 100, clash ? 50 : 100, 80, 60, 10);
    std::string b = s.put("BASE.ICO", base), t = s.put("THEIRS.ICO", theirs);
    // The merge's words on the conflicts go nowhere while it runs.
    std::fflush(stderr);
    int keep = dup(2), null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    for (auto _ : state) {
        state.PauseTiming();
        std::string o = s.put("OURS.ICO", ours);
        state.ResumeTiming();
        benchmark::DoNotOptimize(mergefiles(b, o, t, "", "", convertoptions{}));
    }
    std::fflush(stderr);
    dup2(keep, 2);
    close(keep);
    close(null);
}
BENCHMARK(BM_mergefiles)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
