// Start-up and shutdown. Graphics is opened first, then the command line is tested, the icon
// loaded or created, its size and the mouse checked; the first test that fails ends the run
// with the banner, one message and the syntax text, exit status 1. Otherwise the screen is set
// up and the main loop runs until the quit command, and the run ends with the banner, status 0.
#include "app/startup.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "editor/editor.h"
#include "image/imagestore.h"
#include "platform/extreal.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "screen/layout.h"

namespace {

const char SYNTAX[] =
    "Syntax:  PIXOMAT <existing icon file>\n"
    "     or  PIXOMAT <new icon file> <width> <height>\n";

void banner() {
    std::printf("Pixomat 1.10  Icon editor for 16-colour icons, by the Pixomat authors\n");
}

// The console shows the message alone; detail, when given, goes to standard error after it.
int refuse(const std::string &message, const std::string &detail = "") {
    closegraph();
    freeimage();
    banner();
    std::fputs(message.c_str(), stdout);
    std::fputs(SYNTAX, stdout);
    std::fflush(stdout);
    if (!detail.empty()) std::fputs(detail.c_str(), stderr);
    return 1;
}

}  // namespace

int16_t dimension(const char *text) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
    if (negative) value = 0u - value;
    return static_cast<int16_t>(value & 0xFFFF);
}

int pixomatmain(int argc, char **argv) {
    extprecision();
    // A file-size limit makes a write fail (a save or a shot then reports it) instead of ending
    // the program, from the first write on, console output included.
    std::signal(SIGXFSZ, SIG_IGN);
    registerbgidriver(EGAVGA_driver);
    int driver = EGA, graphmode = EGAHI;
    initgraph(&driver, &graphmode, "");
    int error = graphresult();
    if (error != grOk) {
        banner();
        std::printf("Graphics error: %s\n", grapherrormsg(error));
        std::fflush(stdout);
        return 1;
    }
    if (argc != 2 && argc != 4) return refuse("");
    iconname = argv[1];
    if (argc == 2) {
        switch (loadimage(argv[1])) {
            case LOAD_OK:
                break;
            case LOAD_CANNOTOPEN:
                return refuse(
                    "Unable to open icon file " + std::string(argv[1]) + ".\n",
                    "Unable to open icon file " + std::string(argv[1]) + ". " + imagefault + "\n");
            case LOAD_MALFORMED:
                return refuse("Invalid icon file " + std::string(argv[1]) + ": " + imagefault +
                              ".\n");
        }
    } else {
        int16_t width = dimension(argv[2]), height = dimension(argv[3]);
        if (width <= 0 || height <= 0) return refuse("Invalid icon dimensions.\n");
        createimage(width, height);
    }
    if (iconw > 192 || iconh > 174) return refuse("Size too large. Width <= 192, Height <= 174.\n");
    if (mousereset() == 0) return refuse("Mouse required.\n");

    graphtitle(argv[1]);
    drawscreen(argv[1]);
    editloop();

    closegraph();
    freeimage();
    banner();
    std::fflush(stdout);
    return 0;
}
