// The mouse driver. The host reports the pointer's position and buttons through mouseevent;
// the program reads them with mouseread, which never waits. Visibility is a level: hide lowers
// it, show raises it but never above visible (0), and the pointer is drawn only at that level.
// The host draws the pointer over the presented picture, never into the framebuffer.
#include "platform/mouse.h"

#include "platform/endrequest.h"
#include "platform/host.h"

namespace {

bool present = true;
int level = -1;
int posx = 320, posy = 175, buttonstate = 0;
bool reported = false;
int lastx, lasty, lastbuttons;

}  // namespace

int16_t mousereset() {
    level = -1;
    reported = false;
    return present ? -1 : 0;
}

void mouseshow() {
    if (level < 0) ++level;
}

void mousehide() {
    --level;
}

void mouseread(int16_t *x, int16_t *y, int16_t *buttons) {
    *x = static_cast<int16_t>(posx);
    *y = static_cast<int16_t>(posy);
    *buttons = static_cast<int16_t>(buttonstate);
    bool idle = reported && posx == lastx && posy == lasty && buttonstate == lastbuttons;
    reported = true;
    lastx = posx, lasty = posy, lastbuttons = buttonstate;
    if (activehost) activehost->read(idle);
    checkendsignal();
}

void mousesetpos(int16_t x, int16_t y) {
    posx = x < 0 ? 0 : x > 639 ? 639 : x;
    posy = y < 0 ? 0 : y > 349 ? 349 : y;
    if (activehost && activehost->warp) activehost->warp(posx, posy);
}

void mouseattach(bool isthere) {
    present = isthere;
    level = -1;
    posx = 320, posy = 175, buttonstate = 0;
    reported = false;
}

void mouseevent(int x, int y, int buttons) {
    posx = x, posy = y, buttonstate = buttons;
}

bool mousevisible() {
    return present && level >= 0;
}

void mouseposition(int *x, int *y, int *buttons) {
    *x = posx, *y = posy, *buttons = buttonstate;
}
