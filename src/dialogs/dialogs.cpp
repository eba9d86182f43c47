// The screens' common ground. A screen is drawn over the editor's screen (or the empty screen
// before an icon is open) after savearea has kept what it covers; its procedure then runs a
// loop of dialogwait, which polls the keyboard queue and the mouse driver as the main loop does,
// so the hosts' pacing, the signals and the window's close request all work as in the editor;
// restorearea gives the screen back, pixel for pixel, before the procedure returns.
#include "dialogs/dialogs.h"

#include <algorithm>

#include "platform/endrequest.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace {
// Rows of a band: a band of the full width stays below the image capture's 64 KB.
constexpr int BAND_ROWS = 100;
}  // namespace

void savearea(int left, int top, int right, int bottom, savedarea &area) {
    area.left = left, area.top = top, area.right = right, area.bottom = bottom;
    area.bands.clear();
    for (int y = top; y <= bottom; y += BAND_ROWS) {
        int last = std::min(bottom, y + BAND_ROWS - 1);
        std::vector<uint8_t> band(static_cast<size_t>(imagesize(left, y, right, last)));
        getimage(left, y, right, last, band.data());
        area.bands.push_back(std::move(band));
    }
}

void restorearea(const savedarea &area) {
    int y = area.top;
    for (const auto &band : area.bands) {
        putimage(area.left, y, band.data(), COPY_PUT);
        y += BAND_ROWS;
    }
}

dialogevent dialogwait(bool drops) {
    dialogevent e;
    int16_t x, y, b;
    mouseread(&x, &y, &b);
    // A button already down belongs to what opened the screen: it counts once it is up again.
    bool stale = b & 1, pressed = false;
    int16_t px = 0, py = 0;
    mouseshow();
    for (;;) {
        if (takeclose()) {
            e.kind = dialogevent::CLOSE;
            break;
        }
        if (drops && takedrop(e.path)) {
            e.kind = dialogevent::DROP;
            break;
        }
        if (kbhit()) {
            int c = getch();
            if (c == 0 && kbhit()) c = 256 + getch();
            if (c != 0) {
                e.kind = dialogevent::KEY;
                e.key = c;
                break;
            }
        }
        mouseread(&x, &y, &b);
        if (!(b & 1)) {
            stale = false;
            if (pressed) {
                e.kind = dialogevent::CLICK;
                e.x = px, e.y = py;
                break;
            }
        } else if (!stale && !pressed) {
            pressed = true;
            px = x, py = y;
        }
    }
    mousehide();
    return e;
}

void drawpanel(int left, int top, int right, int bottom, const char *title) {
    setfillstyle(SOLID_FILL, 1);
    bar(left, top, right, bottom);
    setcolor(15);
    rectangle(left, top, right, bottom);
    setfillstyle(SOLID_FILL, 9);
    bar(left + 1, top + 1, right - 1, top + 11);
    drawtext(left + 6, top + 3, 15, title, static_cast<size_t>((right - left - 12) / 8));
}

void drawbutton(int left, int top, int width, const char *label, bool focused) {
    setfillstyle(SOLID_FILL, focused ? 14 : 7);
    bar(left, top, left + width - 1, top + BUTTON_HEIGHT - 1);
    setcolor(focused ? 15 : 8);
    rectangle(left, top, left + width - 1, top + BUTTON_HEIGHT - 1);
    setcolor(0);
    outtextxy(left + 8, top + 3, label);
}

void drawfield(int left, int top, int width, const std::string &text, bool focused, bool selected) {
    int right = left + 8 * width + 7, bottom = top + BUTTON_HEIGHT - 1;
    setfillstyle(SOLID_FILL, 0);
    bar(left, top, right, bottom);
    setcolor(focused ? 14 : 7);
    rectangle(left, top, right, bottom);
    // The end of a long text is the part being typed.
    size_t room = static_cast<size_t>(width - 1);
    std::string shown = text.size() > room ? text.substr(text.size() - room) : text;
    if (selected && !shown.empty()) {
        setfillstyle(SOLID_FILL, 3);
        bar(left + 4, top + 2, left + 3 + 8 * static_cast<int>(shown.size()), top + 11);
    }
    drawtext(left + 4, top + 3, 15, shown);
    if (focused) drawtext(left + 4 + 8 * static_cast<int>(shown.size()), top + 3, 14, "_");
}

void drawtext(int x, int y, int colour, const std::string &text, size_t maxchars) {
    setcolor(colour);
    outtextxy(x, y, text.substr(0, maxchars).c_str());
}

std::string pathtail(const std::string &text, size_t chars) {
    return text.size() > chars ? "..." + text.substr(text.size() - (chars - 3)) : text;
}

std::vector<std::string> wraptext(const std::string &text, size_t width) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        while (word.size() > width) {
            if (!line.empty()) lines.push_back(line), line.clear();
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
        }
        if (!line.empty() && line.size() + 1 + word.size() > width)
            lines.push_back(line), line.clear();
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}
