// Changes of the icon's size. The undo history holds changes of an image of one size, so when
// the size changes the history is turned into whole pictures here: every change it can undo
// and redo becomes a step of two pictures (before and after, as file bytes), kept in order with
// the size change itself, and the history starts afresh at the new size. Once the history has
// nothing left to undo, Ctrl+Z takes the next step back from here, of whatever size, and Ctrl+Y
// likewise forward, so undo and redo go through a crop as through any other change. A step
// applies only to the picture it starts from, and a change made after a step was undone leaves
// the steps undone behind, as a new change leaves the history's redo behind. Each step keeps the
// number of its change, so that what the icon holds can be told through size changes.
#include "editor/iconsize.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "editor/editcommands.h"
#include "editor/editstate.h"
#include "editor/history.h"
#include "image/iconfile.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "screen/layout.h"

namespace {

using step = resizestep;

// Steps that can be undone, oldest first, and those undone that can be redone, the next last.
std::deque<step> done, undone;
size_t heldbytes;

std::vector<uint8_t> imagebytes() {
    return std::vector<uint8_t>(imagebuf, imagebuf + imagelen);
}

bool isimage(const std::vector<uint8_t> &bytes) {
    return bytes.size() == imagelen && std::equal(bytes.begin(), bytes.end(), imagebuf);
}

size_t bytesof(const step &s) {
    return s.before.size() + s.after.size();
}

void keep(std::deque<step> &where, step s) {
    heldbytes += bytesof(s);
    where.push_back(std::move(s));
    // As the history does, the oldest steps go first when they would take more than its limit.
    while (heldbytes > HISTORY_LIMIT && !done.empty()) {
        heldbytes -= bytesof(done.front());
        done.pop_front();
    }
}

step take(std::deque<step> &from) {
    step s = std::move(from.back());
    from.pop_back();
    heldbytes -= bytesof(s);
    return s;
}

// The history starts afresh at every step here, so a change it holds was made after the last
// step: the steps undone before it can no longer be redone.
void dropstaleundone() {
    if (undosteps() == 0 && redosteps() == 0) return;
    for (const step &s : undone) heldbytes -= bytesof(s);
    undone.clear();
}

// Moves every change of the history here: what it can undo onto done, what it can redo onto
// undone, the buffer left as it was.
void flattenhistory() {
    dropstaleundone();
    std::vector<step> redos, undos;
    while (redosteps() > 0) {
        step s{imagebytes(), {}, 0};
        redochange();
        s.after = imagebytes();
        s.change = lastchange();
        redos.push_back(std::move(s));
    }
    for (size_t i = 0; i < redos.size(); ++i) undochange();
    while (undosteps() > 0) {
        step s{{}, imagebytes(), lastchange()};
        undochange();
        s.before = imagebytes();
        undos.push_back(std::move(s));
    }
    for (size_t i = 0; i < undos.size(); ++i) redochange();
    for (auto s = undos.rbegin(); s != undos.rend(); ++s) keep(done, std::move(*s));
    for (auto s = redos.rbegin(); s != redos.rend(); ++s) keep(undone, std::move(*s));
}

// The frame around the grid, drawn by the screen set-up.
constexpr int FRAME_RIGHT = 441, FRAME_BOTTOM = 349;

void clearbox(int left, int top, int right, int bottom) {
    if (left <= right && top <= bottom) bar(left, top, right, bottom);
}

int16_t within(int16_t v, int16_t size) {
    return v < size ? v : static_cast<int16_t>(size - 1);
}

// Shows the picture of the bytes, giving the icon their size when it is another.
void showpicture(const std::vector<uint8_t> &bytes) {
    if (iconwidth(bytes.data()) != iconw || iconheight(bytes.data()) != iconh) {
        seticonsize(bytes);
    } else {
        std::copy(bytes.begin(), bytes.end(), imagebuf);
        markimagerows(0, iconh - 1);
        showimage();
        refreshgrid();
    }
    resethistory();
}

}  // namespace

void seticonsize(const std::vector<uint8_t> &bytes) {
    drawsizelabels(0);
    replaceimage(bytes.data(), bytes.size());
    setfillstyle(SOLID_FILL, 0);
    bar(PANEL_LEFT, PREVIEW_TOP, PANEL_LEFT + PANEL_WIDTH - 1, PREVIEW_BOTTOM);
    computegeometry();
    // The new grid lines and cells cover their box whole, so only the frame's inside around
    // that box is cleared.
    const int left = gridlinex(0), right = gridlinex(iconw), top = gridliney(0),
              bottom = gridliney(iconh);
    clearbox(1, 1, FRAME_RIGHT - 1, top - 1);
    clearbox(1, bottom + 1, FRAME_RIGHT - 1, FRAME_BOTTOM - 1);
    clearbox(1, top, left - 1, bottom);
    clearbox(right + 1, top, FRAME_RIGHT - 1, bottom);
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

size_t resizechange(const std::vector<uint8_t> &bytes) {
    flattenhistory();
    undone.clear();
    heldbytes = 0;
    for (const step &s : done) heldbytes += bytesof(s);
    const size_t change = takechangenumber();
    keep(done, {imagebytes(), bytes, change});
    seticonsize(bytes);
    resethistory();
    return change;
}

bool undoresize() {
    if (done.empty() || !isimage(done.back().after)) return false;
    flattenhistory();
    step s = take(done);
    showpicture(s.before);
    keep(undone, std::move(s));
    return true;
}

bool redoresize() {
    dropstaleundone();
    if (undone.empty() || !isimage(undone.back().before)) return false;
    flattenhistory();
    step s = take(undone);
    showpicture(s.after);
    keep(done, std::move(s));
    return true;
}

void resetresizes() {
    done.clear();
    undone.clear();
    heldbytes = 0;
}

void swapresizes(resizekept &other) {
    done.swap(other.done);
    undone.swap(other.undone);
    std::swap(heldbytes, other.heldbytes);
}

size_t lastheldchange() {
    if (size_t n = lastchange()) return n;
    return done.empty() ? 0 : done.back().change;
}

void iconchanges(std::vector<size_t> &heldnumbers, std::vector<size_t> &undonenumbers) {
    for (const step &s : done) heldnumbers.push_back(s.change);
    for (const step &s : undone) undonenumbers.push_back(s.change);
    historychanges(heldnumbers, undonenumbers);
    std::sort(heldnumbers.begin(), heldnumbers.end());
    std::sort(undonenumbers.begin(), undonenumbers.end());
}
