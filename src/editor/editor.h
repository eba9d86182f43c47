// The editor as the rest of the program sees it: the icon file's name and the main loop. The
// editor's own state and the procedures its files share are in editstate.h.
#pragma once

// The icon file's name as typed; saving and reloading use it.
extern const char *iconname;

void editloop();
