// syncfs for programs under node, which the emscripten C library lacks: node writes the
// program's files straight to the disk's own, and flushing the file's system is asked of node
// for the file's descriptor.
#include <emscripten.h>

EM_JS(int, syncfs, (int fd), {
    try {
        require('fs').fsyncSync(FS.getStream(fd).nfd);
        return 0;
    } catch (e) {
        return -1;
    }
});
