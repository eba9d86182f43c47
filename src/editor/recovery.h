// What is unsaved, and the recovery copies of unsaved drawings in the user's state directory
// ($XDG_STATE_HOME/pixomat, by default ~/.local/state/pixomat).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The copies kept in the directory; writing one removes the oldest beyond this that are no
// longer needed.
constexpr int RECOVERY_KEPT = 50;

// The image buffer as it is now is what the icon file holds (after a load, a save, a reload).
void marksaved();
// The icon file holds these bytes (a restored copy is unsaved against them).
void marksavedas(const uint8_t *data, size_t length);
// Whether the image buffer differs from what the icon file holds.
bool unsaved();
// Shows the window's title (the unsaved mark and the editor's status) when it changed; retitle
// shows the title of the icon now edited, its mark as it is, whatever was shown before.
void showunsaved();
void retitle();

// Starts a session without a copy of its own.
void resetrecovery();
// Writes the image buffer as this session's copy, replacing the one it wrote before. On
// failure returns false with the reason; path is the copy's path either way.
bool writerecovery(std::string &path, std::string &reason);
// What a failed write of the copy at path says, with its reason: one sentence for the screen and
// standard error alike.
std::string recoveryfailure(const std::string &path, const std::string &reason);
// Takes a copy restored into the editor as this session's own: the session's next copy
// replaces it, and a save removes it.
void adoptrecovery(const std::string &path);
// Removes this session's copy, if it wrote one.
void droprecovery();
// Called after every pass of the main loop: in a desktop session, the first change of the
// image buffer since the copy was written makes the copy due a second later.
void noteimage();
// Called while the main loop waits: when the copy is due and no key waits, writes it (or
// removes it once the image equals the file again); a copy that cannot be written is said in
// a notice and on standard error.
void keeprecovery();
// Whether the last attempt to write the live copy failed: quitting then would lose the
// drawing (for a question before the quit command).
bool recoveryfailed();
// A new icon started over an existing file, which the first save replaces unread: the file as
// it is goes into a copy of its own (no larger than REPLACED_LIMIT bytes), named as the icon's
// copies are. On failure false with the reason; path is the copy's path either way.
constexpr size_t REPLACED_LIMIT = 16 * 1024 * 1024;
bool keepreplaced(const char *name, std::string &path, std::string &reason);
// The newest copy of the icon file name, when it is newer than the file (or the file is gone),
// with its time as local "YYYY-MM-DD HH:MM:SS".
bool newercopy(const char *name, std::string &copy, std::string &when);
// Every icon's newest copy that is newer than the icon, newest first: icon is the icon's full
// path; for a copy whose icon is gone or not known, shown is the copy's own file name (and icon
// the name it was made of, without a folder), otherwise the icon's path.
struct recoverycopy {
    std::string icon, copy, when, shown;
};
std::vector<recoverycopy> recoveredcopies();
// Reads no more than limit bytes of a copy, when it and its folder are the user's alone; false
// with the reason otherwise.
bool readrecovery(const std::string &copy, size_t limit, std::vector<uint8_t> &data,
                  std::string &reason);
// Removes a copy the user gave up; pruning then has nothing to keep for it.
bool dismissrecovery(const std::string &copy, std::string &reason);
// Says on standard error when a copy of the icon file name newer than the file exists.
void announcerecovery(const char *name);

std::string recoverydir();

// The unsaved state and the copy of an open icon while another is edited: switching icons
// exchanges them with the ones kept for the icon switched to, and the emergency copy follows.
struct recoverykept {
    std::vector<uint8_t> saved, noted;
    std::string copypath, armedpath;
    bool titleunsaved = false, due = false, failreported = false, lastfailed = false;
    int32_t changedat = 0;
};
void swaprecovery(recoverykept &other);
// Whether the image changed since its copy was last written (in a desktop session).
bool recoverydue();

// The emergency copy of a crashing editor (SIGSEGV, SIGBUS, SIGABRT, SIGFPE): written from the
// image buffer in the signal handler, with system calls alone, to a path chosen beforehand.
// Installs the handlers.
void watchcrashes();
// The path an emergency copy goes to: this session's copy, or a new name chosen at its start.
void armemergency(const std::string &path);
// The image buffer as the icon file holds it: an emergency copy is written only when the
// buffer differs from it.
void emergencybaseline(const uint8_t *data, size_t length);
// For other files kept beside the copies: the hash that names the icon file's copies, and the
// directory opened as for a copy (made when missing, with make), or -1 when it is not the
// user's alone, cannot be made, or is missing.
std::string recoveryhash(const char *name);
int openstatefolder(bool make, std::string &reason);
// Whatever in the state directory was last ignored because another user could have put it
// there (the directory itself, or a copy in it), naming it and why: said on standard error
// when found, and given once to the caller that shows it (empty when nothing waits).
std::string takestatefault();
// Shows that one waits in a notice on the editor's screen (the start screen shows it whole).
void showstatefault();
// Says that something in the state directory is ignored, as above.
void notestatefault(const std::string &fault);
