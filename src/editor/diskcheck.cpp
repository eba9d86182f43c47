// The icon file as the editor last saw it: its device, inode, size, modification time and the
// hash of its bytes, noted after every read and write of it. Before a save replaces it, the
// file is looked at again; another program's version is never overwritten unasked, and is kept
// as a recovery copy whatever the answer. Equal bytes under a new inode or time (a copy of the
// same icon, a touch) are no change.
#include "editor/diskcheck.h"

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
    filestatus file;
    uint64_t hash = 0;
};

diskstate noted;
// The state of the file last told of by diskchange (told: one was told since the noting).
bool told;
diskstate toldof;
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
    s.file = statusof(name);
    if (!s.file.regular) return s;
    s.present = true;
    std::vector<uint8_t> data;
    std::string reason;
    if (readwholefile(name, REPLACED_LIMIT, data, reason)) {
        s.hashed = true;
        s.hash = hashbytes(data);
        s.file.size = static_cast<int64_t>(data.size());
    }
    return s;
}

bool samefile(const diskstate &a, const diskstate &b) {
    if (a.hashed && b.hashed) return a.file.size == b.file.size && a.hash == b.hash;
    return a.hashed == b.hashed && a.file.device == b.file.device && a.file.inode == b.file.inode &&
           a.file.size == b.file.size && a.file.modified == b.file.modified;
}

}  // namespace

void notedisk(const char *name) {
    noted = lookdisk(name);
    kept = false;
    told = false;
}

std::string diskchange(const char *name) {
    diskstate now = lookdisk(name);
    if (now.present == noted.present && (!now.present || samefile(now, noted))) return "";
    if (told && now.present == toldof.present && (!now.present || samefile(now, toldof))) return "";
    told = true;
    toldof = now;
    if (!now.present)
        return std::string(name) +
               " was removed by another program. This drawing is kept here; a save writes it "
               "again.";
    return std::string(name) +
           " was changed by another program. This drawing is kept here; a save asks before it "
           "replaces that version.";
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
    bool told = false;
    diskstate toldof;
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
    std::swap(told, other.told);
    std::swap(toldof, other.toldof);
    std::swap(kept, other.kept);
    std::swap(kepthash, other.kepthash);
    keptpath.swap(other.keptpath);
}
