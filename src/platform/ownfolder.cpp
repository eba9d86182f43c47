// The user's own folder. The state directory holds the drawings of unsaved sessions, the list of
// recent icons and the locks; if another user could write there, they could plant a copy that a
// start offers as the user's drawing, a list the start screen shows, or a link for the editor to
// write through. So the folder is opened once and checked (the user's, and nobody else may
// write to it), and every file in it is then reached relative to that open folder, never through
// a link, and read only when it is the user's own and others cannot write to it.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if !defined(__EMSCRIPTEN__)
#include <sys/xattr.h>
#endif
#include <dirent.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace {

const char FOREIGN_FILE[] = "it belongs to another user";
const char SHARED_FILE[] = "other users may write to it";

// Whether the owner is someone else. The C library of the page and of node reports every
// process as uid 0, whoever owns the files, so there only the permissions can tell.
bool foreign(uid_t owner) {
#if defined(__EMSCRIPTEN__)
    (void)owner;
    return false;
#else
    return owner != geteuid();
#endif
}

// Why a file of this status is not to be read, or null for one of the user's alone.
const char *ownfault(const struct stat &st) {
    if (foreign(st.st_uid)) return FOREIGN_FILE;
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return SHARED_FILE;
    return nullptr;
}

int64_t nanoseconds(const struct timespec &t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Opens the user's own regular file name in the folder for reading, or -1 with the reason.
int openown(int folder, const std::string &name, std::string &reason) {
    int fd =
        openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    struct stat st;
    const char *fault = fstat(fd, &st) != 0    ? std::strerror(errno)
                        : !S_ISREG(st.st_mode) ? "Not a regular file"
                                               : ownfault(st);
    if (!fault) return fd;
    reason = fault;
    close(fd);
    return -1;
}

std::string hostname() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return "";
    return host;
}

lockholder readholder(int fd) {
    lockholder h;
    char text[300] = {};
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return h;
    char *end;
    h.pid = std::strtol(text, &end, 10);
    if (*end == ' ') h.host.assign(end + 1);
    while (!h.host.empty() && (h.host.back() == '\n' || h.host.back() == '\r')) h.host.pop_back();
    return h;
}

}  // namespace

int openownfolder(const std::string &dir, bool make, std::string &reason, bool *refused) {
    reason.clear();
    if (refused) *refused = false;
    if (make) {
        // A folder above that cannot be made is told by the folder's own mkdir.
        std::string unmade;
        makefoldersabove(dir, unmade);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            reason = std::strerror(errno);
            return -1;
        }
    }
    struct stat link;
    bool linked = lstat(dir.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && !make) return -1;
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
        if (fd >= 0) close(fd);
        return -1;
    }
    if (foreign(st.st_uid))
        reason = "The folder belongs to another user (uid " + std::to_string(st.st_uid) + ").";
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        reason = "Other users may write to the folder.";
    if (!reason.empty()) {
        if (refused) *refused = true;
        close(fd);
        return -1;
    }
    if (make && !linked && (st.st_mode & 077)) fchmod(fd, 0700);
    return fd;
}

std::string fitname(const std::string &name, size_t room) {
    if (name.size() <= room) return name;
    while (room > 0 && (static_cast<unsigned char>(name[room]) & 0xC0) == 0x80) --room;
    return name.substr(0, room);
}

void closeownfolder(int folder) {
    if (folder >= 0) close(folder);
}

std::vector<folderfile> listfolder(int folder) {
    std::vector<folderfile> files;
    int fd = dup(folder);
    DIR *d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0) close(fd);
        return files;
    }
    rewinddir(d);
    while (dirent *e = readdir(d)) {
        struct stat st;
        if (fstatat(folder, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        files.push_back({e->d_name, nanoseconds(st.st_mtim), ownfault(st)});
    }
    closedir(d);
    return files;
}

bool existsin(int folder, const std::string &name) {
    struct stat st;
    return fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool ownsfile(int folder, const std::string &name) {
    struct stat st;
    return fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           !foreign(st.st_uid);
}

bool readownfile(int folder, const std::string &name, size_t limit, std::vector<uint8_t> &data,
                 std::string &reason) {
    int fd = openown(folder, name, reason);
    if (fd < 0) return false;
    bool whole = readdescriptor(fd, limit, data, reason);
    close(fd);
    return whole;
}

std::string ownattribute(int folder, const std::string &name, const char *attribute) {
    std::string reason, value;
    int fd = openown(folder, name, reason);
    if (fd < 0) return value;
#if !defined(__EMSCRIPTEN__)
    std::vector<char> text(4096);
    ssize_t n = fgetxattr(fd, attribute, text.data(), text.size());
    if (n > 0) value.assign(text.data(), static_cast<size_t>(n));
#else
    (void)attribute;
#endif
    close(fd);
    return value;
}

bool writeownfile(int folder, const std::string &name, const uint8_t *data, size_t length,
                  const char *attribute, const std::string &value, std::string &reason) {
    std::string temp = "." + name + ".part";
    unlinkat(folder, temp.c_str(), 0);
    int fd =
        openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    int error = 0;
    while (done < length && !error) {
        ssize_t n = write(fd, data + done, length - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR)
            error = n == 0 ? ENOSPC : errno;
    }
    if (!error && fsync(fd) != 0) error = errno;
    bool ok = error == 0;
    if (!ok) reason = std::strerror(error);
#if !defined(__EMSCRIPTEN__)
    // Without the attribute the file is still whole: it is found by its name alone then.
    if (ok && attribute) fsetxattr(fd, attribute, value.data(), value.size(), 0);
#else
    (void)attribute;
    (void)value;
#endif
    if (close(fd) != 0 && ok) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (ok && renameat(folder, temp.c_str(), folder, name.c_str()) != 0) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (!ok) {
        unlinkat(folder, temp.c_str(), 0);
        return false;
    }
    fsync(folder);
    return true;
}

bool removefrom(int folder, const std::string &name, std::string &reason) {
    if (unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT) return true;
    reason = std::strerror(errno);
    return false;
}

filestatus statusof(const char *name) {
    filestatus s;
    struct stat st;
    if (stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return s;
    s.regular = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = nanoseconds(st.st_mtim);
    return s;
}

bool nameexists(const char *name) {
    struct stat st;
    return lstat(name, &st) == 0;
}

bool namemissing(const char *name) {
    struct stat st;
    return lstat(name, &st) != 0 && errno == ENOENT;
}

bool removename(const char *name, std::string &reason) {
    if (unlink(name) == 0) return true;
    reason = std::strerror(errno);
    return false;
}

bool modifiedtime(const char *name, int64_t &ns) {
    struct stat st;
    if (stat(name, &st) != 0) return false;
    ns = nanoseconds(st.st_mtim);
    return true;
}

bool fileslocked() {
#if defined(__EMSCRIPTEN__)
    return false;
#else
    return true;
#endif
}

int takelock(int folder, const std::string &name, bool &held, lockholder &who,
             std::string &reason) {
    held = false;
    for (int tries = 0; tries < 8; ++tries) {
        int fd = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            reason = std::strerror(errno);
            return -1;
        }
        struct stat a, b;
        const char *fault = fstat(fd, &a) != 0 ? std::strerror(errno) : ownfault(a);
        if (fault) {
            reason = std::string("The lock ") + name + ": " + fault + ".";
            close(fd);
            return -1;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            held = errno == EWOULDBLOCK;
            if (held)
                who = readholder(fd);
            else
                reason = std::strerror(errno);
            close(fd);
            return -1;
        }
        // Its holder may have removed it between the open and the lock: then the lock is on a
        // file nobody else sees, and the one now at the name is tried.
        if (fstatat(folder, name.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 && a.st_dev == b.st_dev &&
            a.st_ino == b.st_ino) {
            std::string text = std::to_string(getpid()) + " " + hostname() + "\n";
            // Without its text the lock holds all the same; a second editor names no process.
            bool named = ftruncate(fd, 0) == 0 && pwrite(fd, text.data(), text.size(), 0) ==
                                                      static_cast<ssize_t>(text.size());
            (void)named;
            return fd;
        }
        close(fd);
    }
    reason = "The lock " + name + " kept changing.";
    return -1;
}

void givelock(int fd, const std::string &path) {
    if (fd < 0) return;
    struct stat a, b;
    if (fstat(fd, &a) == 0 && lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino)
        unlink(path.c_str());
    close(fd);
}

bool holderended(const lockholder &who) {
    return who.pid > 0 && who.host == hostname() && kill(static_cast<pid_t>(who.pid), 0) != 0 &&
           errno == ESRCH;
}

namespace {

bool writeall(int fd, const uint8_t *data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

size_t textlength(const char *text) {
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

}  // namespace

bool writeownfilenow(const char *dir, const char *temp, const char *name, const uint8_t *data,
                     size_t length) {
    // The folders above it as openownfolder makes them, then the folder the user's alone.
    static char parent[4096];
    size_t i = 0;
    for (; dir[i] && i + 1 < sizeof parent; ++i) {
        parent[i] = dir[i];
        if (i > 0 && dir[i] == '/') {
            parent[i] = 0;
            mkdir(parent, 0777);
            parent[i] = '/';
        }
    }
    mkdir(dir, 0700);
    int folder = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    struct stat st;
    bool ok = fstat(folder, &st) == 0 && !foreign(st.st_uid) && !(st.st_mode & (S_IWGRP | S_IWOTH));
    if (ok) {
        unlinkat(folder, temp, 0);
        int fd = openat(folder, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        ok = fd >= 0 && writeall(fd, data, length) && fsync(fd) == 0;
        if (fd >= 0) close(fd);
        ok = ok && renameat(folder, temp, folder, name) == 0;
        if (!ok) unlinkat(folder, temp, 0);
        if (ok) fsync(folder);
    }
    close(folder);
    return ok;
}

void saynow(const char *text) {
    ssize_t ignored = write(STDERR_FILENO, text, textlength(text));
    (void)ignored;
}
