// A long random session through the event-script host: the editor runs in this process on a
// script of random pointer moves, clicks, drags, keys and waits, and a host wrapped around the
// script host checks the editor's own invariant whenever the image has changed and the editor
// next reads its input: every grid cell shows the colour of its preview pixel, and the image
// buffer holds what the preview shows. Only the cursor cell, which the main loop has blinked
// by then, is left out; a pending check waits while a rubber band is shown.
//
// PIXOMAT_SESSION_EVENTS sets the number of events (a million by default, a tenth of that
// under the sanitizers) and PIXOMAT_SESSION_SEED the random seed.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/startup.h"
#include "editor/editstate.h"
#include "hosts/script/hostscript.h"
#include "image/iconfile.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "screen/layout.h"
#include "testutil.h"

namespace {

std::vector<uint8_t> lastimage;
bool pending;
long checks, faults;
std::string firstfault;

void fault(const std::string &what) {
    if (!faults++) firstfault = what;
}

void checkinvariant() {
    ++checks;
    iconpicture held;
    std::string reason;
    if (!decodeicon(imagebuf, imagelen, held, reason)) return fault("image buffer: " + reason);
    for (int16_t row = 0; row < iconh; ++row) {
        for (int16_t col = 0; col < iconw; ++col) {
            int16_t shown = previewpixel(col, row);
            if (held.pixels[static_cast<size_t>(row) * iconw + col] != shown)
                return fault("image buffer differs from the preview at " + std::to_string(col) +
                             "," + std::to_string(row));
            if (col == curx && row == cury) continue;
            cellrect r = cellrectangle(col, row);
            for (int y = r.top; y <= r.bottom; ++y)
                for (int x = r.left; x <= r.right; ++x)
                    if (screenbuf[y][x] != shown)
                        return fault("cell " + std::to_string(col) + "," + std::to_string(row) +
                                     " shows " + std::to_string(screenbuf[y][x]) +
                                     ", the preview " + std::to_string(shown));
        }
    }
}

void checkingread(bool idle) {
    if (imagebuf &&
        (lastimage.size() != imagelen || std::memcmp(lastimage.data(), imagebuf, imagelen) != 0)) {
        lastimage.assign(imagebuf, imagebuf + imagelen);
        pending = true;
    }
    bool rubberband = anchorset && mode != MODE_PAINT && mode != MODE_FLOOD;
    if (pending && !rubberband) {
        checkinvariant();
        pending = false;
    }
    scripthost.read(idle);
}

// The script host with the check before each of its reads.
hostprocs checkingprocs() {
    hostprocs procs = scripthost;
    procs.name = "checking script";
    procs.read = checkingread;
    return procs;
}
const hostprocs checkinghost = checkingprocs();

long numberfromenvironment(const char *name, long fallback) {
    const char *text = std::getenv(name);
    return text && *text ? std::atol(text) : fallback;
}

// One random event as a script line. Most events move over the grid, click, drag or press the
// tool key; the rest change colour and mode, press cursor keys, click the palette, wait, and
// rarely clear, save and reload.
std::string randomevent(std::mt19937 &random, bool &held) {
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    int pick = below(1000);
    if (held && pick < 150) {
        held = false;
        return "up left";
    }
    if (pick < 400)
        return "move " + std::to_string(1 + below(440)) + " " + std::to_string(1 + below(348));
    if (pick < 420) return "move " + std::to_string(below(640)) + " " + std::to_string(below(350));
    if (pick < 440)
        return "move " + std::to_string(448 + below(192)) + " " + std::to_string(326 + below(24));
    if (pick < 560) return "click left";
    if (pick < 600 && !held) {
        held = true;
        return "down left";
    }
    if (pick < 640) return "click right";
    if (pick < 780) return "key space";
    static const char *const arrows[] = {"up", "down", "left", "right"};
    if (pick < 850) return std::string("key ") + arrows[below(4)];
    if (pick < 880) return below(2) ? "key c" : "key C";
    if (pick < 920) return "key alt+m";
    if (pick < 990) return "wait " + std::to_string(below(6));
    if (pick < 993) return "key alt+c";
    if (pick < 995) return "keys space c";
    if (pick < 996 && below(20) == 0) return "key alt+s";
    if (pick < 997 && below(20) == 0) return "key alt+l";
    return "wait 1";
}

TEST(session, randomEventsKeepGridPreviewAndImageInStep) {
#if PIXOMAT_SANITIZED
    const long fallback = 100000;
#else
    const long fallback = 1000000;
#endif
    const long events = numberfromenvironment("PIXOMAT_SESSION_EVENTS", fallback);
    const unsigned seed = static_cast<unsigned>(numberfromenvironment("PIXOMAT_SESSION_SEED", 11));
    // Icon sizes with the share of the events each gets: odd sizes, one pixel, and the largest.
    const struct {
        int w, h, share;
    } sizes[] = {{1, 1, 2}, {7, 5, 20}, {13, 29, 25}, {32, 32, 25}, {61, 23, 20}, {192, 174, 8}};

    auto started = std::chrono::steady_clock::now();
    std::mt19937 random(seed);
    long total = 0;
    for (const auto &s : sizes) {
        long count = events * s.share / 100;
        tempdir dir;
        std::string script = dir.file("script.txt"), icon = dir.file("R.ICO");
        {
            std::ofstream out(script);
            bool held = false;
            for (long i = 0; i < count; ++i) out << randomevent(random, held) << '\n';
            out << "up left\nkey alt+x\n";
        }
        setenv("PIXOMAT_SCRIPT", script.c_str(), 1);
        registerhost(&checkinghost);
        std::string w = std::to_string(s.w), h = std::to_string(s.h);
        std::vector<char *> argv = {const_cast<char *>("pixomat"), icon.data(), w.data(), h.data(),
                                    nullptr};
        lastimage.clear();
        pending = false;
        checks = faults = 0;
        int status = pixomatmain(4, argv.data());
        unsetenv("PIXOMAT_SCRIPT");
        EXPECT_EQ(status, 0) << s.w << " x " << s.h;
        EXPECT_EQ(faults, 0) << s.w << " x " << s.h << ": " << faults
                             << " checks failed; the first: " << firstfault;
        // About one event in ten changes the image; the check must have run.
        EXPECT_GT(checks, count / 40) << s.w << " x " << s.h;
        std::printf("%d x %d: %ld events, %ld checks\n", s.w, s.h, count, checks);
        total += count;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld events (seed %u) in %.1f s, peak memory %ld KB\n", total, seed, seconds,
                usage.ru_maxrss);
}

}  // namespace
