// What several benchmark files set up alike.
#pragma once

#include "image/iconfile.h"

// Graphics open on the event-script host, a blank icon of w x h on the screen and the editor's
// state afresh; name tells the script files of two benchmark files apart.
void openblankicon(int w, int h, const char *name);

// A drawn-looking icon of the largest size: runs of colour that change every few pixels.
iconpicture largesticon();
