/*
 * Encodes the framebuffer through libpng as an eight-bit palette picture, passing its rows from
 * top to bottom straight to the encoder, since a colour number already is a palette index. The
 * file is opened before the encoder is set up, and a failure to open, encode or close returns
 * false with a text in reason. The framebuffer is only read, so its change tracking stays as it
 * was.
 */
#include "platform/pngshot.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/graphics.h"

const uint32_t egapalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

bool writeshot(const char *path, std::string &reason) {
    FILE *f = std::fopen(path, "wb");
    if (!f) {
        reason = std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // An error in a later libpng call jumps back to this setjmp with a nonzero value, so this one
    // branch cleans up for them all.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        reason = "PNG encoding failed";
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, SCREEN_WIDTH, SCREEN_HEIGHT, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[16];
    for (int i = 0; i < 16; ++i) {
        colours[i].red = static_cast<png_byte>(egapalette[i] >> 16);
        colours[i].green = static_cast<png_byte>(egapalette[i] >> 8);
        colours[i].blue = static_cast<png_byte>(egapalette[i]);
    }
    png_set_PLTE(png, info, colours, 16);
    png_write_info(png, info);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) png_write_row(png, screenbuf[y]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a full disk can first show up here.
    if (std::fclose(f) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}
