// Whole-file reads and the write-beside-and-rename save. A save resolves the name to the file
// it must replace, refuses anything that is not a regular file, clears away what killed saves
// left beside it, writes a new file that carries the old one's attributes, flushes it and renames
// it over the old one, then flushes the directory so that the rename survives a power cut. Reads
// and saves never open a FIFO or a device, so neither can hang the editor. Buffers live on the
// heap: the file code runs on small stacks too.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if !defined(__EMSCRIPTEN__)
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>

namespace {

// Links followed from a name before the chain counts as a loop, as in a lookup by the system.
constexpr int MAX_LINKS = 40;

// The temporary files of saves: this prefix and six letters or digits of mkstemp.
constexpr char TEMP_PREFIX[] = ".pixomat-";
constexpr size_t TEMP_PREFIX_LEN = sizeof TEMP_PREFIX - 1, TEMP_NAME_LEN = TEMP_PREFIX_LEN + 6;

// A temporary file untouched for this long, and not locked by a save that is writing it, was
// left by a save that was killed.
constexpr time_t STALE_SECONDS = 60;

constexpr size_t READ_CHUNK = 16384;

// The temporary file of the save in progress, for abandonreplace.
char pendingtemp[PATH_MAX];
volatile sig_atomic_t pending;

const char NOT_REGULAR[] = "Not a regular file";

#if !defined(__EMSCRIPTEN__)
// The extended attribute that holds a file's access control list.
const char ACCESS_ACL[] = "system.posix_acl_access";
#endif

// The reason a file of this type is not read or replaced, or null for a regular file.
const char *typefault(mode_t mode) {
    if (S_ISREG(mode)) return nullptr;
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    return NOT_REGULAR;
}

// The file that a save must replace: the end of the chain of symbolic links from name, with
// exists telling whether it is there and st holding its status when it is. A loop or a chain of
// more than MAX_LINKS links fails with ELOOP.
bool replacetarget(const char *name, std::string &target, bool &exists, struct stat &st,
                   int &error) {
    target = name;
    std::vector<char> link(PATH_MAX);
    for (int hops = 0;; ++hops) {
        if (lstat(target.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                error = errno;
                return false;
            }
            exists = false;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            return true;
        }
        if (hops == MAX_LINKS) {
            error = ELOOP;
            return false;
        }
        ssize_t n = readlink(target.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<size_t>(n) >= link.size()) {
            error = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        std::string to(link.data(), static_cast<size_t>(n));
        if (to[0] == '/') {
            target = to;
        } else {
            size_t slash = target.rfind('/');
            target =
                (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + to;
        }
    }
}

bool istempname(const char *name) {
    if (std::strlen(name) != TEMP_NAME_LEN || std::strncmp(name, TEMP_PREFIX, TEMP_PREFIX_LEN))
        return false;
    for (size_t i = TEMP_PREFIX_LEN; i < TEMP_NAME_LEN; ++i) {
        char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Removes the temporary files that killed saves of this user left in dir. A save holds a lock on
// its temporary file while it writes, so a file that can be locked is no longer being written;
// the age is a second guard, for file systems without locks. Best effort: nothing here fails a
// save.
void removestaletemps(const std::string &dir) {
    int dirdesc = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirdesc < 0) return;
    DIR *d = fdopendir(dirdesc);
    if (!d) {
        close(dirdesc);
        return;
    }
    time_t now = std::time(nullptr);
    while (dirent *e = readdir(d)) {
        if (!istempname(e->d_name)) continue;
        struct stat st;
        if (fstatat(dirdesc, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid() || st.st_nlink != 1 || st.st_mtime > now - STALE_SECONDS)
            continue;
        int fd =
            openat(dirdesc, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 &&
            held.st_dev == st.st_dev && held.st_ino == st.st_ino)
            unlinkat(dirdesc, e->d_name, 0);
        close(fd);
    }
    closedir(d);
}

// Creates a temporary file of a name no other file has in dir, TEMP_PREFIX and six letters or
// digits. The system applies the umask to mode, as for any new file: reading the umask would
// mean setting it, which other threads would see.
// A fresh temporary name in dir, of the form the stale files are known by.
std::string tempname(const std::string &dir) {
    static std::atomic<uint64_t> serial{0};
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t n = (serial++ * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(getpid()) << 20) ^
                 static_cast<uint64_t>(std::time(nullptr));
    std::string temp = dir + TEMP_PREFIX;
    for (int i = 0; i < 6; ++i, n /= 62) temp += LETTERS[n % 62];
    return temp;
}

int createtemp(const std::string &dir, mode_t mode, std::string &temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = tempname(dir);
        int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// A new file has 0666 less the umask. A umask that takes away the owner's own read or write
// permission (some runtimes report 0777) would make the icon unusable; it is taken for a fault
// and 022 used instead.
bool givecreationmode(int fd, std::string &reason) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if ((st.st_mode & 0600) == 0600 || fchmod(fd, 0644) == 0) return true;
    reason = std::strerror(errno);
    return false;
}

#if defined(__EMSCRIPTEN__)

// The browser's file system has no extended attributes, and its C library no calls for them.
bool keepxattrs(int, const std::string &, std::string &) {
    return true;
}

#else

// Copies the old file's extended attributes, the access control list among them, to the new
// one, and takes away an ACL that the directory's default gave the new file when the old one had
// none.
bool keepxattrs(int fd, const std::string &old, std::string &reason) {
    std::vector<char> names;
    ssize_t size;
    do {
        size = llistxattr(old.c_str(), nullptr, 0);
        if (size <= 0) break;
        names.resize(static_cast<size_t>(size));
        size = llistxattr(old.c_str(), names.data(), names.size());
    } while (size < 0 && errno == ERANGE);
    // Without support for the attributes in the file system, there are none.
    if (size < 0 && errno != ENOTSUP) {
        reason = std::string("Cannot read its extended attributes: ") + std::strerror(errno);
        return false;
    }
    names.resize(static_cast<size_t>(std::max<ssize_t>(size, 0)));
    std::vector<char> value;
    bool acl = false;
    for (size_t at = 0; at < names.size(); at += std::strlen(&names[at]) + 1) {
        const char *attr = &names[at];
        acl = acl || std::strcmp(attr, ACCESS_ACL) == 0;
        ssize_t length;
        do {
            length = lgetxattr(old.c_str(), attr, nullptr, 0);
            if (length < 0) break;
            value.resize(static_cast<size_t>(length) + 1);
            length = lgetxattr(old.c_str(), attr, value.data(), value.size());
        } while (length < 0 && errno == ERANGE);
        if (length < 0 || fsetxattr(fd, attr, value.data(), static_cast<size_t>(length), 0) != 0) {
            reason = std::string("Cannot keep its extended attribute ") + attr + ": " +
                     std::strerror(errno);
            return false;
        }
    }
    if (!acl && fremovexattr(fd, ACCESS_ACL) != 0 && errno != ENODATA && errno != ENOTSUP) {
        reason = std::string("Cannot keep its access control list: ") + std::strerror(errno);
        return false;
    }
    return true;
}

#endif

// Gives the new file the old one's owner and group, extended attributes and permissions.
// Whatever cannot be carried over fails the save rather than leave a file that looks the same
// but is not.
bool keepattributes(int fd, const std::string &old, const struct stat &st, std::string &reason) {
    struct stat now;
    if (fstat(fd, &now) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) &&
        fchown(fd, st.st_uid, st.st_gid) != 0) {
        reason = std::string("Cannot keep its owner and group: ") + std::strerror(errno);
        return false;
    }
    if (!keepxattrs(fd, old, reason)) return false;
    // Last: a change of owner clears the set-user-ID and set-group-ID bits, and an ACL sets the
    // group bits to its mask.
    if (fchmod(fd, st.st_mode & 07777) != 0) {
        reason = std::string("Cannot keep its permissions: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// True the first time a directory is named in this process.
bool firstvisit(const std::string &dir) {
    static std::mutex lock;
    static std::set<std::string> visited;
    std::lock_guard<std::mutex> guard(lock);
    return visited.insert(dir).second;
}

bool failwith(std::string &reason, int error, int fd, const std::string &temp, bool record) {
    if (error) reason = std::strerror(error);
    if (fd >= 0) close(fd);
    if (!temp.empty()) unlink(temp.c_str());
    if (record) pending = 0;
    return false;
}

// writebeside, recording the temporary file for abandonreplace when record is set.
bool startreplace(const char *name, const uint8_t *data, size_t length, pendingfile &file,
                  std::string &reason, bool *opened, bool record) {
    // A write past a file-size limit must fail like any other write, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    bool created = false;
    if (!opened) opened = &created;
    *opened = false;
    file = pendingfile{};

    bool exists;
    struct stat st;
    int error = 0;
    if (!replacetarget(name, file.target, exists, st, error))
        return failwith(reason, error, -1, "", false);
    if (exists) {
        if (const char *fault = typefault(st.st_mode)) {
            reason = fault;
            return false;
        }
        // A file the user may not write is not replaced, though the directory would allow it.
        if (access(file.target.c_str(), W_OK) != 0) return failwith(reason, errno, -1, "", false);
    }
    size_t slash = file.target.rfind('/');
    file.dir = slash == std::string::npos ? "" : file.target.substr(0, slash + 1);
    // A batch of files in one directory clears it once, not once a file.
    if (record || firstvisit(file.dir)) removestaletemps(file.dir);

    // Signals wait while the new file is made and recorded, so that a shutdown on a signal
    // always knows the file it must remove.
    std::string temp;
    sigset_t all, was;
    sigfillset(&all);
    if (record) sigprocmask(SIG_BLOCK, &all, &was);
    int fd = -1;
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
    // A new file of a batch starts without a name: making it takes no lock on the folder, which
    // the threads of a batch would otherwise queue on, and an interrupted run leaves nothing.
    // It is named once, when finished.
    static const bool named = access("/proc/self/fd", X_OK) == 0;
    if (!record && !exists && named)
        fd = open(file.dir.empty() ? "." : file.dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
#endif
    if (fd < 0) fd = createtemp(file.dir, exists ? 0600 : 0666, temp);
    error = errno;
    if (record) {
        if (fd >= 0 && temp.size() < sizeof pendingtemp) {
            std::memcpy(pendingtemp, temp.c_str(), temp.size() + 1);
            pending = 1;
        }
        sigprocmask(SIG_SETMASK, &was, nullptr);
    }
    if (fd < 0) {
        // The new file is made in the folder the file goes into: it is that folder that is
        // missing.
        if (error == ENOENT) reason = "No such folder";
        return failwith(reason, error == ENOENT ? 0 : error, -1, "", record);
    }
    *opened = true;
    // Held until the file is closed: while it is, no other save takes the file for stale.
    flock(fd, LOCK_EX | LOCK_NB);

    if (exists) {
        if (!keepattributes(fd, file.target, st, reason))
            return failwith(reason, 0, fd, temp, record);
    } else if (!givecreationmode(fd, reason)) {
        return failwith(reason, 0, fd, temp, record);
    }

    size_t done = 0;
    while (done < length) {
        ssize_t n = write(fd, data + done, length - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failwith(reason, errno, fd, temp, record);
        }
        done += static_cast<size_t>(n);
    }
#if defined(SYNC_FILE_RANGE_WRITE) && !defined(__EMSCRIPTEN__)
    // Start the data on its way to the disk, so that files finished together share the wait.
    if (!record) sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    file.fd = fd;
    file.temp = temp;
    file.links = exists ? static_cast<unsigned long>(st.st_nlink) : 0;
    return true;
}

// Gives a file made without a name its target's name, or when the target has come into being
// meanwhile a temporary name to rename over it.
bool nameunnamed(int fd, pendingfile &file) {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.target.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != EEXIST) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = tempname(file.dir);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            file.temp = temp;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

bool endreplace(pendingfile &file, std::string &reason, bool record, bool flushed = false) {
    int fd = file.fd;
    file.fd = -1;
    if (!flushed && fsync(fd) != 0) return failwith(reason, errno, fd, file.temp, record);
    if (file.temp.empty()) {
        bool done = nameunnamed(fd, file);
        int error = errno;
        if (close(fd) != 0 && done) return failwith(reason, errno, -1, file.temp, record);
        if (!done) return failwith(reason, error, -1, "", record);
        if (file.temp.empty()) return true;
        if (rename(file.temp.c_str(), file.target.c_str()) != 0)
            return failwith(reason, errno, -1, file.temp, record);
        return true;
    }
    if (close(fd) != 0) return failwith(reason, errno, -1, file.temp, record);
    if (rename(file.temp.c_str(), file.target.c_str()) != 0)
        return failwith(reason, errno, -1, file.temp, record);
    if (record) pending = 0;
    if (file.links > 1)
        std::fprintf(stderr,
                     "%s: the file had %lu other %s (hard links), which keep the old contents\n",
                     file.target.c_str(), file.links - 1, file.links == 2 ? "name" : "names");
    return true;
}

}  // namespace

bool regularfile(const char *name, std::string &reason) {
    struct stat st;
    if (stat(name, &st) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (const char *fault = typefault(st.st_mode)) {
        reason = fault;
        return false;
    }
    return true;
}

namespace {

// Reads the open file fd, whose status is st, to its end or limit, every line checked against
// linelimit (when not 0) as it comes in.
bool readrest(int fd, const struct stat &st, size_t limit, size_t linelimit,
              std::vector<uint8_t> &data, long &longline, std::string &reason) {
    data.clear();
    // Room for what the file holds now, so that a large file is not copied as the buffer grows;
    // a text grows as its lines pass the check.
    if (st.st_size > 0 && !linelimit)
        data.reserve(std::min(limit, static_cast<size_t>(st.st_size)));
    size_t linestart = 0;
    long line = 1;
    while (data.size() < limit) {
        size_t had = data.size(), want = std::min(READ_CHUNK, limit - had);
        data.resize(had + want);
        ssize_t n = read(fd, data.data() + had, want);
        data.resize(had + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        for (size_t i = had; linelimit && i < data.size(); ++i)
            if (data[i] == '\n') linestart = i + 1, ++line;
        if (linelimit && data.size() - linestart > linelimit) {
            longline = line;
            reason = "line " + std::to_string(line) + ": longer than " + std::to_string(linelimit) +
                     " bytes";
            return false;
        }
    }
    return true;
}

// readwholefile, with every line checked against linelimit (when not 0) as it comes in.
bool readfile(const char *name, size_t limit, size_t linelimit, std::vector<uint8_t> &data,
              long &longline, std::string &reason) {
    longline = 0;
    // The type is checked before the file is opened, since opening a device can act on it, and
    // again on what was opened, without waiting, in case the name changed in between.
    if (!regularfile(name, reason)) return false;
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st;
    const char *fault = fstat(fd, &st) != 0 ? std::strerror(errno) : typefault(st.st_mode);
    if (fault) {
        reason = fault;
        close(fd);
        return false;
    }
    bool whole = readrest(fd, st, limit, linelimit, data, longline, reason);
    close(fd);
    return whole;
}

}  // namespace

bool readwholefile(const char *name, size_t limit, std::vector<uint8_t> &data,
                   std::string &reason) {
    long longline;
    return readfile(name, limit, 0, data, longline, reason);
}

bool readdescriptor(int fd, size_t limit, std::vector<uint8_t> &data, std::string &reason) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    long longline;
    return readrest(fd, st, limit, 0, data, longline, reason);
}

bool readtextfile(const char *name, size_t limit, size_t linelimit, std::vector<uint8_t> &data,
                  long &longline, std::string &reason) {
    return readfile(name, limit, linelimit, data, longline, reason);
}

bool replacefile(const char *name, const uint8_t *data, size_t length, std::string &reason,
                 bool *opened) {
    pendingfile file;
    return startreplace(name, data, length, file, reason, opened, true) &&
           endreplace(file, reason, true) && syncdirectory(file.dir, reason);
}

bool syncdirectory(const std::string &dir, std::string &reason) {
    // A directory that cannot be opened for reading cannot be flushed; the file is in place.
    int dirdesc = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirdesc < 0) return true;
    bool synced = fsync(dirdesc) == 0 || errno == EINVAL || errno == ENOTSUP || errno == ENOSYS;
    int error = errno;
    close(dirdesc);
    if (!synced) reason = std::strerror(error);
    return synced;
}

bool writebeside(const char *name, const uint8_t *data, size_t length, pendingfile &file,
                 std::string &reason) {
    return startreplace(name, data, length, file, reason, nullptr, false);
}

bool finishbeside(pendingfile &file, std::string &reason) {
    return endreplace(file, reason, false);
}

bool flushvolume(const pendingfile &file, std::string &reason) {
    if (syncfs(file.fd) == 0) return true;
    reason = std::strerror(errno);
    return false;
}

bool finishbesideflushed(pendingfile &file, std::string &reason) {
    return endreplace(file, reason, false, true);
}

void discardbeside(pendingfile &file) {
    if (file.fd < 0) return;
    close(file.fd);
    if (!file.temp.empty()) unlink(file.temp.c_str());
    file.fd = -1;
}

void abandonreplace() {
    if (pending) unlink(pendingtemp);
    pending = 0;
}

bool folderfiles(const std::string &dir, std::vector<std::string> &names, std::string &reason) {
    names.clear();
    std::vector<folderentry> entries;
    if (!folderentries(dir, entries, reason)) return false;
    for (const folderentry &e : entries)
        if (e.regular) names.push_back(e.name);
    std::sort(names.begin(), names.end(), namebefore);
    return true;
}

std::string tidypath(const std::string &path) {
    bool resolved;
    // Where the path leads, links followed as far as it exists.
    const std::string real = fullpath(path, &resolved);
    if (path.empty() || !resolved) return path;
    std::string best = path;
    auto consider = [&](const std::string &p) {
        bool found;
        if (!p.empty() && p.size() < best.size() && fullpath(p, &found) == real && found) best = p;
    };
    consider(normalpath(path));
    const std::string here = workingfolder();
    if (!here.empty()) consider(relativepath(normalpath(absolutepath(path)), here));
    return best;
}

bool namebefore(const std::string &a, const std::string &b) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            // Leading zeros skipped, then the longer run is the larger number.
            size_t si = i, sj = j;
            while (si < a.size() && a[si] == '0') ++si;
            while (sj < b.size() && b[sj] == '0') ++sj;
            size_t ei = si, ej = sj;
            while (ei < a.size() && digit(a[ei])) ++ei;
            while (ej < b.size() && digit(b[ej])) ++ej;
            if (ei - si != ej - sj) return ei - si < ej - sj;
            int c = a.compare(si, ei - si, b, sj, ej - sj);
            if (c != 0) return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        char x = lower(a[i]), y = lower(b[j]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return j < b.size();
    return a < b;
}

// Exchanges the names of two files, all or nothing.
bool exchangenames(const std::string &a, const std::string &b, std::string &reason) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) {
        reason = "Unable to exchange " + a + " and " + b + ": " + std::strerror(errno) + ".";
        return false;
    }
#endif
    std::string temp = a + ".exchange";
    for (int n = 2; nameexists(temp.c_str()); ++n) temp = a + ".exchange" + std::to_string(n);
    auto failed = [&](const std::string &from, const std::string &to) {
        reason = "Unable to rename " + from + " to " + to + ": " + std::strerror(errno) +
                 ". No file was renamed.";
        return false;
    };
    if (std::rename(a.c_str(), temp.c_str()) != 0) return failed(a, temp);
    if (std::rename(b.c_str(), a.c_str()) != 0) {
        failed(b, a);
        std::rename(temp.c_str(), a.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), b.c_str()) != 0) {
        failed(temp, b);
        std::rename(a.c_str(), b.c_str());
        std::rename(temp.c_str(), a.c_str());
        return false;
    }
    return true;
}
