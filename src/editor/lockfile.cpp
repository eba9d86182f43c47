// The lock of the icon file being edited: NAME-HASH.lock beside the recovery copies, NAME the
// icon file's name and HASH the hash of its full path that names its copies, holding the
// editor's process id and host name. The editor holds an flock on it while the icon is open and
// removes it when the icon is left, so a lock whose holder was killed is free again at once; a
// lock still held by a process of this host that no longer runs (its descriptor inherited by
// another) counts as free too. Where the lock cannot be made (no state directory) the editor
// goes on without one, as before. Two editors on one icon thus know of each other; the check of
// the file before a save still guards against every other program.
#include "editor/lockfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "dialogs/dialogs.h"
#include "editor/recovery.h"

namespace {

int lockfd = -1;
std::string lockpath;      // the lock of the icon open (held while lockfd >= 0)
bool readonly;             // the icon was opened read-only
std::string readonlyname;  // the full path of the icon opened read-only

std::string fullname(const char *name) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(name, ec);
    std::filesystem::path c = std::filesystem::weakly_canonical(p, ec);
    return (ec ? p.lexically_normal() : c).string();
}

// The lock's path, empty when the directory cannot be made. The page has no other editor to
// share its files with, so it has no locks.
std::string lockof(const char *name) {
#ifdef __EMSCRIPTEN__
    (void)name;
    return "";
#else
    std::string dir, reason;
    if (!makerecoverydir(dir, reason)) return "";
    return dir + "/" + std::filesystem::path(name).filename().string() + "-" + recoveryhash(name) +
           ".lock";
#endif
}

std::string hostname() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return "";
    return host;
}

struct holder {
    long pid = 0;
    std::string host;
};

holder readholder(int fd) {
    holder h;
    char text[300] = {};
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return h;
    char *end;
    h.pid = std::strtol(text, &end, 10);
    if (*end == ' ') h.host.assign(end + 1);
    while (!h.host.empty() && (h.host.back() == '\n' || h.host.back() == '\r')) h.host.pop_back();
    return h;
}

// Takes the lock at path: the descriptor holding it, or -1. held tells whether another editor
// holds it (and who), as against a lock that cannot be made at all.
int takelock(const std::string &path, bool &held, holder &who) {
    held = false;
    for (int tries = 0; tries < 8; ++tries) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            held = errno == EWOULDBLOCK;
            if (held) who = readholder(fd);
            close(fd);
            return -1;
        }
        // Its holder may have removed it between the open and the lock: then the lock is on a
        // file nobody else sees, and the one now at path is tried.
        struct stat a, b;
        if (fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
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
    return -1;
}

void givelock(int fd, const std::string &path) {
    if (fd < 0) return;
    unlink(path.c_str());
    close(fd);
}

// Whether the holder is a process of this host that has ended.
bool stale(const holder &who) {
    return who.pid > 0 && who.host == hostname() && kill(static_cast<pid_t>(who.pid), 0) != 0 &&
           errno == ESRCH;
}

}  // namespace

bool mayopen(const char *name, bool &readonlyanswer) {
    readonlyanswer = false;
    std::string path = lockof(name);
    if (path.empty() || (lockfd >= 0 && path == lockpath)) return true;
    bool held;
    holder who;
    int fd = takelock(path, held, who);
    if (fd >= 0) {
        givelock(fd, path);
        return true;
    }
    if (!held || stale(who)) return true;
    std::string by = who.pid > 0 ? " (process " + std::to_string(who.pid) +
                                       (who.host.empty() ? "" : " on " + who.host) + ")"
                                 : "";
    switch (askquestion("Open elsewhere",
                        std::string(name) + " is open in another editor" + by +
                            ". Open it read-only, open it anyway, or cancel?",
                        {"Read-only", "Open anyway", "Cancel"}, 0, 2)) {
        case 0:
            readonlyanswer = true;
            return true;
        case 1:
            return true;
        default:
            return false;
    }
}

void lockicon(const char *name, bool readonlyopen) {
    std::string path = lockof(name);
    readonly = readonlyopen;
    readonlyname = readonlyopen ? fullname(name) : "";
    if (lockfd >= 0 && path == lockpath && !readonlyopen) return;
    givelock(lockfd, lockpath);
    lockfd = -1;
    lockpath = path;
    if (readonlyopen || path.empty()) return;
    bool held;
    holder who;
    lockfd = takelock(path, held, who);
}

void unlockicon() {
    givelock(lockfd, lockpath);
    lockfd = -1;
    lockpath.clear();
    readonly = false;
    readonlyname.clear();
}

bool readonlyfile(const char *name) {
    return readonly && fullname(name) == readonlyname;
}

void swaplock(lockkept &other) {
    std::swap(lockfd, other.fd);
    lockpath.swap(other.path);
    std::swap(readonly, other.readonly);
    readonlyname.swap(other.readonlyname);
}

void givekeptlock(lockkept &kept) {
    givelock(kept.fd, kept.path);
    kept = lockkept();
}
