// The window's title: the icon's name and unsaved mark, then what the editor is at, which the
// title keeps in view while the panel shows only the classic status: the icon's size, the
// cursor's cell and its colour number, the mode and the states that are on. The main loop asks
// for it after every pass; the host hears of it only when it changed, so neither the blink nor
// a pass that changed nothing costs a call of the window system.
#include "editor/title.h"

#include <string>

#include "editor/editcommands.h"
#include "editor/editstate.h"
#include "image/iconfile.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "platform/planes.h"
#include "screen/layout.h"
#include "tools/patterns.h"

namespace {

std::string shownname, shownstatus;
bool shownunsaved, shown;

// The colour of icon pixel (x, y), read from the image buffer, which holds it whatever the
// screen shows (another screen may cover the editor's).
int pixelcolour(int x, int y) {
    const size_t pb = planebytes(iconw);
    const uint8_t *row = imagebuf + ICON_HEADER + 4 * pb * static_cast<size_t>(y) + x / 8;
    int colour = 0;
    for (int plane = 0; plane < 4; plane++)
        colour = colour << 1 | ((row[plane * pb] >> (7 - x % 8)) & 1);
    return colour;
}

}  // namespace

std::string editorstatus() {
    if (!imagebuf || !*iconname || curx < 0 || cury < 0 || curx >= iconw || cury >= iconh)
        return "";
    // Appended a piece at a time, which gcc 12 at -O3 builds without a false overlap warning.
    std::string status = "(";
    status += std::to_string(iconw);
    status += " x ";
    status += std::to_string(iconh);
    status += ") ";
    status += std::to_string(curx);
    status += ", ";
    status += std::to_string(cury);
    status += " colour ";
    status += std::to_string(pixelcolour(curx, cury));
    status += " - ";
    status += drawmodes[mode].name;
    const struct {
        bool on;
        const char *name;
    } states[] = {{editmarksshown(), "selection"},   {mirrormode != MIRROR_OFF, "mirror"},
                  {patterned(), "pattern"},          {onionshown(), "onion skin"},
                  {colournumbers, "colour numbers"}, {tiledpreview, "tiled"}};
    for (const auto &s : states)
        if (s.on) status += std::string(", ") + s.name;
    return status;
}

void showtitle(bool unsaved, bool always) {
    std::string status = editorstatus();
    if (!always && shown && unsaved == shownunsaved && status == shownstatus &&
        shownname == iconname)
        return;
    shown = true;
    shownname = iconname;
    shownunsaved = unsaved;
    shownstatus = status;
    graphtitle(iconname, unsaved, status.c_str());
}
