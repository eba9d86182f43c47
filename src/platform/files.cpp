#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
    data.clear();
    uint8_t chunk[65536];
    size_t got;
    while (data.size() < limit &&
           (got = std::fread(chunk, 1, std::min(sizeof chunk, limit - data.size()), f)) > 0)
        data.insert(data.end(), chunk, chunk + got);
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

// Creates a new file of a name no other file has, in dir.
int createbeside(const std::string &dir, mode_t mode, std::string &temp) {
    static std::atomic<unsigned long> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = dir + ".pixomat-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

bool writebeside(const char *name, const uint8_t *data, size_t length, pendingfile &file,
                 std::string &reason) {
    // A write past a file-size limit must fail like any other write, not end the editor.
    std::signal(SIGXFSZ, SIG_IGN);
    file.target = replacetarget(name);
    size_t slash = file.target.rfind('/');
    std::string dir = slash == std::string::npos ? "" : file.target.substr(0, slash + 1);

    // A new file gets the permissions a plain creation would give: the system applies the
    // creation mask (reading the mask would mean setting it, which other threads could see).
    // An old one keeps its own permissions and, where the system allows, its owner; the new
    // file stays private to the saver until it has them. A file the user may not write is not
    // replaced.
    struct stat st;
    bool old = stat(file.target.c_str(), &st) == 0;
    if (old && access(file.target.c_str(), W_OK) != 0) return failwith(reason, errno, -1, "");
    int fd = createbeside(dir, old ? 0600 : 0666, file.temp);
    if (fd < 0) return failwith(reason, errno, -1, "");
    if (old) {
        // Without the right to give files away, the file becomes the saver's, as a copy would.
        if (fchown(fd, st.st_uid, st.st_gid) != 0) errno = 0;
        if (fchmod(fd, st.st_mode & 07777) != 0) return failwith(reason, errno, fd, file.temp);
    }

    size_t done = 0;
    while (done < length) {
        ssize_t n = write(fd, data + done, length - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failwith(reason, errno, fd, file.temp);
        }
        done += static_cast<size_t>(n);
    }
#ifdef SYNC_FILE_RANGE_WRITE
    // Start the data on its way to the disk, so that files finished together share the wait.
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    file.fd = fd;
    return true;
}

bool finishbeside(pendingfile &file, std::string &reason) {
    int fd = file.fd;
    file.fd = -1;
    if (fsync(fd) != 0) return failwith(reason, errno, fd, file.temp);
    if (close(fd) != 0) return failwith(reason, errno, -1, file.temp);
    if (rename(file.temp.c_str(), file.target.c_str()) != 0)
        return failwith(reason, errno, -1, file.temp);
    return true;
}

bool replacefile(const char *name, const uint8_t *data, size_t length, std::string &reason) {
    pendingfile file;
    return writebeside(name, data, length, file, reason) && finishbeside(file, reason);
}
