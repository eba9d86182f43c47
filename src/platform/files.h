// File access for the icon file and the shots: whole-file reads, and writes that never destroy
// the old file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whether name, followed through symbolic links, is a regular file; otherwise false with the
// reason ("Not a regular file" for a FIFO, socket or device, or the system's own reason).
bool regularfile(const char *name, std::string &reason);

// Reads the whole file, but no more than limit bytes. Only a regular file is read: a FIFO, a
// device or a directory is refused without waiting on it. On failure returns false with the
// reason.
bool readwholefile(const char *name, size_t limit, std::vector<uint8_t> &data, std::string &reason);
// The same for a text read a line at a time: stops at the first line longer than linelimit
// bytes and returns false with longline set to its number (counted from 1), or to 0 on other
// failures.
bool readtextfile(const char *name, size_t limit, size_t linelimit, std::vector<uint8_t> &data,
                  long &longline, std::string &reason);

// Replaces the file's contents with data: writes a new file in the same directory, flushes it
// to disk and renames it over the old one, then flushes the directory, so that a failure at any
// step leaves the old file as it was and no temporary file behind. A symbolic link is followed to
// its target (a loop or a chain of more than 40 links is refused); anything there but a regular
// file is refused. The new file has the old one's permissions, owner, group, access control list
// and extended attributes, or the save is refused; a file that did not exist gets 0666 less the
// umask. The new file is the name's alone: other names (hard links) of the old file keep the
// old contents, and standard error says so when there were any. Temporary files of earlier saves
// that were killed are removed from the directory once they are over a minute old and no longer
// being written. On failure returns false with the reason, and opened (when given) tells whether
// the new file had been created: false when the file could not be opened for replacing at all, true
// when writing it failed.
bool replacefile(const char *name, const uint8_t *data, size_t length, std::string &reason,
                 bool *opened = nullptr);

// Removes the temporary file of a replacefile in progress, for a shutdown that interrupts a
// save; the old file stays as it was. Safe in a signal handler.
void abandonreplace();

// replacefile in two steps, for many files at once: writebeside writes the new file beside the
// old one with every check and attribute of replacefile; finishbeside flushes it to disk and
// renames it over; syncdirectory then flushes the directory (file.dir) once for all the files
// finished in it. Files written together and then finished together wait for the disk about
// once instead of once each. A file written is finished or discarded before the program ends.
// Safe on several threads at once (abandonreplace knows only of replacefile's own saves).
struct pendingfile {
    int fd = -1;
    std::string temp, target, dir;
    unsigned long links = 0;  // the names the old file had
};
bool writebeside(const char *name, const uint8_t *data, size_t length, pendingfile &file,
                 std::string &reason);
bool finishbeside(pendingfile &file, std::string &reason);
// Flushes the whole file system that holds the file written beside: one wait for the disk for
// every file written there so far, after which finishbesideflushed renames each over without
// a flush of its own.
bool flushfilesystem(const pendingfile &file, std::string &reason);
bool finishbesideflushed(pendingfile &file, std::string &reason);
// Removes a file written beside its target and not finished; the target stays as it was.
void discardbeside(pendingfile &file);
// Flushes a directory's entries to disk ("" is the current one).
bool syncdirectory(const std::string &dir, std::string &reason);

// A path as the user should read it: lexically normalised ("icons/../my star.ico" is "my
// star.ico"), and relative to the working folder where that is shorter, but only where that
// names the same file as the path given (a folder that is a symbolic link keeps its ".."), so
// that the tidy path can be used for the file itself. The path as given when nothing is shorter.
std::string tidypath(const std::string &path);
