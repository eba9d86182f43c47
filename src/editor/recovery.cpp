// The unsaved state and the recovery copies. The editor keeps a copy of the image buffer as the
// icon file holds it; the image is unsaved while the buffer differs from it. A desktop session
// keeps a copy of its unsaved image in the state directory while it runs, written about a
// second after the first change since the copy was last written (when no key waits), however
// steadily the changes go on, so that even a killed editor leaves the drawing behind; the
// shutdown writes it once more when the session ends unsaved.
//
// The directory is the user's own: it is made 0700, and one that belongs to someone else or
// that others may write to is refused, so that nobody else can read the drawings or plant a
// link for the editor to write through. Copies are 0600, made under a new name relative to the
// open directory without following links, then renamed into place. A directory that is a
// symbolic link is used where it leads, but the mode of what it leads to is never changed.
//
// Pruning keeps the newest copies, and beyond them any copy still needed: the one this session
// announced or writes, and the newest copy of an icon that is newer than the icon file (its
// full path is kept with the copy in an extended attribute). A copy is
// named after the icon file, the time of its first write and a hash of the icon file's full
// path: NAME-YYYYMMDD-HHMMSS-HASH.EXT. The hash lets a start on the icon find its copies among
// those of other icons of the same name.
#include "editor/recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if !defined(__EMSCRIPTEN__)
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <vector>

#include "dialogs/dialogs.h"
#include "editor/editor.h"
#include "editor/editstate.h"
#include "image/imagestore.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/tickclock.h"

namespace fs = std::filesystem;

namespace {

// Ticks (18.2 a second) from the last change to the write of the copy.
constexpr int32_t RECOVERY_DELAY = 18;

std::vector<uint8_t> saved;
bool titleunsaved;

std::string copypath;        // this session's copy, empty until written
std::string announced;       // the copy the start named, empty when none
std::vector<uint8_t> noted;  // the image buffer as noteimage last saw it
bool due;                    // the copy must follow the image buffer
int32_t changedat;           // the tick of the first change since the copy was written
bool failreported;           // the failure was said on standard error
bool failshown;              // and in a box on the screen
bool lastfailed;             // the last write of the live copy failed

#if !defined(__EMSCRIPTEN__)
// The extended attribute of a copy that holds the full path of its icon file.
const char ICON_ATTRIBUTE[] = "user.pixomat.icon";
#endif

bool desktopsession() {
    return activehost && activehost->desktop;
}

// The icon file's name split into the part before its extension and the extension (none when
// it would hold a '-', which separates the parts of a copy's name).
void splitname(const fs::path &file, std::string &stem, std::string &ext) {
    std::string name = file.filename().string();
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.find('-', dot) != std::string::npos)
        dot = name.size();
    stem = name.substr(0, dot);
    ext = name.substr(dot);
}

// The full path of the icon file, without . and .. and with the links of what exists resolved.
std::string fullpath(const char *name) {
    std::error_code ec;
    fs::path p = fs::absolute(name, ec);
    fs::path c = fs::weakly_canonical(p, ec);
    return (ec ? p.lexically_normal() : c).string();
}

// The FNV-1a hash of the icon file's full path, as eight hex digits.
std::string pathhash(const char *name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : fullpath(name)) h = (h ^ c) * 16777619u;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", h);
    return text;
}

bool digits(const std::string &text, size_t from, size_t count) {
    if (from + count > text.size()) return false;
    for (size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Whether a file name has the form of a copy's: NAME-YYYYMMDD-HHMMSS[.N]-HASH[.EXT]. (No
// static pattern object: this runs in the shutdown at exit, after such objects are gone.)
bool iscopyname(const std::string &name) {
    size_t hash = name.rfind('-');
    if (hash == std::string::npos || hash + 9 > name.size()) return false;
    for (size_t i = hash + 1; i < hash + 9; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(name[i]))
            return false;
    if (hash + 9 < name.size() && name[hash + 9] != '.') return false;
    size_t time = name.rfind('-', hash - 1);
    if (time == std::string::npos || !digits(name, time + 1, 6)) return false;
    if (time + 7 < hash &&
        (name[time + 7] != '.' || hash == time + 8 || !digits(name, time + 8, hash - time - 8)))
        return false;
    return time >= 10 && name[time - 9] == '-' && digits(name, time - 8, 8);
}

struct copyfile {
    fs::path path;
    fs::file_time_type time;
};

// The copies in the directory whose names match, newest first.
std::vector<copyfile> listcopies(bool (*match)(const std::string &, const void *),
                                 const void *arg) {
    std::vector<copyfile> found;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(recoverydir(), ec)) {
        std::string n = e.path().filename().string();
        std::error_code fe;
        if (!e.is_regular_file(fe) || !iscopyname(n) || !match(n, arg)) continue;
        fs::file_time_type t = e.last_write_time(fe);
        if (!fe) found.push_back({e.path(), t});
    }
    std::sort(found.begin(), found.end(), [](const copyfile &a, const copyfile &b) {
        return a.time != b.time ? a.time > b.time : a.path > b.path;
    });
    return found;
}

// The full path of the icon file a copy was made of, empty when it is not known.
std::string iconofcopy(const fs::path &copy) {
#if !defined(__EMSCRIPTEN__)
    char path[4096];
    ssize_t n = getxattr(copy.c_str(), ICON_ATTRIBUTE, path, sizeof path);
    if (n > 0) return std::string(path, static_cast<size_t>(n));
#else
    (void)copy;
#endif
    return "";
}

// The part of a copy's name that names its icon: the name less the time.
std::string copyicon(const std::string &name) {
    size_t hash = name.rfind('-');
    size_t time = name.rfind('-', hash - 1);
    return name.substr(0, time - 9) + name.substr(hash);
}

// Removes the copies beyond the newest RECOVERY_KEPT that are no longer needed.
void prunecopies(int dirfd) {
    std::vector<copyfile> copies =
        listcopies([](const std::string &, const void *) { return true; }, nullptr);
    std::set<std::string> seen;  // the icons whose newest copy has been passed
    for (size_t i = 0; i < copies.size(); ++i) {
        std::string name = copies[i].path.filename().string();
        bool newest = seen.insert(copyicon(name)).second;
        if (i < static_cast<size_t>(RECOVERY_KEPT) || copies[i].path == copypath ||
            copies[i].path == announced)
            continue;
        if (newest) {
            std::string icon = iconofcopy(copies[i].path);
            std::error_code ec;
            fs::file_time_type icontime = fs::last_write_time(icon, ec);
            if (!icon.empty() && (ec || icontime < copies[i].time)) continue;
        }
        unlinkat(dirfd, name.c_str(), 0);
    }
}

// A new name for this session's copy: the time now, with a number added while it is taken.
std::string newcopypath() {
    std::string stem, ext;
    splitname(iconname, stem, ext);
    std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string dir = recoverydir() + "/", hash = pathhash(iconname);
    std::string path = dir + stem + "-" + stamp + "-" + hash + ext;
    for (int n = 2; access(path.c_str(), F_OK) == 0; ++n)
        path = dir + stem + "-" + stamp + "." + std::to_string(n) + "-" + hash + ext;
    return path;
}

}  // namespace

std::string recoverydir() {
    const char *state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/pixomat";
    const char *home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/state/pixomat";
}

void marksaved() {
    saved.assign(imagebuf, imagebuf + imagelen);
    emergencybaseline(saved.data(), saved.size());
}

void marksavedas(const uint8_t *data, size_t length) {
    saved.assign(data, data + length);
}

void adoptrecovery(const std::string &path) {
    copypath = path;
}

bool unsaved() {
    // No image at all (the start screen before an icon is open) is nothing unsaved.
    if (saved.size() != imagelen) return true;
    return imagelen != 0 && std::memcmp(saved.data(), imagebuf, imagelen) != 0;
}

void showunsaved() {
    bool now = unsaved();
    if (now == titleunsaved) return;
    titleunsaved = now;
    graphtitle(iconname, now);
}

void resetrecovery() {
    copypath.clear();
    noted.assign(imagebuf, imagebuf + imagelen);
    due = false;
    changedat = 0;
    failreported = false;
    failshown = false;
    lastfailed = false;
    titleunsaved = false;
    armemergency(newcopypath());
}

namespace {

// Opens the state directory for the copies, making it when it is missing; refuses one that is
// not the user's alone. On failure returns -1 with the reason.
int opencopydir(std::string &reason) {
    std::string dir = recoverydir();
    std::error_code ec;
    fs::create_directories(fs::path(dir).parent_path(), ec);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = std::strerror(errno);
        return -1;
    }
    struct stat link;
    bool linked = lstat(dir.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
        if (fd >= 0) close(fd);
        return -1;
    }
    std::string unsafe;
    if (st.st_uid != geteuid())
        unsafe = "The folder belongs to another user (uid " + std::to_string(st.st_uid) + ").";
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        unsafe = "Other users may write to the folder.";
    if (!unsafe.empty()) {
        reason = unsafe;
        close(fd);
        return -1;
    }
    if (!linked && (st.st_mode & 077)) fchmod(fd, 0700);
    return fd;
}

// Writes a copy of data named name in the open directory: a new file of the user's alone,
// never through a link, renamed over the copy it replaces. On failure returns false with the
// reason and leaves no file behind.
bool writecopyat(int dirfd, const std::string &name, const char *icon, const uint8_t *data,
                 size_t length, std::string &reason) {
    std::string temp = "." + name + ".part";
    unlinkat(dirfd, temp.c_str(), 0);
    int fd =
        openat(dirfd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
    std::string full = fullpath(icon);
    if (ok) fsetxattr(fd, ICON_ATTRIBUTE, full.data(), full.size(), 0);
#else
    (void)icon;
#endif
    if (close(fd) != 0 && ok) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (ok && renameat(dirfd, temp.c_str(), dirfd, name.c_str()) != 0) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (!ok) {
        unlinkat(dirfd, temp.c_str(), 0);
        return false;
    }
    fsync(dirfd);
    return true;
}

}  // namespace

bool writerecovery(std::string &path, std::string &reason) {
    int dirfd = opencopydir(reason);
    if (dirfd < 0) {
        path = recoverydir();
        return false;
    }
    if (copypath.empty()) copypath = newcopypath();
    path = copypath;
    bool ok = writecopyat(dirfd, fs::path(copypath).filename().string(), iconname, imagebuf,
                          imagelen, reason);
    if (ok) {
        armemergency(copypath);
        prunecopies(dirfd);
    }
    close(dirfd);
    return ok;
}

void droprecovery() {
    if (copypath.empty()) return;
    unlink(copypath.c_str());
    copypath.clear();
}

void noteimage() {
    if (!desktopsession() ||
        (noted.size() == imagelen &&
         (imagelen == 0 || std::memcmp(noted.data(), imagebuf, imagelen) == 0)))
        return;
    noted.assign(imagebuf, imagebuf + imagelen);
    if (!due) changedat = tickclock();
    due = true;
}

void keeprecovery() {
    if (!due || keywaiting() || tickclock() - changedat < RECOVERY_DELAY) return;
    due = false;
    if (!unsaved()) {
        droprecovery();
        lastfailed = false;
        return;
    }
    std::string path, reason;
    lastfailed = !writerecovery(path, reason);
    if (!lastfailed) return;
    // Shown again after each failed write the user's actions have cleared; the reason is said
    // once on standard error at once, and once in a box, at the first failure with no key or
    // button in hand.
    const std::string said = recoveryfailure(path, reason);
    if (!failreported) std::fprintf(stderr, "%s\n", said.c_str());
    failreported = true;
    mousehide();
    if (!failshown && keycode == 0 && buttons == 0) {
        tellfailure("No recovery copy", said);
        failshown = true;
    }
    shownotice("No recovery copy");
    mouseshow();
}

std::string recoveryfailure(const std::string &path, const std::string &reason) {
    return "Unable to write the recovery copy " + path + ". " + reason;
}

bool recoveryfailed() {
    return lastfailed;
}

bool keepreplaced(const char *name, std::string &path, std::string &reason) {
    std::vector<uint8_t> data;
    path = name;
    if (!readwholefile(name, REPLACED_LIMIT, data, reason)) return false;
    int dirfd = opencopydir(reason);
    if (dirfd < 0) {
        path = recoverydir();
        return false;
    }
    path = newcopypath();
    bool ok = writecopyat(dirfd, fs::path(path).filename().string(), name, data.data(), data.size(),
                          reason);
    if (ok) prunecopies(dirfd);
    close(dirfd);
    return ok;
}

namespace {

// A copy's time as local "YYYY-MM-DD HH:MM:SS".
std::string copytime(const std::string &copy) {
    struct stat st;
    std::time_t t = stat(copy.c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
    std::tm local;
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    return stamp;
}

}  // namespace

std::vector<recoverycopy> recoveredcopies() {
    std::vector<copyfile> copies =
        listcopies([](const std::string &, const void *) { return true; }, nullptr);
    std::vector<recoverycopy> found;
    std::set<std::string> seen;  // the icons whose newest copy has been passed
    for (const auto &c : copies) {
        std::string name = c.path.filename().string();
        if (!seen.insert(copyicon(name)).second) continue;
        recoverycopy r;
        r.copy = c.path.string();
        r.icon = iconofcopy(c.path);
        std::error_code ec;
        fs::file_time_type icontime;
        if (!r.icon.empty()) icontime = fs::last_write_time(r.icon, ec);
        if (!r.icon.empty() && !ec && c.time <= icontime) continue;
        if (r.icon.empty() || ec) {
            // Shown under its own name; restored as the name it was made of, here.
            r.shown = name;
            if (r.icon.empty()) {
                size_t hash = name.rfind('-'), time = name.rfind('-', hash - 1);
                r.icon = name.substr(0, time - 9) + name.substr(hash + 9);
            }
        } else {
            r.shown = r.icon;
        }
        r.when = copytime(r.copy);
        found.push_back(r);
    }
    return found;
}

bool dismissrecovery(const std::string &copy, std::string &reason) {
    if (unlink(copy.c_str()) == 0 || errno == ENOENT) {
        if (copy == announced) announced.clear();
        return true;
    }
    reason = "Unable to remove the recovery copy " + copy + ". " + std::strerror(errno) + ".";
    return false;
}

bool newercopy(const char *name, std::string &copy, std::string &when) {
    struct query {
        std::string prefix, suffix;
    } q;
    std::string stem, ext;
    splitname(name, stem, ext);
    q.prefix = stem + "-";
    q.suffix = '-';
    q.suffix += pathhash(name);
    q.suffix += ext;
    std::vector<copyfile> copies = listcopies(
        [](const std::string &n, const void *arg) {
            const query &q = *static_cast<const query *>(arg);
            return n.size() > q.prefix.size() + q.suffix.size() && n.rfind(q.prefix, 0) == 0 &&
                   n.compare(n.size() - q.suffix.size(), q.suffix.size(), q.suffix) == 0;
        },
        &q);
    if (copies.empty()) return false;
    std::error_code ec;
    fs::file_time_type filetime = fs::last_write_time(name, ec);
    if (!ec && copies[0].time <= filetime) return false;
    copy = copies[0].path.string();
    when = copytime(copy);
    return true;
}

void announcerecovery(const char *name) {
    std::string copy, when;
    if (!newercopy(name, copy, when)) return;
    announced = copy;
    std::fprintf(stderr,
                 "A recovery copy of %s newer than the file exists: %s (open it with: pixomat "
                 "%s)\n",
                 name, copy.c_str(), copy.c_str());
}

std::string recoveryhash(const char *name) {
    return pathhash(name);
}

bool makerecoverydir(std::string &dir, std::string &reason) {
    // The same checks as for a copy: made 0700, refused when it is not the user's alone.
    dir = recoverydir();
    int dirfd = opencopydir(reason);
    if (dirfd < 0) return false;
    close(dirfd);
    return true;
}
