// The unsaved state and the recovery copies. The editor keeps a copy of the image buffer as the
// icon file holds it; the image is unsaved while the buffer differs from it. A desktop session
// keeps a copy of its unsaved image in the state directory while it runs, written about a
// second after the last change when no key waits, so that even a killed editor leaves the
// drawing behind; the shutdown writes it once more when the session ends unsaved. A copy is
// named after the icon file, the time of its first write and a hash of the icon file's full
// path: NAME-YYYYMMDD-HHMMSS-HASH.EXT. The hash lets a start on the icon find its copies among
// those of other icons of the same name.
#include "editor/recovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "editor/editor.h"
#include "image/imagestore.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/tickclock.h"

namespace fs = std::filesystem;

namespace {

// Ticks (18.2 a second) from the last change to the write of the copy.
constexpr int32_t RECOVERY_DELAY = 18;

std::vector<uint8_t> saved;
bool titleunsaved;

std::string copypath;        // this session's copy, empty until written
std::vector<uint8_t> noted;  // the image buffer as noteimage last saw it
bool due;                    // the copy must follow the image buffer
int32_t changedat;           // the tick of the last change
bool failreported;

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

void prunecopies() {
    std::vector<copyfile> copies =
        listcopies([](const std::string &, const void *) { return true; }, nullptr);
    for (size_t i = RECOVERY_KEPT; i < copies.size(); ++i)
        if (copies[i].path != copypath) unlink(copies[i].path.c_str());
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
}

void marksavedas(const uint8_t *data, size_t length) {
    saved.assign(data, data + length);
}

void adoptrecovery(const std::string &path) {
    copypath = path;
}

bool unsaved() {
    return saved.size() != imagelen || std::memcmp(saved.data(), imagebuf, imagelen) != 0;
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
    titleunsaved = false;
}

bool writerecovery(std::string &path, std::string &reason) {
    std::string dir = recoverydir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        path = dir;
        reason = ec.message();
        return false;
    }
    chmod(dir.c_str(), 0700);
    if (copypath.empty()) copypath = newcopypath();
    path = copypath;
    if (!replacefile(copypath.c_str(), imagebuf, imagelen, reason)) return false;
    prunecopies();
    return true;
}

void droprecovery() {
    if (copypath.empty()) return;
    unlink(copypath.c_str());
    copypath.clear();
}

void noteimage() {
    if (!desktopsession() ||
        (noted.size() == imagelen && std::memcmp(noted.data(), imagebuf, imagelen) == 0))
        return;
    noted.assign(imagebuf, imagebuf + imagelen);
    due = true;
    changedat = tickclock();
}

void keeprecovery() {
    if (!due || keywaiting() || tickclock() - changedat < RECOVERY_DELAY) return;
    due = false;
    if (!unsaved()) {
        droprecovery();
        return;
    }
    std::string path, reason;
    if (!writerecovery(path, reason) && !failreported) {
        std::fprintf(stderr, "Unable to write the recovery copy %s. %s\n", path.c_str(),
                     reason.c_str());
        failreported = true;
    }
}

bool keepreplaced(const char *name, std::string &path, std::string &reason) {
    std::vector<uint8_t> data;
    path = name;
    if (!readwholefile(name, REPLACED_LIMIT, data, reason)) return false;
    std::string dir = recoverydir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        path = dir;
        reason = ec.message();
        return false;
    }
    chmod(dir.c_str(), 0700);
    path = newcopypath();
    if (!replacefile(path.c_str(), data.data(), data.size(), reason)) return false;
    prunecopies();
    return true;
}

bool newercopy(const char *name, std::string &copy, std::string &when) {
    struct query {
        std::string prefix, suffix;
    } q;
    std::string stem, ext;
    splitname(name, stem, ext);
    q.prefix = stem + "-";
    q.suffix = "-" + pathhash(name) + ext;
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
    struct stat st;
    std::time_t t = stat(copy.c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
    std::tm local;
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    when = stamp;
    return true;
}

void announcerecovery(const char *name) {
    std::string copy, when;
    if (!newercopy(name, copy, when)) return;
    std::fprintf(stderr,
                 "A recovery copy of %s newer than the file exists: %s (open it with: pixomat "
                 "%s)\n",
                 name, copy.c_str(), copy.c_str());
}

std::string recoveryhash(const char *name) {
    return pathhash(name);
}

bool makerecoverydir(std::string &dir, std::string &reason) {
    dir = recoverydir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        reason = ec.message();
        return false;
    }
    chmod(dir.c_str(), 0700);
    return true;
}
