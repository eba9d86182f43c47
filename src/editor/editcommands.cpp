// The editing commands. A command reads the rectangle it acts on (the selection, else the whole
// icon) out of the preview into a pixel array, transforms it with the image operations and
// writes it back into the preview and its cells, then captures the image; the main loop commits
// the change at the start of the next pass, so each command is one undo step.
//
// States these commands open take the input of the main loop first (editstatetakes): choosing
// a selection (Ctrl+B, then arrows or a drag), a fixed selection (Esc drops it) and a floating
// clip (arrows or the pointer move it, Space or a click places it, Esc cancels it). Outside
// them every key and press keeps its classic meaning.
#include "editor/editcommands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "dialogs/dialogs.h"
#include "dialogs/keysoverlay.h"
#include "dialogs/patternchoice.h"
#include "editor/conflicts.h"
#include "editor/editstate.h"
#include "editor/iconset.h"
#include "editor/iconsize.h"
#include "image/iconfile.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/planes.h"
#include "screen/layout.h"
#include "tools/patterns.h"
#include "tools/tools.h"

int16_t mirrormode;

namespace {

// Where the mirror's state is shown: the free row between the status line and the file name.
constexpr int16_t MIRROR_TEXT_Y = 104;

enum selstate { SEL_NONE, SEL_CHOOSING, SEL_FIXED };
selstate selection = SEL_NONE;
// The corner where the selection started; while choosing, the cursor is the other corner.
int16_t selx0, sely0, selx1, sely1;

// A selection by colour is a mask over its rectangle, 1 where a pixel is selected; a plain
// rectangle has none (w 0). Only a fixed selection has one.
pixelarea selmask;

// The clip, kept for the whole run, and its mask when it was copied from a selection by colour.
pixelarea clip, clipmask;
// A floating clip, its top-left pixel at the cursor; outside its mask (when it has one) the
// icon shows through and is kept when it is placed. A rotated selection that is not square
// floats as well, and its place in the icon (liftw > 0; only its mask's pixels, when it has
// one) is cleared when it is placed.
bool floating;
pixelarea floated, floatmask;
int16_t liftx, lifty, liftw, lifth;
pixelarea liftmask;

bool masked() {
    return selection == SEL_FIXED && selmask.w > 0;
}

// Pixels of a selected by mask cleared to colour 0.
void clearmasked(pixelarea &a, const pixelarea &mask) {
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if (mask.pixels[i]) a.pixels[i] = 0;
}

// A selection by colour moved as its pixels are: the pixels selected before are cleared, then
// those that moved put where their mask now lies.
void movemasked(pixelarea &a, void (*transform)(pixelarea &)) {
    pixelarea moved = a, mask = selmask;
    transform(moved);
    transform(mask);
    clearmasked(a, selmask);
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if (mask.pixels[i]) a.pixels[i] = moved.pixels[i];
    selmask = std::move(mask);
}

struct rect {
    int16_t x, y, w, h;
};

rect selectedrect() {
    int16_t x1 = selection == SEL_CHOOSING ? curx : selx1,
            y1 = selection == SEL_CHOOSING ? cury : sely1;
    int16_t left = selx0 < x1 ? selx0 : x1, top = sely0 < y1 ? sely0 : y1;
    int16_t right = selx0 < x1 ? x1 : selx0, bottom = sely0 < y1 ? y1 : sely0;
    return {left, top, static_cast<int16_t>(right - left + 1),
            static_cast<int16_t>(bottom - top + 1)};
}

// The rectangle a command acts on: the selection, else the whole icon.
rect actedrect() {
    if (selection != SEL_NONE) return selectedrect();
    return {0, 0, iconw, iconh};
}

pixelarea readpreview(rect r) {
    pixelarea a = makearea(r.w, r.h);
    const int px = previewx();
    for (int row = 0; row < r.h; ++row)
        std::memcpy(&a.at(0, row), &screenbuf[PREVIEW_TOP + r.y + row][px + r.x],
                    static_cast<size_t>(r.w));
    return a;
}

// Puts the pixels of a (clipped to the icon) into the preview with its top-left at (x, y),
// repaints the cells that changed (in each row, from the first to the last) and captures the
// image.
void writepreview(const pixelarea &a, int x, int y) {
    int px = previewx();
    int left = x < 0 ? -x : 0, top = y < 0 ? -y : 0;
    int right = a.w < iconw - x ? a.w : iconw - x, bottom = a.h < iconh - y ? a.h : iconh - y;
    if (left >= right || top >= bottom) return;
    // The rows go into the preview as one image in the planar layout, the way showimage puts
    // the whole icon there.
    const int w = right - left, h = bottom - top;
    std::vector<int16_t> firstchanged(static_cast<size_t>(h), -1),
        lastchanged(static_cast<size_t>(h));
    for (int row = 0; row < h; ++row) {
        const uint8_t *now = &screenbuf[PREVIEW_TOP + y + top + row][px + x + left];
        const uint8_t *next = a.pixels.data() + static_cast<size_t>(top + row) * a.w + left;
        int first = 0, last = w - 1;
        while (first < w && now[first] == next[first]) ++first;
        if (first == w) continue;
        while (now[last] == next[last]) --last;
        firstchanged[row] = static_cast<int16_t>(x + left + first);
        lastchanged[row] = static_cast<int16_t>(x + left + last);
    }
    const size_t rowbytes = 4 * planebytes(w);
    std::vector<uint8_t> image(ICON_HEADER + rowbytes * static_cast<size_t>(h) + ICON_TRAILER);
    writeiconheader(image.data(), w, h);
    for (int row = 0; row < h; ++row)
        packplanerows(a.pixels.data() + static_cast<size_t>(top + row) * a.w + left, w,
                      image.data() + ICON_HEADER + rowbytes * static_cast<size_t>(row));
    putimage(px + x + left, PREVIEW_TOP + y + top, image.data(), COPY_PUT);
    for (int row = 0; row < h; ++row)
        if (firstchanged[row] >= 0)
            restorecellrun(firstchanged[row], lastchanged[row],
                           static_cast<int16_t>(y + top + row));
    captureimage();
}

// A floating clip is transformed where it floats; otherwise the selection or the icon. The
// transform moves pixels (a flip or a shift), so a mask moves with them.
void transformselected(void (*transform)(pixelarea &)) {
    if (floating) {
        transform(floated);
        if (floatmask.w > 0) transform(floatmask);
        return;
    }
    rect r = actedrect();
    pixelarea a = readpreview(r);
    if (masked())
        movemasked(a, transform);
    else
        transform(a);
    writepreview(a, r.x, r.y);
}

void outlinecells(rect r, int16_t c) {
    int16_t right = static_cast<int16_t>(r.x + r.w - 1),
            bottom = static_cast<int16_t>(r.y + r.h - 1);
    gridline(r.x, r.y, right, r.y, c);
    gridline(right, r.y, right, bottom, c);
    gridline(right, bottom, r.x, bottom, c);
    gridline(r.x, bottom, r.x, r.y, c);
}

void restoreoutline(rect r) {
    int16_t right = static_cast<int16_t>(r.x + r.w - 1),
            bottom = static_cast<int16_t>(r.y + r.h - 1);
    restoreline(r.x, r.y, right, r.y);
    restoreline(right, r.y, right, bottom);
    restoreline(right, bottom, r.x, bottom);
    restoreline(r.x, bottom, r.x, r.y);
}

// The part of the icon a floating clip covers at the cursor; w or h 0 when none.
rect floatrect() {
    int16_t w = static_cast<int16_t>(floated.w < iconw - curx ? floated.w : iconw - curx);
    int16_t h = static_cast<int16_t>(floated.h < iconh - cury ? floated.h : iconh - cury);
    return {curx, cury, w, h};
}

}  // namespace

void showmirror(int16_t colour) {
    static const char *const texts[] = {"", "Mirror: left-right", "Mirror: top-bottom",
                                        "Mirror: both"};
    setcolor(colour);
    outtextxy(PANEL_LEFT, MIRROR_TEXT_Y, texts[mirrormode]);
}

namespace {

// The file bytes of an icon of a's pixels, with the trailer and extra bytes of the image.
std::vector<uint8_t> iconbytes(const pixelarea &a) {
    iconpicture p;
    p.width = a.w;
    p.height = a.h;
    p.pixels = a.pixels;
    size_t end = iconpixelend(iconw, iconh);
    p.tail.assign(imagebuf + (end < imagelen ? end : imagelen), imagebuf + imagelen);
    return encodeicon(p);
}

void dropselection() {
    selection = SEL_NONE;
    selmask = {};
}

void startfloat(pixelarea a) {
    floated = std::move(a);
    floating = true;
    dropselection();
}

// The clip into the system clipboard as text, where the host has one.
void putclipboard() {
    if (activehost && activehost->setclipboard) activehost->setclipboard(areatotext(clip));
}

// A clip offered by the system clipboard, when it holds the text form of one. A clipboard
// whose text cannot be taken (too large) is said on screen, and refused sets.
bool takeclipboard(pixelarea &a, bool &refused) {
    std::string text, reason;
    refused = false;
    if (!activehost || !activehost->getclipboard) return false;
    if (!activehost->getclipboard(text, reason)) {
        if (reason.empty()) return false;
        reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
        std::fprintf(stderr, "Not pasted: %s.\n", reason.c_str());
        tellfailure("Not pasted", reason + ".");
        refused = true;
        return false;
    }
    if (text.empty()) return false;
    if (!textoarea(text, ICON_MAX_WIDTH, ICON_MAX_HEIGHT, a, reason)) {
        std::fprintf(stderr, "The clipboard holds no icon picture: %s.\n", reason.c_str());
        return false;
    }
    return true;
}

void selectcommand() {
    if (selection == SEL_CHOOSING) {
        selx1 = curx;
        sely1 = cury;
        selection = SEL_FIXED;
        return;
    }
    floating = false;
    selmask = {};
    selx0 = curx;
    sely0 = cury;
    selection = SEL_CHOOSING;
}

// The region of the colour under the cursor (the pixels a Flood from there fills) or every pixel
// of that colour, as a selection: its rectangle, and its mask unless it fills that.
void selectbycolour(bool joined) {
    floating = false;
    pixelarea whole = readpreview({0, 0, iconw, iconh});
    pixelarea mask =
        joined ? regionmask(whole, curx, cury) : colourmask(whole, whole.at(curx, cury));
    arearect b = maskbounds(mask);
    selx0 = static_cast<int16_t>(b.x);
    sely0 = static_cast<int16_t>(b.y);
    selx1 = static_cast<int16_t>(b.x + b.w - 1);
    sely1 = static_cast<int16_t>(b.y + b.h - 1);
    selection = SEL_FIXED;
    selmask = croparea(mask, b.x, b.y, b.w, b.h);
    if (std::find(selmask.pixels.begin(), selmask.pixels.end(), 0) == selmask.pixels.end())
        selmask = {};
}

void selectregioncommand() {
    selectbycolour(true);
}

void selectcolourcommand() {
    selectbycolour(false);
}

void selectallcommand() {
    floating = false;
    selmask = {};
    selx0 = sely0 = 0;
    selx1 = static_cast<int16_t>(iconw - 1);
    sely1 = static_cast<int16_t>(iconh - 1);
    selection = SEL_FIXED;
}

void copycommand() {
    clip = readpreview(actedrect());
    clipmask = masked() ? selmask : pixelarea{};
    putclipboard();
}

void cutcommand() {
    copycommand();
    rect r = actedrect();
    pixelarea cleared = makearea(r.w, r.h);
    if (masked()) {
        cleared = readpreview(r);
        clearmasked(cleared, selmask);
    }
    writepreview(cleared, r.x, r.y);
}

void pastecommand() {
    pixelarea offered;
    bool refused;
    // The clipboard gives back the clip's own text without its mask: the mask stays with it.
    if (takeclipboard(offered, refused) &&
        (offered.w != clip.w || offered.h != clip.h || offered.pixels != clip.pixels)) {
        clip = offered;
        clipmask = {};
    }
    if (refused) return;
    if (clip.w == 0) {
        shownotice("Nothing to paste");
        return;
    }
    liftw = 0;
    floatmask = clipmask;
    startfloat(clip);
}

void fliplrcommand() {
    transformselected(flipleftright);
}

void fliptbcommand() {
    transformselected(fliptopbottom);
}

void rotatecommand() {
    if (floating) {
        floated = rotate90(floated);
        if (floatmask.w > 0) floatmask = rotate90(floatmask);
        return;
    }
    rect r = actedrect();
    pixelarea a = readpreview(r);
    pixelarea turned = rotate90(a);
    if (r.w == r.h) {
        if (masked()) {
            movemasked(a, [](pixelarea &p) { p = rotate90(p); });
            writepreview(a, r.x, r.y);
            return;
        }
        writepreview(turned, r.x, r.y);
        return;
    }
    if (selection == SEL_NONE) {
        if (r.w > ICON_MAX_HEIGHT) {
            shownotice("Too wide to turn");
            std::fprintf(stderr, "An icon %d wide cannot turn: it would be more than %d high.\n",
                         r.w, ICON_MAX_HEIGHT);
            return;
        }
        conflictsresized(resizechange(iconbytes(turned)), 0, 0, r.w, r.h, true);
        return;
    }
    liftx = r.x;
    lifty = r.y;
    liftw = r.w;
    lifth = r.h;
    liftmask = masked() ? selmask : pixelarea{};
    floatmask = masked() ? rotate90(selmask) : pixelarea{};
    startfloat(std::move(turned));
    curx = r.x;
    cury = r.y;
}

template <int DX, int DY>
void shiftcommand() {
    transformselected([](pixelarea &a) { shiftwrap(a, DX, DY); });
}

void cropcommand() {
    if (selection == SEL_NONE) {
        shownotice("Select what to keep");
        return;
    }
    rect r = selectedrect();
    pixelarea kept = readpreview(r);
    // Of a selection by colour only its pixels are kept; the rest of its rectangle is cleared.
    if (masked())
        for (size_t i = 0; i < kept.pixels.size(); ++i)
            if (!selmask.pixels[i]) kept.pixels[i] = 0;
    if (r.w == iconw && r.h == iconh) {
        if (masked()) writepreview(kept, 0, 0);
        dropselection();
        return;
    }
    conflictsresized(resizechange(iconbytes(kept)), r.x, r.y, r.w, r.h, false);
}

void pickcommand() {
    drawcolor = previewpixel(curx, cury);
    showcolor();
}

void replacecommand() {
    auto from = static_cast<uint8_t>(previewpixel(curx, cury));
    const auto to = static_cast<uint8_t>(drawcolor);
    if (floating) {
        replacecolour(floated, from, to);
        return;
    }
    rect r = actedrect();
    pixelarea a = readpreview(r);
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if ((!masked() || selmask.pixels[i]) && a.pixels[i] == from) a.pixels[i] = to;
    writepreview(a, r.x, r.y);
}

void mirrorcommand() {
    showmirror(0);
    mirrormode = static_cast<int16_t>((mirrormode + 1) % 4);
    showmirror(15);
}

// The pattern's row of the panel, the free one under the title: its name, and eight pixels of
// it as it lies on the icon. Shown only while a pattern is on.
constexpr int16_t PATTERN_TEXT_Y = 16;

void patterncommand() {
    int16_t before = fillpattern;
    if (!choosepattern(drawcolor, fillpattern, secondcolor)) return;
    if (before != PATTERN_SOLID && fillpattern == PATTERN_SOLID) {
        setfillstyle(SOLID_FILL, 0);
        bar(PANEL_LEFT, PATTERN_TEXT_Y, SCREEN_WIDTH - 1, PATTERN_TEXT_Y + 7);
    }
    showfillpattern();
}

void userpatterncommand() {
    if (selection == SEL_NONE) {
        shownotice("Select the pattern first");
        std::fprintf(stderr, "No pattern taken: there is no selection to take it from.\n");
        return;
    }
    rect r = selectedrect();
    pixelarea a = readpreview(r);
    std::string reason;
    if (!takeuserpattern(a.pixels.data(), a.w, a.h, static_cast<uint8_t>(secondcolor), reason)) {
        shownotice("Pattern too large");
        std::fprintf(stderr, "No pattern taken: %s.\n", reason.c_str());
        return;
    }
    fillpattern = PATTERN_USER;
    showfillpattern();
}

void tilescommand() {
    settiledpreview(!tiledpreview);
}

void numberscommand() {
    setcolournumbers(!colournumbers);
}

void overlaycommand();

template <int16_t M>
void modecommand() {
    choosemode(M);
}

// The row of a mode's own key, as the mode table gives it.
template <int16_t M>
editcommand modekey() {
    return {drawmodes[M].key, drawmodes[M].keyname, drawmodes[M].name, false, modecommand<M>,
            LIST_OTHER};
}

void placefloat() {
    if (liftw > 0) {
        pixelarea cleared = makearea(liftw, lifth);
        if (liftmask.w > 0) {
            cleared = readpreview({liftx, lifty, liftw, lifth});
            clearmasked(cleared, liftmask);
        }
        writepreview(cleared, liftx, lifty);
    }
    pixelarea put = floated;
    if (floatmask.w > 0) {
        rect r = floatrect();
        for (int16_t row = 0; row < r.h; ++row)
            for (int16_t col = 0; col < r.w; ++col)
                if (!floatmask.at(col, row))
                    put.at(col, row) = static_cast<uint8_t>(previewpixel(
                        static_cast<int16_t>(r.x + col), static_cast<int16_t>(r.y + row)));
    }
    writepreview(put, curx, cury);
    floating = false;
    liftw = 0;
    floatmask = liftmask = {};
}

}  // namespace

const editcommand editcommands[] = {
    {'C', "C", "next colour", false, colourcommand, LIST_OTHER},
    {'c', "c", "next colour", false, colourcommand, LIST_OTHER},
    {KEY_UP, "Up", "cursor up", false,
     [] {
         if (cury > 0) --cury;
     },
     LIST_OTHER},
    {KEY_DOWN, "Down", "cursor down", false,
     [] {
         if (cury < iconh - 1) ++cury;
     },
     LIST_OTHER},
    {KEY_LEFT, "Left", "cursor left", false,
     [] {
         if (curx > 0) --curx;
     },
     LIST_OTHER},
    {KEY_RIGHT, "Right", "cursor right", false,
     [] {
         if (curx < iconw - 1) ++curx;
     },
     LIST_OTHER},
    {altkey('s'), "Alt+S", "save", false, [] { savecommand(); }, LIST_OTHER},
    {altkey('l'), "Alt+L", "reload", false, reloadcommand, LIST_OTHER},
    {altkey('c'), "Alt+C", "clear", false, clearcommand, LIST_OTHER},
    {altkey('m'), "Alt+M", "next mode", false, nextmode, LIST_OTHER},
    {altkey('x'), "Alt+X", "quit", false, quitcommand, LIST_OTHER},
    {ctrlkey('o'), "Ctrl+O", "open", false, [] { startcommand(false); }, LIST_OTHER},
    {ctrlkey('n'), "Ctrl+N", "new", false, [] { startcommand(true); }, LIST_OTHER},
    {ctrlkey('s'), "Ctrl+S", "save as", false,
     [] {
         recentwanted = true;
         saveascommand();
     },
     LIST_OTHER},
    modekey<MODE_PAINT>(),
    modekey<MODE_LINE>(),
    modekey<MODE_RECTANGLE>(),
    modekey<MODE_BAR>(),
    modekey<MODE_CIRCLE>(),
    modekey<MODE_BALL>(),
    modekey<MODE_FLOOD>(),
    {ctrlkey('z'), "Ctrl+Z", "undo the last change", false, undocommand, LIST_HISTORY},
    {ctrlkey('y'), "Ctrl+Y", "redo the last undone change", false, redocommand, LIST_HISTORY},
    {ctrlkey('b'), "Ctrl+B", "start, then fix a selection (or drag after it)", false,
     selectcommand},
    {ctrlkey('a'), "Ctrl+A", "select the whole icon", false, selectallcommand},
    {ctrlkey('j'), "Ctrl+J", "select the region under the cursor, as Flood would fill it", false,
     selectregioncommand},
    {ctrlkey('l'), "Ctrl+L", "select every pixel of the colour under the cursor", false,
     selectcolourcommand},
    {ctrlkey('c'), "Ctrl+C", "copy", true, copycommand},
    {ctrlkey('x'), "Ctrl+X", "cut (clears to colour 0)", true, cutcommand},
    {ctrlkey('v'), "Ctrl+V", "paste, floating: Space or a click places it, Esc cancels", false,
     pastecommand},
    {ctrlkey('f'), "Ctrl+F", "flip left-right", true, fliplrcommand},
    {ctrlkey('g'), "Ctrl+G", "flip top-bottom", true, fliptbcommand},
    {ctrlkey('r'), "Ctrl+R", "rotate a quarter turn clockwise", true, rotatecommand},
    {KEY_CTRL_LEFT, "Ctrl+Left", "shift left one pixel, wrapping around", true,
     shiftcommand<-1, 0>},
    {KEY_CTRL_RIGHT, "Ctrl+Right", "shift right one pixel, wrapping around", true,
     shiftcommand<1, 0>},
    {KEY_CTRL_UP, "Ctrl+Up", "shift up one pixel, wrapping around", true, shiftcommand<0, -1>},
    {KEY_CTRL_DOWN, "Ctrl+Down", "shift down one pixel, wrapping around", true, shiftcommand<0, 1>},
    {ctrlkey('t'), "Ctrl+T", "crop the icon to the selection", false, cropcommand},
    {ctrlkey('p'), "Ctrl+P", "pick the colour under the cursor", false, pickcommand},
    {ctrlkey('e'), "Ctrl+E", "replace the colour under the cursor by the current", true,
     replacecommand},
    {ctrlkey('w'), "Ctrl+W", "mirror drawing: off, left-right, top-bottom, both", false,
     mirrorcommand},
    {ctrlkey('d'), "Ctrl+D", "fill pattern of Bar, Ball and Flood, and its second colour", false,
     patterncommand},
    {ctrlkey('u'), "Ctrl+U", "take the fill pattern from the selection (up to 8 x 8)", false,
     userpatterncommand},
    {altkey('9'), "Alt+9", "tiled preview: the icon repeated around the preview, on or off", false,
     tilescommand},
    {altkey('0'), "Alt+0", "colour numbers in the grid's cells, on or off", false, numberscommand},
    {ctrlkey('q'), "Ctrl+Q", "export the icon as a PNG beside it (NAME.png)", false, exportpicture},
    {ctrlkey('k'), "Ctrl+K", "the command menu: every command, run with Enter or a click", false,
     overlaycommand},
    {KEY_CTRL_PGUP, "Ctrl+PgUp", "previous icon of the set (the folder), opened", false,
     previousinset},
    {KEY_CTRL_PGDN, "Ctrl+PgDn", "next icon of the set (the folder), opened", false, nextinset},
    {KEY_SHIFT_F1, "Shift+F1", "the set view: open, new, duplicate, delete, move", false,
     setviewcommand},
    {KEY_SHIFT_F1 + 1, "Shift+F2", "onion skin on or off", false, onioncommand},
    {KEY_SHIFT_F1 + 2, "Shift+F3", "onion skin shows the icon before, after or both", false,
     onionwhichcommand},
    {KEY_SHIFT_F1 + 3, "Shift+F4", "play the set's icons of this size (arrows: rate)", false,
     playcommand},
    {KEY_SHIFT_F1 + 4, "Shift+F5", "go to the next conflict of a merge", false,
     nextconflictcommand},
    {KEY_SHIFT_F1 + 5, "Shift+F6", "take ours for the conflict here", false, takeourscommand},
    {KEY_SHIFT_F1 + 6, "Shift+F7", "take theirs for the conflict here", false, taketheirscommand},
    {KEY_SHIFT_F1 + 7, "Shift+F8", "take base for the conflict here", false, takebasecommand},
    {KEY_SHIFT_F1 + 8, "Shift+F9", "take ours, theirs or base for every conflict left (asked)",
     false, takeallcommand},
};
const size_t editcommandcount = std::size(editcommands);

const char SELECTIONNOTE[] = "* acts on the selection, else on the whole icon";

namespace {

// The menu lists every row of the table, the classic keys first, then the history and the
// editing commands, each group under a heading; Space, which applies the tool in the main loop,
// heads the classic keys. A row that shares its name with the one before (C and c) is listed once.
void overlaycommand() {
    std::vector<menuline> lines = {{"Commands: arrows, then Enter or a click; Esc closes", false}};
    std::vector<int16_t> codes = {0};
    char line[112];
    auto add = [&](const char *key, bool selection, const char *name, int16_t code) {
        std::snprintf(line, sizeof line, "%-10s %c %s", key, selection ? '*' : ' ', name);
        lines.push_back({line, true});
        codes.push_back(code);
    };
    auto heading = [&](const char *text) {
        lines.push_back({text, false});
        codes.push_back(0);
    };
    heading("");
    heading("Drawing, files and the cursor");
    add("Space", false, "plot with the current mode", KEY_SPACE);
    const char *last = "";
    for (const editcommand &c : editcommands)
        if (c.list == LIST_OTHER && std::strcmp(c.name, last) != 0) {
            add(c.key, c.selection, c.name, c.code);
            last = c.name;
        }
    heading("");
    heading("Undo");
    for (const editcommand &c : editcommands)
        if (c.list == LIST_HISTORY) add(c.key, c.selection, c.name, c.code);
    heading("");
    heading((std::string("Editing (") + SELECTIONNOTE + ")").c_str());
    for (const editcommand &c : editcommands)
        if (c.list == LIST_EDITING && c.run != overlaycommand)
            add(c.key, c.selection, c.name, c.code);
    int taken = showcommandmenu(lines);
    if (taken < 0) return;
    if (codes[static_cast<size_t>(taken)] == KEY_SPACE)
        applytool();
    else
        runeditcommand(codes[static_cast<size_t>(taken)]);
}

}  // namespace

std::string editkeyshelp() {
    std::string text;
    char line[112];
    for (const editcommand &c : editcommands) {
        if (c.list != LIST_EDITING) continue;
        std::snprintf(line, sizeof line, "       %-10s %c %s\n", c.key, c.selection ? '*' : ' ',
                      c.name);
        text += line;
    }
    return text + "       " + SELECTIONNOTE + "\n";
}

bool runeditcommand(int16_t code) {
    for (const editcommand &c : editcommands) {
        if (c.code != code) continue;
        c.run();
        return true;
    }
    return false;
}

int16_t mirrorx(int k, int16_t x) {
    return static_cast<int16_t>(k & MIRROR_LEFTRIGHT ? iconw - 1 - x : x);
}

int16_t mirrory(int k, int16_t y) {
    return static_cast<int16_t>(k & MIRROR_TOPBOTTOM ? iconh - 1 - y : y);
}

// The cells a tool draws do not depend on what the icon holds (but for Flood, which fills from
// each reflected point instead), so two probe drawings in different colours find them exactly:
// a cell in both colours afterwards was drawn both times, whatever it held before.
void drawmirrored(void (*draw)(int16_t colour)) {
    if (mirrormode == MIRROR_OFF) {
        draw(drawcolor);
        return;
    }
    const rect whole{0, 0, iconw, iconh};
    const pixelarea before = readpreview(whole);
    std::vector<uint8_t> hits(before.pixels.size(), 0);
    int px = previewx();
    // The probes find the cells drawn, so they draw solid; the images then take the pattern at
    // their own cells, as a fill drawn there would.
    const int16_t pattern = fillpattern;
    const bool filled = patternfills(mode);
    fillpattern = PATTERN_SOLID;
    for (int16_t probe : {1, 2}) {
        draw(probe);
        pixelarea now = readpreview(whole);
        for (int y = 0; y < iconh; ++y)
            for (int x = 0; x < iconw; ++x) {
                if (now.at(x, y) == probe) ++hits[static_cast<size_t>(y) * iconw + x];
                if (now.at(x, y) != before.at(x, y))
                    putpixel(px + x, PREVIEW_TOP + y, before.at(x, y));
            }
    }
    fillpattern = pattern;
    for (int16_t y = 0; y < iconh; ++y)
        for (int16_t x = 0; x < iconw; ++x) {
            if (hits[static_cast<size_t>(y) * iconw + x] != 2) continue;
            for (int k = 0; k < 4; ++k) {
                if (!mirrordrawn(k)) continue;
                int16_t mx = mirrorx(k, x), my = mirrory(k, y);
                putpixel(px + mx, PREVIEW_TOP + my,
                         filled ? patterncolour(mx, my, drawcolor) : drawcolor);
            }
        }
    refreshgrid();
}

void showfillpattern() {
    if (!patterned()) return;
    setfillstyle(SOLID_FILL, 0);
    bar(PANEL_LEFT, PATTERN_TEXT_Y, SCREEN_WIDTH - 1, PATTERN_TEXT_Y + 7);
    setcolor(15);
    outtextxy(PANEL_LEFT, PATTERN_TEXT_Y,
              (std::string("Fill: ") + patternname(fillpattern)).c_str());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            putpixel(SCREEN_WIDTH - 8 + x, PATTERN_TEXT_Y + y, patterncolour(x, y, drawcolor));
}

bool editmarksshown() {
    return floating || selection != SEL_NONE;
}

const pixelarea &currentclip() {
    return clip;
}

void dropeditstates() {
    selection = SEL_NONE;
    floating = false;
    liftw = 0;
    selmask = floatmask = liftmask = {};
}

void reseteditcommands() {
    selection = SEL_NONE;
    floating = false;
    liftw = 0;
    selmask = floatmask = liftmask = {};
    mirrormode = MIRROR_OFF;
    resetpatterns();
    tiledpreview = false;
    colournumbers = false;
    forgettiles();
}

namespace {

// A drag after Ctrl+B chooses the selection from the press to the release; the outline follows
// the pointer at once, without blinking, as the drag is short.
void dragselection() {
    selx0 = curx;
    sely0 = cury;
    outlinecells(selectedrect(), 7);
    int16_t x, y, b;
    do {
        mouseread(&x, &y, &b);
        cellpos cell;
        if (screentocell(x, y, cell) && (cell.col != curx || cell.row != cury)) {
            restoreoutline(selectedrect());
            curx = cell.col;
            cury = cell.row;
            outlinecells(selectedrect(), 7);
        }
    } while (b & 1);
    restoreoutline(selectedrect());
    mousecellx = curx;
    mousecelly = cury;
    selx1 = curx;
    sely1 = cury;
    selection = SEL_FIXED;
}

}  // namespace

namespace {

// The outline of a selection by colour: its pixels with a neighbour across an edge outside it,
// painted in colour c, or given back from the preview.
void maskoutline(int16_t c, bool restore) {
    rect r = selectedrect();
    auto in = [&r](int x, int y) {
        return x >= 0 && y >= 0 && x < r.w && y < r.h && selmask.at(x, y);
    };
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            if (!in(x, y) || (in(x - 1, y) && in(x + 1, y) && in(x, y - 1) && in(x, y + 1)))
                continue;
            auto col = static_cast<int16_t>(r.x + x), row = static_cast<int16_t>(r.y + y);
            paintcell(col, row, restore ? previewpixel(col, row) : c);
        }
}

}  // namespace

bool editstatetakes() {
    bool leftpress = (buttons & 1) && !(buttons & 2) && keycode != KEY_SPACE;
    if (floating) {
        if (keycode == KEY_SPACE || keycode == KEY_ENTER) {
            placefloat();
            keycode = 0;
            return true;
        }
        if (keycode == KEY_ESC) {
            floating = false;
            liftw = 0;
            floatmask = liftmask = {};
            warppointer();
            return true;
        }
        if (leftpress) {
            mouseread(&mousex, &mousey, &buttons);
            if (onpalette(mousex, mousey)) return false;
            waitrelease(1);
            placefloat();
            return true;
        }
        return false;
    }
    if (selection == SEL_CHOOSING) {
        if (keycode == KEY_SPACE || keycode == KEY_ENTER) {
            selectcommand();
            keycode = 0;
            return true;
        }
        if (leftpress) {
            mouseread(&mousex, &mousey, &buttons);
            if (onpalette(mousex, mousey)) return false;
            dragselection();
            return true;
        }
    }
    if (selection != SEL_NONE && keycode == KEY_ESC) {
        dropselection();
        warppointer();
        return true;
    }
    return false;
}

void drawselectionmarks(int16_t c) {
    if (floating) {
        rect r = floatrect();
        for (int16_t row = 0; row < r.h; ++row)
            for (int16_t col = 0; col < r.w; ++col)
                if (floatmask.w == 0 || floatmask.at(col, row))
                    paintcell(static_cast<int16_t>(r.x + col), static_cast<int16_t>(r.y + row),
                              floated.at(col, row));
        outlinecells(r, c);
        return;
    }
    if (masked()) {
        maskoutline(c, false);
        return;
    }
    if (selection != SEL_NONE) outlinecells(selectedrect(), c);
}

void eraseselectionmarks() {
    if (floating) {
        rect r = floatrect();
        for (int16_t row = 0; row < r.h; ++row)
            restorecellrun(r.x, static_cast<int16_t>(r.x + r.w - 1),
                           static_cast<int16_t>(r.y + row));
        return;
    }
    if (masked()) {
        maskoutline(0, true);
        return;
    }
    if (selection != SEL_NONE) restoreoutline(selectedrect());
}
