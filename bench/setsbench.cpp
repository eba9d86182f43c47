// Benchmarks of icon sets: switching between two open 192 x 174 icons (goal: under 1 ms, the
// screen's set-up for the icon included), the set view of a folder of 500 icons up and gone
// again (goal: under 50 ms), and the memory an open 192 x 174 icon takes (the counters
// heapbytes and residentbytes, per icon).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/documents.h"
#include "editor/editor.h"
#include "editor/editstate.h"
#include "editor/history.h"
#include "editor/iconset.h"
#include "hosts/script/hostscript.h"
#include "image/iconfile.h"
#include "image/imagestore.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder with count patterned icons of w x h named F-1.ICO ..., graphics open on the
// event-script host, the state directory inside the folder, the working folder in it.
struct setfolder {
    fs::path dir, before;
    setfolder(int count, int w, int h) {
        dir = fs::temp_directory_path() / ("pixomat-setsbench-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "state");
        before = fs::current_path();
        fs::current_path(dir);
        setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        for (int i = 1; i <= count; ++i) {
            iconpicture p;
            p.width = w;
            p.height = h;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    p.pixels.push_back(static_cast<uint8_t>((x * 7 + y * 11 + i) & 15));
            std::vector<uint8_t> bytes = encodeicon(p);
            std::string reason;
            replacefile(("F-" + std::to_string(i) + ".ICO").c_str(), bytes.data(), bytes.size(),
                        reason);
        }
        std::ofstream("empty.txt") << "";
        setenv("PIXOMAT_SCRIPT", "empty.txt", 1);
        registerhost(&scripthost);
        int driver = EGA, mode = EGAHI;
        initgraph(&driver, &mode, "");
        mousereset();
        resetdocuments();
        resetset();
        std::string reason;
        if (!openicon("F-1.ICO", reason)) std::fprintf(stderr, "%s\n", reason.c_str());
    }
    ~setfolder() {
        closegraph();
        fs::current_path(before);
        fs::remove_all(dir);
    }
};

long residentbytes() {
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// Two open icons, switched to and fro: each iteration is one switch.
void BM_switchicons(benchmark::State &state) {
    setfolder set(2, 192, 174);
    std::string reason;
    opendocument("F-2.ICO", reason);
    size_t to = 0;
    for (auto _ : state) {
        switchdocument(to);
        to ^= 1;
    }
    benchmark::DoNotOptimize(imagebuf);
}
BENCHMARK(BM_switchicons)->Unit(benchmark::kMicrosecond);

// The set view of 500 icons of 32 x 32 read, drawn and left with Esc.
void BM_setview500(benchmark::State &state) {
    setfolder set(500, 32, 32);
    for (auto _ : state) {
        keyevent(KEY_ESC);
        setviewcommand();
    }
}
BENCHMARK(BM_setview500)->Unit(benchmark::kMillisecond);

// The memory each further open 192 x 174 icon takes, after a drawing on each and one change in
// its history: the heap in use and the resident pages, per icon.
void BM_memoryperopenicon(benchmark::State &state) {
    constexpr int OPENED = 20;
    for (auto _ : state) {
        setfolder set(OPENED + 1, 192, 174);
        long heap = static_cast<long>(mallinfo2().uordblks), resident = residentbytes();
        for (int i = 2; i <= OPENED + 1; ++i) {
            std::string reason;
            opendocument("F-" + std::to_string(i) + ".ICO", reason);
            imagebuf[100] ^= 0xFF;
            markimagerows(0, 0);
            commitchange();
        }
        state.counters["heapbytes"] =
            static_cast<double>(static_cast<long>(mallinfo2().uordblks) - heap) / OPENED;
        state.counters["residentbytes"] = static_cast<double>(residentbytes() - resident) / OPENED;
    }
}
BENCHMARK(BM_memoryperopenicon)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
