// The canvas host's translations, apart from the browser: what a key press sends into the key
// queue, given the key event's `code` (the key's position) and `key` (what the layout makes of
// it), and which screen pixel a point on the canvas shows. Plain C++, so that the tests run it
// natively.
#pragma once

#include "hosts/common/keys.h"

// Modifier bits of a key event.
constexpr int WEB_SHIFT = 1, WEB_CTRL = 2, WEB_ALT = 4;

// What one key press sends to the program (the modifier rule is in hosts/common/keys.h). count
// 0 with fullscreen false means the press is nothing to the program, and the browser may act
// on it.
hostkeys translatewebkey(const char *code, const char *key, int modifiers);

// The screen pixel that the point (px, py) of a canvas shown w x h page pixels large shows,
// clamped to the screen.
void canvastoscreen(double px, double py, double w, double h, int &x, int &y);
