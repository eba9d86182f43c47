// Playback of a set's frames in the editor screen's own places: the preview shows each frame at
// actual size, the grid enlarged, cell for cell as the editor draws it, and the notice row the
// frame and the rate. The frame shown is the one the fine clock has reached since the start at
// the rate, so a slow host skips frames rather than slowing down; only a new frame is drawn, and
// between frames the poll leaves the host to sleep until the next is due.
#include <algorithm>
#include <cstdio>

#include "dialogs/dialogs.h"
#include "image/imagestore.h"
#include "platform/endrequest.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/tickclock.h"
#include "screen/layout.h"

namespace {

constexpr int NOTICE_Y = 136;

void drawframe(const std::vector<uint8_t> &frame, int width, int height) {
    const int px = previewx();
    for (int row = 0; row < height; ++row) {
        const uint8_t *colours = &frame[static_cast<size_t>(row) * width];
        barspans(cellleft, cellright, colours, width, celltop[row], cellbottom[row]);
        putpixels(px, PREVIEW_TOP + row, colours, width);
    }
}

void drawstate(size_t frame, size_t frames, int fps) {
    char text[64];
    std::snprintf(text, sizeof text, "Play %zu/%zu %d/s", frame + 1, frames, fps);
    setfillstyle(SOLID_FILL, 0);
    bar(PANEL_LEFT, NOTICE_Y, PANEL_LEFT + PANEL_WIDTH - 1, NOTICE_Y + 7);
    setcolor(11);
    outtextxy(PANEL_LEFT, NOTICE_Y, text);
}

}  // namespace

void playframes(const std::vector<std::vector<uint8_t>> &frames, int width, int height, int &fps) {
    if (frames.empty() || width != iconw || height != iconh) return;
    savedarea covered;
    savearea(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1, covered);
    mousehide();
    fps = std::clamp(fps, PLAYBACK_SLOWEST, PLAYBACK_FASTEST);
    // The frames are counted on the fine clock from a start that moves with each change of
    // rate, so the frame shown goes on from where it was; the host is asked to wake at the
    // moment the next frame is due, so every rate up to the fastest shows every frame.
    int64_t start = fineclock();
    size_t base = 0, shown = frames.size();
    int shownfps = 0;
    int16_t x, y, b;
    mouseread(&x, &y, &b);
    bool stale = b != 0;
    for (;;) {
        const int64_t steps = (fineclock() - start) * fps / 1'000'000'000;
        size_t frame = (base + static_cast<size_t>(steps)) % frames.size();
        wakeby(start + ((steps + 1) * 1'000'000'000 + fps - 1) / fps);
        if (frame != shown || fps != shownfps) {
            if (frame != shown) drawframe(frames[frame], width, height);
            drawstate(frame, frames.size(), fps);
            shown = frame;
            shownfps = fps;
        }
        if (closewaiting() || dropwaiting()) break;
        if (kbhit()) {
            int c = getch();
            if (c == 0 && kbhit()) c = 256 + getch();
            int faster = c == KEY_UP || c == KEY_RIGHT || c == '+' || c == '=';
            int slower = c == KEY_DOWN || c == KEY_LEFT || c == '-';
            if (!faster && !slower) break;
            base = shown;
            start = fineclock();
            fps = std::clamp(fps + (faster ? 1 : -1), PLAYBACK_SLOWEST, PLAYBACK_FASTEST);
            continue;
        }
        mouseread(&x, &y, &b);
        if (b == 0) stale = false;
        if (b != 0 && !stale) {
            // A press ends it; its release is not left for the editor to take as a click.
            do mouseread(&x, &y, &b);
            while (b != 0);
            break;
        }
    }
    wakeby(0);
    restorearea(covered);
}
