// The lock of the icon file being edited: NAME-HASH.lock beside the recovery copies, NAME the
// icon file's name (cut short where the whole would pass the longest name a folder takes) and
// HASH the hash of its full path that names its copies, holding the editor's process id and host
// name. The editor holds an flock on it while the icon is open and removes it when the icon is
// left, so a lock whose holder was killed is free again at once; a lock still held by a process
// of this host that no longer runs (its descriptor inherited by another) counts as free too.
// Where the lock cannot be made (no state directory, or one that is not the user's alone) the
// editor goes on without one and says so. Two editors on one icon thus know of each other; the
// check of the file before a save still guards against every other program.
#include "editor/lockfile.h"

#include <cstdio>
#include <string>
#include <utility>

#include "dialogs/dialogs.h"
#include "editor/editstate.h"
#include "editor/recovery.h"
#include "platform/files.h"
#include "platform/mouse.h"

namespace {

int lockfd = -1;
std::string lockpath;      // the lock of the icon open (held while lockfd >= 0)
bool readonly;             // the icon was opened read-only
std::string readonlyname;  // the full path of the icon opened read-only

// The lock's name: the icon file's name, cut where the whole would be longer than a folder
// takes (the hash still tells the icons apart), and the hash.
std::string lockname(const char *name) {
    // Built a piece at a time: gcc 12 at -O3 warns falsely of an overlap in "-" + a temporary.
    std::string tail = "-";
    tail += recoveryhash(name);
    tail += ".lock";
    return fitname(finalname(name), NAME_LIMIT - tail.size()) + tail;
}

// Takes the lock of the icon file name: the descriptor holding it, or -1, with held and who as
// for takelock, or the reason it cannot be had.
int lockof(const char *name, bool &held, lockholder &who, std::string &reason) {
    held = false;
    int folder = openstatefolder(true, reason);
    if (folder < 0) {
        reason = "the state folder " + recoverydir() + ": " + reason;
        return -1;
    }
    int fd = takelock(folder, lockname(name), held, who, reason);
    closeownfolder(folder);
    return fd;
}

}  // namespace

bool mayopen(const char *name, bool &readonlyanswer) {
    readonlyanswer = false;
    // The page has no other editor to share its files with, so it has no locks.
    if (!fileslocked()) return true;
    std::string path = recoverydir() + "/" + lockname(name), reason;
    if (lockfd >= 0 && path == lockpath) return true;
    bool held;
    lockholder who;
    int fd = lockof(name, held, who, reason);
    if (fd >= 0) {
        givelock(fd, path);
        return true;
    }
    // One that cannot be taken at all is said when the icon is opened.
    if (!held || holderended(who)) return true;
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
    std::string path = fileslocked() ? recoverydir() + "/" + lockname(name) : "";
    readonly = readonlyopen;
    readonlyname = readonlyopen ? fullpath(name) : "";
    if (lockfd >= 0 && path == lockpath && !readonlyopen) return;
    givelock(lockfd, lockpath);
    lockfd = -1;
    lockpath = path;
    if (readonlyopen || path.empty()) return;
    bool held;
    lockholder who;
    std::string reason;
    lockfd = lockof(name, held, who, reason);
    // An editor that opened it anyway holds the lock; this one goes on without.
    if (lockfd >= 0 || held) return;
    mousehide();
    shownotice("No lock for this icon");
    mouseshow();
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    std::fprintf(stderr, "No lock for %s: %s. A second editor on it is not told it is open.\n",
                 name, reason.c_str());
}

void unlockicon() {
    givelock(lockfd, lockpath);
    lockfd = -1;
    lockpath.clear();
    readonly = false;
    readonlyname.clear();
}

bool readonlyfile(const char *name) {
    return readonly && fullpath(name) == readonlyname;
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
