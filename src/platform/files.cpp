#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool readwholefile(const char *name, size_t limit, std::vector<uint8_t> &data,
                   std::string &reason) {
    FILE *f = std::fopen(name, "rb");
    if (!f) {
        reason = std::strerror(errno);
        return false;
    }
    // Read straight into the vector: a chunk buffer on the stack would not fit small stacks.
    constexpr size_t CHUNK = 65536;
    data.clear();
    size_t got;
    do {
        size_t want = std::min(CHUNK, limit - data.size()), had = data.size();
        data.resize(had + want);
        got = want ? std::fread(data.data() + had, 1, want, f) : 0;
        data.resize(had + got);
    } while (got > 0);
    bool failed = std::ferror(f);
    int error = errno;
    std::fclose(f);
    if (failed) {
        reason = std::strerror(error);
        return false;
    }
    return true;
}

namespace {

// The file that a save must replace: the target of a symbolic link (followed to the end of a
// chain), else the name itself.
std::string replacetarget(const char *name) {
    std::string target = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char link[PATH_MAX];
        ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
        if (n < 0) break;
        link[n] = 0;
        if (link[0] == '/') {
            target = link;
        } else {
            size_t slash = target.rfind('/');
            target =
                (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + link;
        }
    }
    return target;
}

bool failwith(std::string &reason, int error, int fd, const std::string &temp) {
    reason = std::strerror(error);
    if (fd >= 0) close(fd);
    if (!temp.empty()) unlink(temp.c_str());
    return false;
}

}  // namespace

bool replacefile(const char *name, const uint8_t *data, size_t length, std::string &reason) {
    // A write past a file-size limit must fail like any other write, not end the editor.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string target = replacetarget(name);
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string temp = dir + ".pixomat-XXXXXX";
    std::vector<char> pattern(temp.begin(), temp.end());
    pattern.push_back(0);
    int fd = mkstemp(pattern.data());
    if (fd < 0) return failwith(reason, errno, -1, "");
    temp = pattern.data();

    // A new file gets the permissions a plain creation would give; an old one keeps its own
    // permissions and, where the system allows, its owner. A file the user may not write is
    // not replaced.
    struct stat st;
    mode_t mode;
    if (stat(target.c_str(), &st) == 0) {
        if (access(target.c_str(), W_OK) != 0) return failwith(reason, errno, fd, temp);
        mode = st.st_mode & 07777;
        // Without the right to give files away, the file becomes the saver's, as a copy would.
        if (fchown(fd, st.st_uid, st.st_gid) != 0) errno = 0;
    } else {
        // A mask that takes reading or writing from the owner is no user's choice (some
        // runtimes start with 0777); the owner always keeps both.
        mode_t mask = umask(0);
        umask(mask);
        mode = (0666 & ~mask) | 0600;
    }
    if (fchmod(fd, mode) != 0) return failwith(reason, errno, fd, temp);

    size_t done = 0;
    while (done < length) {
        ssize_t n = write(fd, data + done, length - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failwith(reason, errno, fd, temp);
        }
        done += static_cast<size_t>(n);
    }
    if (fsync(fd) != 0) return failwith(reason, errno, fd, temp);
    if (close(fd) != 0) return failwith(reason, errno, -1, temp);
    if (rename(temp.c_str(), target.c_str()) != 0) return failwith(reason, errno, -1, temp);
    return true;
}
