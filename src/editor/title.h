// The window's title: the icon's name, its unsaved mark and the editor's status.
#pragma once

#include <string>

// What the editor is at, for the title: "(8 x 8) 3, 5 colour 12 - Paint, mirror" (the icon's
// size, the cursor's cell and its colour number, the mode, then the states that are on:
// selection, mirror, pattern, onion skin, colour numbers, tiled); "" while no icon is open.
std::string editorstatus();
// Hands the title to the host when it differs from the one it last showed, or always.
void showtitle(bool unsaved, bool always = false);
