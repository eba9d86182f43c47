// The question the window's close request asks when the icon has unsaved changes.
#pragma once

#include <SDL.h>

// Shows the desktop's message box over the window: Save, Don't save or Cancel, about the icon
// file name. Returns CLOSE_SAVE, CLOSE_DISCARD or CLOSE_CANCEL (also when no box can be shown,
// so that nothing is lost).
int askclosebox(SDL_Window *window, const char *name);
