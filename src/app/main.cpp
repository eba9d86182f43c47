// The program's entry: registers the hosts this build links, in order of preference, and runs
// the editor.
#include "app/startup.h"
#include "hosts/script/hostscript.h"
#if PIXOMAT_WINDOW
#include "hosts/sdl/hostsdl.h"
#endif

int main(int argc, char **argv) {
    registerhost(&scripthost);
#if PIXOMAT_WINDOW
    registerhost(&sdlhost);
#endif
    return pixomatmain(argc, argv);
}
