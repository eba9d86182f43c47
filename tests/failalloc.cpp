// A preloaded stand-in for malloc that fails one request, for tests of running out of memory:
// with PIXOMAT_FAIL_ALLOC_SIZE=N, the PIXOMAT_FAIL_ALLOC_COUNT-th request (the first by
// default) of exactly N bytes returns null; every other request goes to the C library.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" void *__libc_malloc(size_t size);

extern "C" void *malloc(size_t size) {
    static long failsize = -1, left = 0;
    if (failsize < 0) {
        const char *s = std::getenv("PIXOMAT_FAIL_ALLOC_SIZE");
        const char *c = std::getenv("PIXOMAT_FAIL_ALLOC_COUNT");
        failsize = s ? std::atol(s) : 0;
        left = c ? std::atol(c) : 1;
    }
    if (failsize > 0 && static_cast<long>(size) == failsize && left > 0 && --left == 0) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}
