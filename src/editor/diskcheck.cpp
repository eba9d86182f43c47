// The icon file as the editor last saw it: its device, inode, size, modification time and the
// hash of its bytes, noted after every read and write of it. Before a save replaces it, the
// file is looked at again; another program's version is never overwritten unasked, and is kept
// as a recovery copy whatever the answer. Equal bytes under a new inode or time (a copy of the
// same icon, a touch) are no change.
#include "editor/diskcheck.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/dialogs.h"
#include "editor/recovery.h"
#include "platform/files.h"

namespace {

struct diskstate {
    bool present = false;  // a regular file stands there
    bool hashed = false;   // its bytes could be read (no larger than REPLACED_LIMIT)
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {};
    uint64_t hash = 0;
};

diskstate noted;
// The hash of the other program's version last kept as a copy, so that asking again about the
// same version keeps no second copy of it.
bool kept;
uint64_t kepthash;
std::string keptpath;

// The FNV-1a hash of the bytes, 64 bits.
uint64_t hashbytes(const std::vector<uint8_t> &data) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : data) h = (h ^ b) * 1099511628211ull;
    return h;
}

diskstate lookdisk(const char *name) {
    diskstate s;
    struct stat st;
    if (stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return s;
    s.present = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    std::vector<uint8_t> data;
    std::string reason;
    if (readwholefile(name, REPLACED_LIMIT, data, reason)) {
        s.hashed = true;
        s.hash = hashbytes(data);
        s.size = static_cast<off_t>(data.size());
    }
    return s;
}

bool samefile(const diskstate &a, const diskstate &b) {
    if (a.hashed && b.hashed) return a.size == b.size && a.hash == b.hash;
    return a.hashed == b.hashed && a.dev == b.dev && a.ino == b.ino && a.size == b.size &&
           a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec;
}

}  // namespace

void notedisk(const char *name) {
    noted = lookdisk(name);
    kept = false;
}

int mayreplace(const char *name) {
    diskstate now = lookdisk(name);
    if (!now.present || (noted.present && samefile(now, noted))) return REPLACE_OVERWRITE;
    std::string text =
        std::string(name) + " was changed by another program after it was read or saved here. ";
    if (kept && now.hashed && now.hash == kepthash) {
        text += "Its version is kept in " + keptpath + ". ";
    } else {
        std::string path, reason;
        if (keepreplaced(name, path, reason)) {
            kept = now.hashed;
            kepthash = now.hash;
            keptpath = path;
            std::fprintf(stderr, "%s was changed by another program; its version is kept in %s\n",
                         name, path.c_str());
            text += "Its version is kept in " + path + ". ";
        } else {
            std::fprintf(stderr,
                         "%s was changed by another program; unable to keep its version in %s. "
                         "%s\n",
                         name, path.c_str(), reason.c_str());
            text += "Its version cannot be kept (" + reason + "). ";
        }
    }
    text += "Overwrite it with this drawing, save this drawing under another name, or cancel?";
    static_assert(REPLACE_OVERWRITE == 0 && REPLACE_SAVEAS == 1 && REPLACE_CANCEL == 2);
    return askquestion("Changed on disk", text, {"Overwrite", "Save as", "Cancel"}, REPLACE_CANCEL,
                       REPLACE_CANCEL);
}

struct diskkept {
    diskstate noted;
    bool kept = false;
    uint64_t kepthash = 0;
    std::string keptpath;
};

diskkept *newdiskkept() {
    return new diskkept;
}

void freediskkept(diskkept *kept) {
    delete kept;
}

void swapdisk(diskkept &other) {
    std::swap(noted, other.noted);
    std::swap(kept, other.kept);
    std::swap(kepthash, other.kepthash);
    keptpath.swap(other.keptpath);
}
