// The unsaved state and the recovery copies. The editor keeps a copy of the image buffer as the
// icon file holds it; the image is unsaved while the buffer differs from it. A desktop session
// keeps a copy of its unsaved image in the state directory while it runs, written about a
// second after the first change since the copy was last written (when no key waits), however
// steadily the changes go on, so that even a killed editor leaves the drawing behind; the
// shutdown writes it once more when the session ends unsaved.
//
// The directory is the user's own: it is made 0700, and one that belongs to someone else or
// that others may write to is refused, for reading as for writing, so that nobody else can read
// the drawings, plant a link for the editor to write through or a drawing for it to offer.
// Copies are 0600, made under a new name relative to the open directory without following links,
// then renamed into place; only the user's own copies that others cannot write are listed,
// offered and restored, and what else is found is said once. A directory that is a symbolic
// link is used where it leads, but the mode of what it leads to is never changed.
//
// Pruning keeps the newest copies, and beyond them any copy still needed: the one this session
// announced or writes, and the newest copy of an icon that is newer than the icon file (its
// full path is kept with the copy in an extended attribute). A copy is
// named after the icon file, the time of its first write and a hash of the icon file's full
// path: NAME-YYYYMMDD-HHMMSS-HASH.EXT. The hash lets a start on the icon find its copies among
// those of other icons of the same name; a copy is offered for an icon only when the path it
// keeps is that icon's. NAME is cut short where the whole name would pass the longest name a
// folder takes: the hash still tells the icons apart.
#include "editor/recovery.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <utility>
#include <vector>

#include "dialogs/dialogs.h"
#include "editor/editor.h"
#include "editor/editstate.h"
#include "editor/title.h"
#include "image/imagestore.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/tickclock.h"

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
std::string armedpath;       // where an emergency copy of the image would go

// The extended attribute of a copy that holds the full path of its icon file.
const char ICON_ATTRIBUTE[] = "user.pixomat.icon";

// The last thing in the state directory said to be ignored, and what waits to be shown.
std::string faultsaid, faultshown;

// Says on standard error (once while it stays the same) that something in the state directory
// is ignored, and keeps it for the screen.
void notefault(const std::string &fault) {
    if (fault != faultsaid) std::fprintf(stderr, "%s\n", fault.c_str());
    faultsaid = faultshown = fault;
}

// Opens the state directory to read it (or, with make, to write in it), saying why when it is
// not the user's alone; -1 then, or when it is missing and not to be made, or cannot be made.
int openstatedir(bool make, std::string &reason) {
    bool refused;
    int folder = openownfolder(recoverydir(), make, reason, &refused);
    if (refused) notefault("The state folder " + recoverydir() + " is ignored: " + reason);
    return folder;
}

bool desktopsession() {
    return activehost && activehost->desktop;
}

// The icon file's name split into the part before its extension and the extension (none when
// it would hold a '-', which separates the parts of a copy's name).
void splitname(const std::string &file, std::string &stem, std::string &ext) {
    std::string name = finalname(file);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.find('-', dot) != std::string::npos)
        dot = name.size();
    stem = name.substr(0, dot);
    ext = name.substr(dot);
}

// The parts of a copy's name that come from the icon file's name, cut so that the copy's name,
// with its time, a number, the hash and the temporary name's dot and ".part", fits a folder.
void copyparts(const std::string &file, std::string &stem, std::string &ext) {
    splitname(file, stem, ext);
    constexpr size_t ROOM = NAME_LIMIT - (sizeof ".-YYYYMMDD-HHMMSS.99999-12345678.part" - 1);
    if (stem.size() + ext.size() <= ROOM) return;
    if (ext.size() > ROOM / 4) {
        stem += ext;
        ext.clear();
    }
    stem = fitname(stem, ROOM - ext.size());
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
    std::string path;
    int64_t time;  // nanoseconds since 1970
};

// The user's own copies in the directory whose names match, newest first; a file of the form of
// a copy's that another user could have put there is said and left out.
std::vector<copyfile> listcopies(int folder, bool (*match)(const std::string &, const void *),
                                 const void *arg) {
    std::vector<copyfile> found;
    for (const auto &f : listfolder(folder)) {
        if (!iscopyname(f.name) || !match(f.name, arg)) continue;
        if (f.fault) {
            notefault("The recovery copy " + recoverydir() + "/" + f.name +
                      " is ignored: " + f.fault + ".");
            continue;
        }
        found.push_back({joinpath(recoverydir(), f.name), f.modified});
    }
    std::sort(found.begin(), found.end(), [](const copyfile &a, const copyfile &b) {
        return a.time != b.time ? a.time > b.time : a.path > b.path;
    });
    return found;
}

// The full path of the icon file a copy was made of, empty when it is not known.
std::string iconofcopy(int folder, const std::string &copy) {
    return ownattribute(folder, finalname(copy), ICON_ATTRIBUTE);
}

// The part of a copy's name that names its icon: the name less the time.
std::string copyicon(const std::string &name) {
    size_t hash = name.rfind('-');
    size_t time = name.rfind('-', hash - 1);
    return name.substr(0, time - 9) + name.substr(hash);
}

// Removes the copies beyond the newest RECOVERY_KEPT that are no longer needed.
void prunecopies(int folder) {
    std::vector<copyfile> copies = listcopies(
        folder, [](const std::string &, const void *) { return true; }, nullptr);
    std::set<std::string> seen;  // the icons whose newest copy has been passed
    for (size_t i = 0; i < copies.size(); ++i) {
        std::string name = finalname(copies[i].path);
        bool newest = seen.insert(copyicon(name)).second;
        if (i < static_cast<size_t>(RECOVERY_KEPT) || copies[i].path == copypath ||
            copies[i].path == announced)
            continue;
        if (newest) {
            std::string icon = iconofcopy(folder, copies[i].path);
            int64_t icontime;
            if (!icon.empty() &&
                (!modifiedtime(icon.c_str(), icontime) || icontime < copies[i].time))
                continue;
        }
        std::string reason;
        removefrom(folder, name, reason);
    }
}

// A new name for this session's copy: the time now, with a number added while it is taken.
std::string newcopypath() {
    std::string stem, ext;
    copyparts(iconname, stem, ext);
    std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string hash = pathhash(iconname), reason;
    std::string name = stem + "-" + stamp + "-" + hash + ext;
    // A folder that cannot be read has no names to avoid; the write refuses it anyway.
    int folder = openownfolder(recoverydir(), false, reason);
    for (int n = 2; folder >= 0 && existsin(folder, name); ++n)
        name = stem + "-" + stamp + "." + std::to_string(n) + "-" + hash + ext;
    closeownfolder(folder);
    return recoverydir() + "/" + name;
}

// Removes the copy at path, in whatever folder it is, when that folder is the user's alone.
bool removecopy(const std::string &path, std::string &reason) {
    int folder = openownfolder(folderpart(path), false, reason);
    if (folder < 0) return reason.empty();
    bool ok = removefrom(folder, finalname(path), reason);
    closeownfolder(folder);
    return ok;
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
    titleunsaved = unsaved();
    showtitle(titleunsaved);
}

void retitle() {
    titleunsaved = unsaved();
    showtitle(titleunsaved, true);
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
    armedpath = newcopypath();
    armemergency(armedpath);
}

namespace {

// Opens the state directory for the copies, making it when it is missing; refuses one that is
// not the user's alone. On failure returns -1 with the reason.
int opencopydir(std::string &reason) {
    return openownfolder(recoverydir(), true, reason);
}

// Writes a copy of data named name in the open directory, with the full path of its icon.
bool writecopyat(int folder, const std::string &name, const char *icon, const uint8_t *data,
                 size_t length, std::string &reason) {
    return writeownfile(folder, name, data, length, ICON_ATTRIBUTE, fullpath(icon), reason);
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
    bool ok = writecopyat(dirfd, finalname(copypath), iconname, imagebuf, imagelen, reason);
    if (ok) {
        armedpath = copypath;
        armemergency(armedpath);
        prunecopies(dirfd);
    }
    closeownfolder(dirfd);
    return ok;
}

void droprecovery() {
    if (copypath.empty()) return;
    std::string reason;
    removecopy(copypath, reason);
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
    bool ok = writecopyat(dirfd, finalname(path), name, data.data(), data.size(), reason);
    if (ok) prunecopies(dirfd);
    closeownfolder(dirfd);
    return ok;
}

namespace {

// A copy's time as local "YYYY-MM-DD HH:MM:SS".
std::string copytime(int64_t nanoseconds) {
    std::time_t t = static_cast<std::time_t>(nanoseconds / 1000000000);
    std::tm local;
    localtime_r(&t, &local);
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return stamp;
}

}  // namespace

std::vector<recoverycopy> recoveredcopies() {
    std::vector<recoverycopy> found;
    std::string reason;
    int folder = openstatedir(false, reason);
    if (folder < 0) return found;
    std::vector<copyfile> copies = listcopies(
        folder, [](const std::string &, const void *) { return true; }, nullptr);
    std::set<std::string> seen;  // the icons whose newest copy has been passed
    for (const auto &c : copies) {
        std::string name = finalname(c.path);
        if (!seen.insert(copyicon(name)).second) continue;
        recoverycopy r;
        r.copy = c.path;
        r.icon = iconofcopy(folder, c.path);
        int64_t icontime = 0;
        bool iconthere = !r.icon.empty() && modifiedtime(r.icon.c_str(), icontime);
        if (iconthere && c.time <= icontime) continue;
        if (!iconthere) {
            // Shown under its own name; restored as the name it was made of, here.
            r.shown = name;
            if (r.icon.empty()) {
                size_t hash = name.rfind('-'), time = name.rfind('-', hash - 1);
                r.icon = name.substr(0, time - 9) + name.substr(hash + 9);
            }
        } else {
            r.shown = r.icon;
        }
        r.when = copytime(c.time);
        found.push_back(r);
    }
    closeownfolder(folder);
    return found;
}

bool readrecovery(const std::string &copy, size_t limit, std::vector<uint8_t> &data,
                  std::string &reason) {
    int folder = openownfolder(folderpart(copy), false, reason);
    if (folder < 0) {
        if (reason.empty()) reason = std::strerror(ENOENT);
        return false;
    }
    bool ok = readownfile(folder, finalname(copy), limit, data, reason);
    closeownfolder(folder);
    if (!ok && !reason.empty()) reason[0] = static_cast<char>(std::toupper(reason[0]));
    return ok;
}

bool dismissrecovery(const std::string &copy, std::string &reason) {
    std::string fault;
    if (removecopy(copy, fault)) {
        if (copy == announced) announced.clear();
        return true;
    }
    if (!fault.empty() && fault.back() == '.') fault.pop_back();
    reason = "Unable to remove the recovery copy " + copy + ". " + fault + ".";
    return false;
}

bool newercopy(const char *name, std::string &copy, std::string &when) {
    struct query {
        std::string prefix, suffix;
    } q;
    std::string stem, ext, reason;
    copyparts(name, stem, ext);
    q.prefix = stem + "-";
    q.suffix = '-';
    q.suffix += pathhash(name);
    q.suffix += ext;
    int folder = openstatedir(false, reason);
    if (folder < 0) return false;
    std::vector<copyfile> copies = listcopies(
        folder,
        [](const std::string &n, const void *arg) {
            const query &q = *static_cast<const query *>(arg);
            return n.size() > q.prefix.size() + q.suffix.size() && n.rfind(q.prefix, 0) == 0 &&
                   n.compare(n.size() - q.suffix.size(), q.suffix.size(), q.suffix) == 0;
        },
        &q);
    // The newest copy made of this very icon: one that keeps the path of another (whose name
    // and hash are the same) is no copy of it.
    std::string full = fullpath(name);
    auto mine = std::find_if(copies.begin(), copies.end(), [&](const copyfile &c) {
        std::string icon = iconofcopy(folder, c.path);
        return icon.empty() || icon == full;
    });
    closeownfolder(folder);
    if (mine == copies.end()) return false;
    int64_t filetime;
    if (modifiedtime(name, filetime) && mine->time <= filetime) return false;
    copy = mine->path;
    when = copytime(mine->time);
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

int openstatefolder(bool make, std::string &reason) {
    return openstatedir(make, reason);
}

void notestatefault(const std::string &fault) {
    notefault(fault);
}

std::string takestatefault() {
    std::string fault;
    fault.swap(faultshown);
    return fault;
}

void showstatefault() {
    if (takestatefault().empty()) return;
    mousehide();
    shownotice("State folder ignored");
    mouseshow();
}

void swaprecovery(recoverykept &other) {
    saved.swap(other.saved);
    std::swap(titleunsaved, other.titleunsaved);
    copypath.swap(other.copypath);
    noted.swap(other.noted);
    std::swap(due, other.due);
    std::swap(changedat, other.changedat);
    std::swap(failreported, other.failreported);
    std::swap(lastfailed, other.lastfailed);
    armedpath.swap(other.armedpath);
    // The emergency copy follows the image now in the buffer.
    if (!armedpath.empty()) armemergency(armedpath);
    emergencybaseline(saved.data(), saved.size());
}

bool recoverydue() {
    return due;
}
