// A preloaded stand-in for the renames, for tests of moving a set's icons on a system without
// the call that exchanges two names: renameat2 fails as an unknown call, and with
// PIXOMAT_FAIL_RENAME_COUNT=N the N-th rename after such a refusal fails with a denied
// permission (the renames of saves, locks and copies before it are not counted); every other
// rename goes to the C library.
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>

namespace {

bool refused;  // renameat2 was called

}  // namespace

extern "C" int renameat2(int, const char *, int, const char *, unsigned) {
    refused = true;
    errno = ENOSYS;
    return -1;
}

extern "C" int rename(const char *from, const char *to) {
    using renamer = int (*)(const char *, const char *);
    static renamer real = reinterpret_cast<renamer>(dlsym(RTLD_NEXT, "rename"));
    static long left = -1;
    if (left < 0) {
        const char *n = std::getenv("PIXOMAT_FAIL_RENAME_COUNT");
        left = n ? std::atol(n) : 0;
    }
    if (refused && left > 0 && --left == 0) {
        errno = EACCES;
        return -1;
    }
    return real(from, to);
}
