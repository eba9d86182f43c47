// Paths: the parts of a name taken apart and put together as strings, and the few lookups that
// tell where a name leads (its links resolved as far as it exists), what a folder holds and
// which names are one file, on the system's own calls. A path is read as the system reads it:
// a leading slash is the root, a run of slashes is one, and a slash at the end leaves an empty
// final name ("icons/" names the folder, with no file in it named).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace {

// The parts of a path: "/" for the root, each name between slashes, and an empty name for a
// slash at the end.
std::vector<std::string> pathparts(const std::string &path) {
    std::vector<std::string> parts;
    size_t at = 0;
    if (!path.empty() && path[0] == '/') {
        parts.push_back("/");
        while (at < path.size() && path[at] == '/') ++at;
    }
    while (at < path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        parts.push_back(path.substr(at, end - at));
        at = end;
        while (at < path.size() && path[at] == '/') ++at;
        if (at == path.size() && end < path.size()) parts.push_back("");
    }
    return parts;
}

// Where the extension of a final name starts: its last dot, unless that is its first character
// (".hidden") or the name is "." or "..", which have none.
size_t extensionat(const std::string &name) {
    if (name == "." || name == "..") return std::string::npos;
    size_t dot = name.rfind('.');
    return dot == 0 ? std::string::npos : dot;
}

// What a lookup of name finds: 1 something, 0 nothing (no such name, or a part of it that is no
// folder), -1 a failure that tells neither (no permission, a loop of links).
int lookup(const std::string &name) {
    struct stat st;
    if (stat(name.c_str(), &st) == 0) return 1;
    return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
}

// The name with every link resolved, false when the system cannot resolve it.
bool realname(const std::string &name, std::string &real) {
    char *resolved = realpath(name.c_str(), nullptr);
    if (!resolved) return false;
    real = resolved;
    std::free(resolved);
    return true;
}

// The first count parts of a path put together again.
std::string joinparts(const std::vector<std::string> &parts, size_t count) {
    std::string path;
    for (size_t i = 0; i < count; ++i) path = joinpath(path, parts[i]);
    return path;
}

// The longest start of path that exists, with its links resolved, and the parts that do not
// exist yet after it, lexically normal; false when a lookup or the resolving fails. A name is
// found only where every folder before it is, so the start that exists is sought from the end:
// a new file in a folder that exists costs two lookups.
bool resolvedpath(const std::string &path, std::string &full) {
    const std::vector<std::string> parts = pathparts(path);
    size_t have = parts.size();
    std::string there = path;
    while (have > 0) {
        int found = lookup(there);
        if (found < 0) return false;
        if (found > 0) break;
        there = joinparts(parts, --have);
    }
    if (have > 0 && !realname(there, there)) return false;
    if (have == parts.size()) {
        full = there;
        return true;
    }
    for (size_t i = have; i < parts.size(); ++i) there = joinpath(there, parts[i]);
    full = normalpath(there);
    return true;
}

}  // namespace

std::string finalname(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string namestem(const std::string &path) {
    const std::string name = finalname(path);
    return name.substr(0, extensionat(name));
}

std::string nameextension(const std::string &path) {
    const std::string name = finalname(path);
    size_t dot = extensionat(name);
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string folderpart(const std::string &path) {
    size_t last = path.find_last_not_of('/');
    // The root alone, or nothing: nothing is above it.
    if (last == std::string::npos) return path;
    // A slash at the end leaves an empty final name: the folder is the name before it.
    if (last + 1 < path.size()) return path.substr(0, last + 1);
    size_t slash = path.rfind('/', last);
    if (slash == std::string::npos) return "";
    size_t end = path.find_last_not_of('/', slash);
    return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

std::string joinpath(const std::string &folder, const std::string &name) {
    if ((!name.empty() && name[0] == '/') || folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string normalpath(const std::string &path) {
    if (path.empty()) return path;
    std::vector<std::string> parts = pathparts(path), names;
    const bool root = parts[0] == "/";
    // A final name taken away (by "." or "name/..") leaves the folder with a slash at the end.
    bool trailing = false;
    for (size_t i = root ? 1 : 0; i < parts.size(); ++i) {
        const std::string &p = parts[i];
        trailing = p.empty();
        if (p.empty()) continue;
        if (p == ".") {
            trailing = true;
        } else if (p != "..") {
            names.push_back(p);
        } else if (!names.empty() && names.back() != "..") {
            names.pop_back();
            trailing = true;
        } else if (!root) {
            names.push_back(p);
        }
    }
    // Above the root is the root; ".." at the end keeps no slash.
    if (names.empty() || names.back() == "..") trailing = false;
    std::string normal = root ? "/" : "";
    for (size_t i = 0; i < names.size(); ++i) normal += (i ? "/" : "") + names[i];
    if (trailing) normal += "/";
    return normal.empty() ? "." : normal;
}

std::string relativepath(const std::string &path, const std::string &base) {
    const bool absolute = !path.empty() && path[0] == '/';
    if (absolute != (!base.empty() && base[0] == '/')) return "";
    const std::vector<std::string> to = pathparts(path), from = pathparts(base);
    size_t a = 0;
    while (a < to.size() && a < from.size() && to[a] == from[a]) ++a;
    if (a == to.size() && a == from.size()) return ".";
    // The names of base past the common start, less its ".." ones, are the folders to go up.
    long up = 0;
    for (size_t b = a; b < from.size(); ++b) {
        if (from[b] == "..")
            --up;
        else if (!from[b].empty() && from[b] != ".")
            ++up;
    }
    if (up < 0) return "";
    if (up == 0 && (a == to.size() || to[a].empty())) return ".";
    std::string relative;
    for (; up > 0; --up) relative = joinpath(relative, "..");
    for (; a < to.size(); ++a) relative = joinpath(relative, to[a]);
    return relative;
}

std::string workingfolder() {
    std::vector<char> buffer(256);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return "";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string absolutepath(const std::string &path) {
    if (path.empty() || path[0] == '/') return path;
    const std::string here = workingfolder();
    return here.empty() ? path : joinpath(here, path);
}

std::string fullpath(const std::string &path, bool *resolved) {
    const std::string absolute = absolutepath(path);
    std::string full;
    bool found = resolvedpath(absolute, full);
    if (resolved) *resolved = found;
    return found ? full : normalpath(absolute);
}

bool samefile(const char *a, const char *b) {
    filestatus x = statusof(a), y = statusof(b);
    return x.regular && y.regular && x.device == y.device && x.inode == y.inode;
}

bool isfolder(const char *name) {
    struct stat st;
    return stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

bool folderentries(const std::string &dir, std::vector<folderentry> &entries, std::string &reason,
                   bool *opened) {
    entries.clear();
    if (opened) *opened = false;
    DIR *d = opendir(dir.c_str());
    if (!d) {
        reason = std::strerror(errno);
        return false;
    }
    if (opened) *opened = true;
    errno = 0;
    while (struct dirent *e = readdir(d)) {
        if (e->d_name[0] == '.') {
            errno = 0;
            continue;
        }
        folderentry entry;
        entry.name = e->d_name;
        struct stat st;
        if (stat(joinpath(dir, entry.name).c_str(), &st) == 0) {
            entry.folder = S_ISDIR(st.st_mode);
            entry.regular = S_ISREG(st.st_mode);
            entry.size = st.st_size;
        }
        entries.push_back(entry);
        errno = 0;
    }
    int fault = errno;
    closedir(d);
    if (!fault) return true;
    reason = std::strerror(fault);
    return false;
}

bool makefoldersabove(const std::string &path, std::string &reason) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (path[slash - 1] == '/') continue;
        if (mkdir(path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST) {
            reason = std::strerror(errno);
            return false;
        }
    }
    return true;
}
