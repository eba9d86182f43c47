// Changes of the icon's size. The undo history holds changes of an image of one size, so a
// size change starts it afresh, and the change itself is kept here as the icon's file bytes
// before and after: once the history has nothing left to undo, Ctrl+Z takes the icon back to
// the size and bytes it had; Ctrl+Y takes it forward again while the icon is still as the undo
// left it. What the history held before a size change does not come back with the undo.
#include "editor/iconsize.h"

#include <algorithm>
#include <deque>

#include "editor/editcommands.h"
#include "editor/editstate.h"
#include "editor/history.h"
#include "image/iconfile.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "screen/layout.h"

namespace {

struct sizechange {
    std::vector<uint8_t> before, after;
};

// Size changes that can be undone, oldest first, and those undone that can be redone.
std::deque<sizechange> undone, done;
constexpr size_t SIZE_CHANGES_KEPT = 100;

bool isimage(const std::vector<uint8_t> &bytes) {
    return bytes.size() == imagelen && std::equal(bytes.begin(), bytes.end(), imagebuf);
}

std::vector<uint8_t> imagebytes() {
    return std::vector<uint8_t>(imagebuf, imagebuf + imagelen);
}

int16_t within(int16_t v, int16_t size) {
    return v < size ? v : static_cast<int16_t>(size - 1);
}

}  // namespace

void seticonsize(const std::vector<uint8_t> &bytes) {
    drawsizelabels(0);
    replaceimage(bytes.data(), bytes.size());
    setfillstyle(SOLID_FILL, 0);
    bar(1, 1, 440, 348);
    bar(PANEL_LEFT, PREVIEW_TOP, PANEL_LEFT + PANEL_WIDTH - 1, PREVIEW_BOTTOM);
    computegeometry();
    drawsizelabels(6);
    showimage();
    drawgridlines();
    refreshgrid();
    curx = within(curx, iconw);
    cury = within(cury, iconh);
    mousecellx = within(mousecellx, iconw);
    mousecelly = within(mousecelly, iconh);
    anchorx = within(anchorx, iconw);
    anchory = within(anchory, iconh);
    dropeditstates();
}

void resizechange(const std::vector<uint8_t> &bytes) {
    done.push_back({imagebytes(), bytes});
    if (done.size() > SIZE_CHANGES_KEPT) done.pop_front();
    undone.clear();
    seticonsize(bytes);
    resethistory();
}

bool undoresize() {
    if (done.empty() || !isimage(done.back().after)) return false;
    undone.push_back(std::move(done.back()));
    done.pop_back();
    seticonsize(undone.back().before);
    resethistory();
    return true;
}

bool redoresize() {
    if (undone.empty() || !isimage(undone.back().before)) return false;
    done.push_back(std::move(undone.back()));
    undone.pop_back();
    seticonsize(done.back().after);
    resethistory();
    return true;
}

void resetresizes() {
    undone.clear();
    done.clear();
}
