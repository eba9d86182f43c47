// Emscripten's C library declares the extended-attribute calls but has none: here they fail
// with ENOTSUP, as on a file system without extended attributes, which the file code expects.
#include <sys/xattr.h>

#include <cerrno>

extern "C" {

ssize_t llistxattr(const char *, char *, size_t) {
    errno = ENOTSUP;
    return -1;
}

ssize_t lgetxattr(const char *, const char *, void *, size_t) {
    errno = ENOTSUP;
    return -1;
}

int fsetxattr(int, const char *, const void *, size_t, int) {
    errno = ENOTSUP;
    return -1;
}

int fremovexattr(int, const char *) {
    errno = ENOTSUP;
    return -1;
}
}
