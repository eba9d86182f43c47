// The icon file's lock, which tells a second editor on the same icon that it is open here.
#pragma once

#include <string>

// Before the icon file name is opened: when another running editor has it open, the question
// on screen asks whether to open it read-only, to open it anyway, or not to open it. False for
// not to open it; readonly tells whether it is opened read-only.
bool mayopen(const char *name, bool &readonly);
// The icon file name is now the one open: the session holds its lock (giving up the one it
// held before), or, opened read-only, holds none and refuses to save to it.
void lockicon(const char *name, bool readonly);
// The session ends: its lock is given up.
void unlockicon();
// Whether the file name is the icon opened read-only.
bool readonlyfile(const char *name);

// The lock of an open icon while another is edited, exchanged on a switch: every open icon
// holds its own lock, and a second editor is warned about each.
struct lockkept {
    int fd = -1;
    std::string path, readonlyname;
    bool readonly = false;
};
void swaplock(lockkept &other);
// Gives up a lock kept for an icon that is closed.
void givekeptlock(lockkept &kept);
