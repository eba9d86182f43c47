// GIF through giflib: the 16 EGA colours as the global colour table, every frame the size of
// the largest icon with the icon at its top left, the room around it the transparent colour
// or else colour 0; a delay for each frame, a loop count for an animation, and the transparent
// colour (--transparent, and any see-through pixel) as the frames' transparent index.
// --loop N plays the animation N times.
#include <gif_lib.h>

#include <algorithm>

#include "convert/formats.h"
#include "platform/palette.h"

namespace {

int appendbytes(GifFileType *gif, const GifByteType *data, int length) {
    auto *out = static_cast<std::vector<uint8_t> *>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

}  // namespace

bool formatproc::writegifset(const std::vector<seticon> &icons, const convertoptions &options,
                             const std::string &, std::vector<uint8_t> &out, std::string &reason) {
    int width = 0, height = 0;
    for (const seticon &one : icons) {
        width = std::max(width, one.icon.width);
        height = std::max(height, one.icon.height);
    }
    int error = 0;
    out.clear();
    GifFileType *gif = EGifOpen(&out, appendbytes, &error);
    if (!gif) {
        reason = GifErrorString(error);
        return false;
    }
    GifColorType colours[EGA_COLOURS];
    for (int c = 0; c < EGA_COLOURS; ++c) colours[c] = {egared(c), egagreen(c), egablue(c)};
    ColorMapObject *map = GifMakeMapObject(EGA_COLOURS, colours);
    bool ok = map != nullptr;
    EGifSetGifVersion(gif, true);
    ok = ok && EGifPutScreenDesc(gif, width, height, 4, 0, map) == GIF_OK;
    if (ok && icons.size() > 1 && options.loop != 1) {
        // The application extension browsers and viewers read the loop count from: the times
        // the animation repeats after it first plays, 0 for ever; without it, it plays once.
        int repeats = options.loop == 0 ? 0 : options.loop - 1;
        GifByteType loop[3] = {1, static_cast<GifByteType>(repeats & 255),
                               static_cast<GifByteType>(repeats >> 8)};
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
             EGifPutExtensionBlock(gif, 3, loop) == GIF_OK &&
             EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    int transparent = options.transparent;
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    for (const seticon &one : icons) {
        if (!ok) break;
        GraphicsControlBlock control{};
        control.DisposalMode = transparent >= 0 ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
        control.DelayTime = (options.delay + 5) / 10;
        control.TransparentColor = transparent >= 0 ? transparent : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        size_t length = EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
                 GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        const iconpicture &icon = one.icon;
        GifPixelType room = static_cast<GifPixelType>(transparent >= 0 ? transparent : 0);
        for (int y = 0; ok && y < height; ++y) {
            std::fill(row.begin(), row.end(), room);
            for (int x = 0; y < icon.height && x < icon.width; ++x) {
                size_t at = static_cast<size_t>(y) * icon.width + x;
                bool clear = transparent >= 0 && at < one.clear.size() && one.clear[at];
                row[x] = static_cast<GifPixelType>(clear ? transparent : icon.pixels[at] & 15);
            }
            ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
        }
    }
    if (!ok) reason = GifErrorString(gif->Error);
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK && ok) {
        reason = GifErrorString(error);
        ok = false;
    }
    return ok;
}

bool formatproc::writegif(const iconpicture &icon, const convertoptions &options,
                          const std::string &name, std::vector<uint8_t> &out, std::string &reason) {
    std::vector<seticon> one(1);
    one[0].icon = icon;
    if (options.clear) one[0].clear = *options.clear;
    return writegifset(one, options, name, out, reason);
}
