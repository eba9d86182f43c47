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
