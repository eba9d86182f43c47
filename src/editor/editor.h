// The editor as the rest of the program sees it: the icon file's name and the main loop. The
// editor's own state and the procedures its files share are in editstate.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The icon file's name as typed; saving and reloading use it.
extern const char *iconname;

void editloop();

// Opening an icon in the running editor (or at start-up, graphics open): the screen set up
// again for the icon's size and the editing begun afresh, under the name given. openicon reads
// the file; on failure nothing changes and reason says why. newicon makes a blank one that is
// written on the first save. restoreicon opens a recovery copy as the icon of that name, with
// its changes unsaved against the file: one of the state folder's, read only when it is the
// user's own, or with named a file the user named, read as any file is. A picture (a PNG) is
// brought in instead, as NAME.ICO beside it with its changes unsaved (openpicture); a picture
// that cannot be brought in, or whose colours the user would not have mapped, is a failure with
// its reason.
bool openicon(const std::string &name, std::string &reason);
bool openpicture(const std::string &path, std::string &reason);
// Whether a file is a picture to bring in rather than an icon to open: it begins with the PNG
// signature, or is named .png (so that a broken one is refused as a picture).
bool ispicture(const std::string &path);
void newicon(const std::string &name, int16_t width, int16_t height);
bool restoreicon(const std::string &name, const std::string &copy, std::string &reason,
                 bool named = false);
// Reads an icon file into the image buffer, nothing else; on failure the buffer is as it was.
bool readicon(const char *file, std::string &reason);
// The start screen, and the icon chosen on it opened (a failed open shows it again with the
// reason). False when it was left without an icon chosen. reason, when given, is shown at first.
bool choosestart(const std::string &reason = "", bool fornew = false);
// The icon was saved under another name: the editor goes on with that name.
void renameicon(const std::string &name);
// Exchanges the icon's name with one kept for another open icon.
void swapiconname(std::string &name);

// Sets up a new start of the editing of the icon now in the image buffer, its screen drawn: the
// editor state, the undo history and the unsaved state begin afresh.
void beginicon();

// The recent icons, newest first; the list kept holds no more than this.
constexpr int RECENT_KEPT = 20;
std::vector<std::string> recenticons();
// Puts the icon file first in the recent list (when this session keeps the list).
void noterecent(const char *name);
// Whether this session keeps the recent list although it is no desktop session.
extern bool recentwanted;
