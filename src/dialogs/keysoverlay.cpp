// The keys overlay. It runs its own small loop while it is up, so nothing of the main loop's
// behaviour moves: it keeps the pointer hidden, waits for a key (an extended key is taken
// whole) or a button, or the window's close request, which it leaves for the main loop.
#include "dialogs/keysoverlay.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/endrequest.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace {

constexpr int LINE_HEIGHT = 10;
constexpr int MARGIN = 8;

}  // namespace

void showkeysoverlay(const char *const *lines, size_t count) {
    size_t widest = 0;
    for (size_t i = 0; i < count; ++i) widest = std::max(widest, std::strlen(lines[i]));
    int width = static_cast<int>(widest) * 8 + 2 * MARGIN;
    int height = static_cast<int>(count) * LINE_HEIGHT + 2 * MARGIN;
    if (width > SCREEN_WIDTH) width = SCREEN_WIDTH;
    if (height > SCREEN_HEIGHT) height = SCREEN_HEIGHT;
    int left = (SCREEN_WIDTH - width) / 2, top = (SCREEN_HEIGHT - height) / 2;
    int right = left + width - 1, bottom = top + height - 1;

    std::vector<uint8_t> covered;
    covered.reserve(static_cast<size_t>(width) * height);
    for (int y = top; y <= bottom; ++y)
        covered.insert(covered.end(), &screenbuf[y][left], &screenbuf[y][left] + width);

    setfillstyle(SOLID_FILL, 0);
    bar(left, top, right, bottom);
    setcolor(15);
    rectangle(left, top, right, bottom);
    for (size_t i = 0; i < count; ++i)
        outtextxy(left + MARGIN, top + MARGIN + static_cast<int>(i) * LINE_HEIGHT, lines[i]);

    int16_t x, y, b;
    mouseread(&x, &y, &b);
    bool held = b != 0;
    for (;;) {
        if (kbhit()) {
            while (kbhit()) getch();
            break;
        }
        mouseread(&x, &y, &b);
        if (!b) held = false;
        if (b && !held) {
            do mouseread(&x, &y, &b);
            while (b);
            break;
        }
        if (closewaiting()) break;
    }

    const uint8_t *from = covered.data();
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) putpixel(x, y, *from++);
}
