// The icon's set: the icon files of its folder in name order, numbers in names read as
// numbers. Stepping through the set, the set view, the onion skin and playback work on it.
#pragma once

#include <string>
#include <vector>

// The folder the icon file name lies in ("." for a bare name).
std::string folderof(const std::string &name);
// The icon files of folder (regular files named *.ico in any case, none hidden), as paths the
// way the folder is spelt ("WALK-2.ICO" for the folder "."), in name order. False with the
// reason when the folder cannot be read.
bool listset(const std::string &folder, std::vector<std::string> &members, std::string &reason);

// The commands (rows of the command table): the previous and next icon of the set (opened when
// it is not open), the set view, onion skin on and off, which neighbours it shows, playback.
void previousinset();
void nextinset();
void setviewcommand();
void onioncommand();
void onionwhichcommand();
void playcommand();

// The onion skin's pictures for the icon now edited, made again when the icon or its set
// changed; the panel's line that tells it is on. A new run starts with it off.
void setonionlayer();
void showoniontext();
void resetset();
