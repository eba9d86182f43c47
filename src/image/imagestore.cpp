// The image store. Start-up creates the buffer or loads it from the icon file; the screen
// set-up shows it in the preview; the tools capture the preview back into it after each
// completed action; the commands save, reload and clear it. Everything read from a file is
// checked before it enters the buffer, so no read or write ever leaves the buffer or the screen.
#include "image/imagestore.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image/iconfile.h"
#include "platform/files.h"
#include "platform/graphics.h"

uint8_t *imagebuf;
uint16_t imagelen;
int16_t iconw, iconh;
uint64_t imagerowmarks[3];
static_assert(sizeof imagerowmarks * 8 >= ICON_MAX_HEIGHT);

namespace {

// Rows were written by something other than the capture since the last capture.
bool writtenoutside = true;

// A file read before its size is checked may hold more rows than the marks have; such an
// icon is refused, so its rows past the marks' end need no marks of their own.
void markrows(int first, int last) {
    constexpr int MARKED_ROWS = static_cast<int>(sizeof imagerowmarks * 8);
    last = std::min(last, MARKED_ROWS - 1);
    for (int row = first; row <= last; ++row) imagerowmarks[row >> 6] |= uint64_t{1} << (row & 63);
}

}  // namespace

void markimagerows(int first, int last) {
    markrows(first, last);
    writtenoutside = true;
}

storedimage installimage(storedimage image) {
    storedimage old = {imagebuf, imagelen, iconw, iconh};
    imagebuf = image.buf;
    imagelen = image.len;
    iconw = image.w;
    iconh = image.h;
    if (imagebuf) markimagerows(0, iconh - 1);
    return old;
}

storedimage copyimage(const uint8_t *data, size_t length) {
    storedimage image;
    image.len = static_cast<uint16_t>(length);
    image.buf = new uint8_t[image.len];
    std::memcpy(image.buf, data, length);
    image.w = iconwidth(image.buf);
    image.h = iconheight(image.buf);
    return image;
}

void createimage(int16_t w, int16_t h) {
    storedimage image;
    image.w = w;
    image.h = h;
    long length = imagesize(1, 1, w, h);
    // A buffer that would reach 64 KB is never made; start-up refuses such a size next.
    if (length < 0) {
        graphresult();
    } else {
        image.len = static_cast<uint16_t>(length);
        image.buf = new uint8_t[image.len]();
        writeiconheader(image.buf, w, h);
    }
    delete[] installimage(image).buf;
}

namespace {

// The file's bytes, when they are an icon file. Otherwise false, with why when the file could
// not be read, or with fault saying why what was read is no icon file.
bool readicon(const char *name, std::vector<uint8_t> &data, std::string &why, const char *&fault) {
    fault = nullptr;
    if (!readwholefile(name, ICON_FILE_LIMIT, data, why)) return false;
    fault = iconfault(data.data(), data.size());
    return !fault;
}

}  // namespace

bool loadimage(const char *name, std::string &reason, bool &malformed) {
    std::vector<uint8_t> data;
    const char *fault;
    malformed = false;
    std::string why;
    if (!readicon(name, data, why, fault)) {
        malformed = fault != nullptr;
        reason = malformed ? std::string("Invalid icon file ") + name + ": " + fault + "."
                           : std::string("Unable to open icon file ") + name + ". " + why;
        return false;
    }
    delete[] installimage(copyimage(data.data(), data.size())).buf;
    return true;
}

void showimage() {
    putimage(previewx(), PREVIEW_TOP, imagebuf, COPY_PUT);
}

namespace {

// What the last capture wrote: the header and pixel rows of the buffer, for an icon of
// capturedw x capturedh.
uint8_t captured[ICON_HEADER + 4 * planebytes(ICON_MAX_WIDTH) * ICON_MAX_HEIGHT];
int16_t capturedw, capturedh;

}  // namespace

// A capture packs only the preview rows that the screen has marked as written since the last
// capture, when nothing else has marked rows of the buffer since, so that it still holds exactly
// what that capture wrote: then every other row would be packed to the bytes it already has,
// and the buffer comes out as a whole capture would leave it. Anything else (a new, reloaded or
// undone image, another size) gets a whole capture. Only the rows whose bytes it altered are
// marked for the history.
void captureimage() {
    int16_t px = previewx();
    size_t rowbytes = 4 * planebytes(iconw), end = iconpixelend(iconw, iconh);
    if (capturedw != iconw || capturedh != iconh || writtenoutside) {
        getimage(px, PREVIEW_TOP, px + iconw - 1, PREVIEW_TOP - 1 + iconh, imagebuf);
        std::memcpy(captured, imagebuf, end);
        capturedw = iconw;
        capturedh = iconh;
        writtenoutside = false;
        clearrowmarks(PREVIEW_TOP, PREVIEW_TOP - 1 + iconh);
        markrows(0, iconh - 1);
        return;
    }
    for (int row = 0; row < iconh; ++row) {
        if (!rowmarked(PREVIEW_TOP + row)) continue;
        uint8_t *out = imagebuf + ICON_HEADER + rowbytes * static_cast<size_t>(row);
        packplanerows(&screenbuf[PREVIEW_TOP + row][px], iconw, out);
        uint8_t *kept = captured + (out - imagebuf);
        if (std::memcmp(kept, out, rowbytes) == 0) continue;
        std::memcpy(kept, out, rowbytes);
        markrows(row, row);
    }
    clearrowmarks(PREVIEW_TOP, PREVIEW_TOP - 1 + iconh);
}

bool saveimage(const char *name, std::string &reason) {
    std::string why;
    if (replacefile(name, imagebuf, imagelen, why)) return true;
    reason = std::string("Unable to save ") + name + ": " + why;
    return false;
}

bool reloadimage(const char *name, std::string &reason, bool &wrongsize) {
    std::vector<uint8_t> data;
    const char *fault;
    wrongsize = false;
    std::string why;
    if (!readicon(name, data, why, fault)) {
        reason = std::string("Unable to load ") + name + ": " + (fault ? fault : why.c_str()) +
                 (fault ? "." : "");
        return false;
    }
    if (iconwidth(data.data()) != iconw || iconheight(data.data()) != iconh) {
        wrongsize = true;
        reason = std::string("Unable to load ") + name + ": it holds a " +
                 std::to_string(iconwidth(data.data())) + " x " +
                 std::to_string(iconheight(data.data())) + " icon, not " + std::to_string(iconw) +
                 " x " + std::to_string(iconh) + ".";
        return false;
    }
    // A shorter file replaces only the start of the buffer; a longer one is read only as far
    // as the buffer goes.
    std::memcpy(imagebuf, data.data(), data.size() < imagelen ? data.size() : imagelen);
    markimagerows(0, iconh - 1);
    showimage();
    return true;
}

void clearimage() {
    setfillstyle(SOLID_FILL, 0);
    bar(PANEL_LEFT, PREVIEW_TOP, PANEL_LEFT + PANEL_WIDTH - 1, PREVIEW_BOTTOM);
    captureimage();
}

void replaceimage(const uint8_t *data, size_t length) {
    delete[] installimage(copyimage(data, length)).buf;
}

void freeimage() {
    delete[] imagebuf;
    imagebuf = nullptr;
}
