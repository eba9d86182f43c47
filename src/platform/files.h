// File access, every call on files, folders and their attributes: whole-file reads, writes that
// never destroy the old file, and the user's own folder where the editor keeps its state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whether name, followed through symbolic links, is a regular file; otherwise false with the
// reason ("Not a regular file" for a FIFO, socket or device, or the system's own reason).
bool regularfile(const char *name, std::string &reason);

// What a name (links followed) stands for: whether it is a regular file, and then which file it
// is (device and inode), its size and its modification time in nanoseconds since 1970.
struct filestatus {
    bool regular = false;
    uint64_t device = 0, inode = 0;
    int64_t size = 0, modified = 0;
};
filestatus statusof(const char *name);
// Whether anything, a link too, has the name; whether the name is surely free (looking it up
// finds nothing there, as against a lookup that fails).
bool nameexists(const char *name);
bool namemissing(const char *name);
// Removes the file name; false with the reason when there was nothing to remove or it could not
// be removed.
bool removename(const char *name, std::string &reason);
// Exchanges the names of two files, all or nothing: in one step of the file system where it has
// one, else in three renames, each taken back on a failure; false with the reason.
bool exchangenames(const std::string &a, const std::string &b, std::string &reason);

// Reads the whole file, but no more than limit bytes. Only a regular file is read: a FIFO, a
// device or a directory is refused without waiting on it. On failure returns false with the
// reason.
bool readwholefile(const char *name, size_t limit, std::vector<uint8_t> &data, std::string &reason);
// The same for a file already open, from where it stands.
bool readdescriptor(int fd, size_t limit, std::vector<uint8_t> &data, std::string &reason);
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
bool flushvolume(const pendingfile &file, std::string &reason);
bool finishbesideflushed(pendingfile &file, std::string &reason);
// Removes a file written beside its target and not finished; the target stays as it was.
void discardbeside(pendingfile &file);
// Flushes a directory's entries to disk ("" is the current one).
bool syncdirectory(const std::string &dir, std::string &reason);

// The names of the regular files in a folder (symbolic links followed), hidden ones (".NAME")
// left out, in name order (namebefore); false with the reason when the folder cannot be read.
bool folderfiles(const std::string &dir, std::vector<std::string> &names, std::string &reason);
// What a folder holds, hidden names (".NAME") left out, in the order the folder keeps them:
// each name, whether it leads (links followed) to a folder or a regular file, and that file's
// size. False with the reason when the folder cannot be read to its end; entries then holds
// what was read, and opened (when given) tells a folder that could not be opened at all.
struct folderentry {
    std::string name;
    bool folder = false, regular = false;
    int64_t size = 0;
};
bool folderentries(const std::string &dir, std::vector<folderentry> &entries, std::string &reason,
                   bool *opened = nullptr);
// Whether name, links followed, is a folder.
bool isfolder(const char *name);
// Whether two names lead to the same regular file (the same device and inode), whatever their
// spelling and links.
bool samefile(const char *a, const char *b);
// Makes the folders that path is in, and those above them, where they are missing (0777 less
// the umask); false with the reason when one cannot be made.
bool makefoldersabove(const std::string &path, std::string &reason);

// ---- Paths as strings, read as the system reads them: a leading slash is the root, a run of
// slashes counts as one, and a slash at the end leaves the final name empty ("icons/" names
// only the folder). Nothing here looks at the disk but workingfolder, absolutepath and fullpath.

// The final name ("STAR.ICO" of "icons/STAR.ICO"; "" of "icons/" and "/"); its stem and its
// extension, split at its last dot ("STAR" and ".ICO"; "name." has the extension "."), where a
// name that starts with its only dot (".hidden"), "." and ".." have no extension.
std::string finalname(const std::string &path);
std::string namestem(const std::string &path);
std::string nameextension(const std::string &path);
// The folder part, the path less its final name and the slashes before it ("icons" of
// "icons/STAR.ICO" and of "icons/"; "/" of "/STAR.ICO"; "" of "STAR.ICO"); the root is its
// own folder part.
std::string folderpart(const std::string &path);
// name inside folder: with one slash between them, name alone when folder is empty or name is
// absolute; an empty name leaves a slash at the end ("icons/").
std::string joinpath(const std::string &folder, const std::string &name);
// The path lexically normal: runs of slashes made one, "." names taken out, each "name/.."
// taken out, ".." right after the root taken out, no slash after a final "..", and "." for a
// path that comes to nothing. Links are not looked at: "link/.." is taken out too.
std::string normalpath(const std::string &path);
// The path as seen from the folder base, lexically ("../other/T.ICO"), both normal or not: the
// parts after their common start, behind a ".." for each further name of base; "." when they
// are the same, and "" when one is absolute and the other not or base climbs out by "..".
std::string relativepath(const std::string &path, const std::string &base);
// The working folder, "" when it cannot be told (it was removed); a relative path made
// absolute from it (joined, nothing else changed), the path as given when it cannot be.
std::string workingfolder();
std::string absolutepath(const std::string &path);
// The full name of a path: absolute, lexically normal, and with every link in the part that
// exists resolved; the rest, which does not exist yet, is taken as written (a missing file in
// a folder that is a link is the file in the folder the link leads to). Where the lookup or the
// resolving fails (no permission, a loop of links), the absolute path lexically normal, and
// resolved (when given) false.
std::string fullpath(const std::string &path, bool *resolved = nullptr);
// A path as the user should read it: lexically normalised ("icons/../my star.ico" is "my
// star.ico"), and relative to the working folder where that is shorter, but only where that
// names the same file as the path given (a folder that is a symbolic link keeps its ".."), so
// that the tidy path can be used for the file itself. The path as given when nothing is shorter.
std::string tidypath(const std::string &path);

// ---- The user's own folder: the state directory of the recovery copies, the recent list and
// the locks. Every read and write there goes through an open folder that was checked to be the
// user's alone, and every file read there must be the user's own too, so that nothing another
// user planted is read or written through.

// Opens dir for the calls below. Refused, -1 with the reason, when it belongs to another user
// ("The folder belongs to another user (uid N).") or others may write to it ("Other users may
// write to the folder."); nothing in it is changed then. With make, a missing dir is made 0700
// (with the folders above it), and a folder of the user's that others may read is made 0700,
// unless dir is a symbolic link: what that leads to keeps its mode. Without make, a folder that
// does not exist gives -1 with the reason empty. refused tells a folder refused as not the
// user's alone from one that could not be made or opened.
int openownfolder(const std::string &dir, bool make, std::string &reason, bool *refused = nullptr);
// The name cut to at most room bytes, never inside a UTF-8 character.
std::string fitname(const std::string &name, size_t room);
void closeownfolder(int folder);

// A regular file of the folder, with its modification time in nanoseconds since 1970; fault is
// null for a file of the user's own that others cannot write, else why it is not to be read.
struct folderfile {
    std::string name;
    int64_t modified = 0;
    const char *fault = nullptr;
};
// The regular files of the folder (links and anything but a regular file left out).
std::vector<folderfile> listfolder(int folder);
// Whether anything (a link too) has that name in the folder; whether a regular file of the
// user's own has it (whoever may write to it).
bool existsin(int folder, const std::string &name);
bool ownsfile(int folder, const std::string &name);
// Reads no more than limit bytes of the user's own file name in the folder, never through a
// link; a file of another user's, or one that others may write, is refused with the reason.
bool readownfile(int folder, const std::string &name, size_t limit, std::vector<uint8_t> &data,
                 std::string &reason);
// The value of the extended attribute of the user's own file name, empty when it has none (and
// where the file system keeps no attributes).
std::string ownattribute(int folder, const std::string &name, const char *attribute);
// Writes data as name in the folder: a new 0600 file of the user's alone under a temporary
// name, made without following links, flushed, given the attribute (when not null) and renamed
// over what had the name. On failure false with the reason, and no file left behind.
bool writeownfile(int folder, const std::string &name, const uint8_t *data, size_t length,
                  const char *attribute, const std::string &value, std::string &reason);
// Removes name from the folder; one already gone counts as removed.
bool removefrom(int folder, const std::string &name, std::string &reason);
// The modification time of the file name (links followed), false when it cannot be read.
bool modifiedtime(const char *name, int64_t &nanoseconds);
// The most bytes a name in a folder may have.
constexpr size_t NAME_LIMIT = 255;

// A lock held with flock on a file of the folder: its holder, as the lock's text names it.
struct lockholder {
    long pid = 0;
    std::string host;
};
// Whether this system has other programs to share its files with, and so locks (the page has
// none: its file system is its own).
bool fileslocked();
// Takes the lock name in the folder, making it (0600, never through a link) with this process
// and host as its text: the descriptor holding it, or -1. held tells whether another process
// holds it, and who; otherwise reason says why it could not be taken (a lock file of another
// user's or that others may write is never used).
int takelock(int folder, const std::string &name, bool &held, lockholder &who, std::string &reason);
// Gives the lock up and removes its file at path, when that is still the one held.
void givelock(int fd, const std::string &path);
// Whether the holder is a process of this host that has ended.
bool holderended(const lockholder &who);

// For a signal handler: writes data as name in dir as writeownfile does (temp first, the
// folders above dir made, dir made 0700 and used only when it is the user's alone), with system
// calls alone; and a text to standard error.
bool writeownfilenow(const char *dir, const char *temp, const char *name, const uint8_t *data,
                     size_t length);
void saynow(const char *text);
// Whether name a comes before name b in the order people read names in: runs of digits compare
// as numbers ("WALK-2" before "WALK-10"), letters without regard to case; names that read the
// same (only case or leading zeros differ) go in byte order.
bool namebefore(const std::string &a, const std::string &b);
