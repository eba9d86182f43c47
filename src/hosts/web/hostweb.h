// The canvas host: runs the editor on the page's canvas, with the page's keyboard and mouse.
#pragma once

#include "platform/host.h"

extern const hostprocs webhost;

// Shows in the page's title, and warns on leaving the page, while the icon has changes that
// are not saved.
void webmarkunsaved(bool unsaved);
