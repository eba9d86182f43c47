// The window host's translations, apart from the window itself: what a key press sends into
// the key queue, and which driver button an SDL button is (the picture's geometry is in
// hosts/common/present.h). SDL enters only through its key, scan code and button definitions, so
// all of this runs without a display.
#pragma once

#include <SDL_keycode.h>
#include <SDL_mouse.h>
#include <SDL_scancode.h>

#include <cstdint>

#include "hosts/common/keys.h"

// What one key press sends to the program (the modifier rule is in hosts/common/keys.h); count
// 0 means the key types a character, which arrives as text, or means nothing to the program.
hostkeys translatekey(SDL_Scancode scancode, SDL_Keycode key, uint16_t mod);

// Whether the text that followed a press with Alt held is only that key's own character
// (SDL's echo of the press, which went to the program as an Alt code) rather than a character
// the layout composes with the key, such as AltGr+Q giving @.
bool altecho(const char *text, SDL_Keycode key);

// The driver's button bit for an SDL button: left 1, right 2, middle 4; 0 for others.
int buttonbit(uint8_t sdlbutton);
