// File access for the icon file: whole-file reads, and writes that never destroy the old file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads the whole file, but no more than limit bytes. On failure returns false with the
// system's reason.
bool readwholefile(const char *name, size_t limit, std::vector<uint8_t> &data, std::string &reason);

// Replaces the file's contents with data: writes a new file in the same directory, flushes it
// to disk and renames it over the old one, so that a failure at any step leaves the old file as
// it was and no temporary file behind. A symbolic link is followed to its target; the old
// file's permission bits are kept. On failure returns false with the system's reason.
bool replacefile(const char *name, const uint8_t *data, size_t length, std::string &reason);

// The same in two steps, for many files at once: writebeside writes the new file beside the
// old one; finishbeside flushes it to disk and renames it over. Each file gets replacefile's
// guarantee, but files written together and then finished together wait for the disk about
// once instead of once each. A file written is finished before the program ends.
struct pendingfile {
    int fd = -1;
    std::string temp, target;
};
bool writebeside(const char *name, const uint8_t *data, size_t length, pendingfile &file,
                 std::string &reason);
bool finishbeside(pendingfile &file, std::string &reason);
