// The program's entry: registers the hosts this build links, in order of preference, and runs
// the editor. The page's program has the canvas host alone.
#include "app/startup.h"
#if PIXOMAT_WEB
#include "hosts/web/hostweb.h"
#else
#include "hosts/script/hostscript.h"
#endif
#if PIXOMAT_WINDOW
#include "hosts/sdl/hostsdl.h"
#endif

int main(int argc, char **argv) {
#if PIXOMAT_WEB
    registerhost(&webhost);
#else
    registerhost(&scripthost);
#endif
#if PIXOMAT_WINDOW
    registerhost(&sdlhost);
#endif
    return pixomatmain(argc, argv);
}
