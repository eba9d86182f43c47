/*
 * Encodes the whole framebuffer in memory first and replaces the file at path only once that has
 * succeeded; either step can supply the reason.
 */
#include "hosts/script/shot.h"

#include <vector>

#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/palette.h"
#include "png/pngfile.h"

bool writeshot(const char *path, std::string &reason) {
    std::vector<uint8_t> png;
    if (!encodeindexedpng(SCREEN_WIDTH, SCREEN_HEIGHT, &screenbuf[0][0], SCREEN_WIDTH, egapalette,
                          EGA_COLOURS, 8, {}, png, reason))
        return false;
    return replacefile(path, png.data(), png.size(), reason);
}
