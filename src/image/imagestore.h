// The image store: the icon in memory, one buffer in the icon file layout. The preview on the
// screen is the working copy; the buffer follows it only when captured, and saving writes the
// buffer byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern uint8_t *imagebuf;
extern uint16_t imagelen;
extern int16_t iconw, iconh;

// The buffer's rows written since the undo history last took them, one bit a row (row 0 takes
// in the header, the last row the trailer and any bytes after it). Whatever writes the buffer
// marks the rows it wrote, so that the history compares only those and the next capture knows
// that it must read the whole preview.
extern uint64_t imagerowmarks[3];
void markimagerows(int first, int last);
inline bool imagerowmarked(int row) {
    return (imagerowmarks[row >> 6] >> (row & 63)) & 1;
}

// The panel right of the grid, from column PANEL_LEFT, PANEL_WIDTH pixels wide; in it the box of
// the preview, rows PREVIEW_TOP to PREVIEW_BOTTOM, with the icon at its top.
constexpr int16_t PANEL_LEFT = 448;
constexpr int16_t PANEL_WIDTH = 192;
constexpr int16_t PREVIEW_TOP = 144;
constexpr int16_t PREVIEW_BOTTOM = 325;

// The left edge of the preview, which centres the icon across the panel.
inline int16_t previewx() {
    return static_cast<int16_t>(PANEL_LEFT + (PANEL_WIDTH - iconw) / 2);
}

// An image as the store holds it: its buffer in the icon file layout, the buffer's length and
// the icon's size; no buffer when there is no image.
struct storedimage {
    uint8_t *buf = nullptr;
    uint16_t len = 0;
    int16_t w = 0, h = 0;
};
// The one procedure that makes an image the store's: its buffer (which the store owns from now
// on), length and size, every row marked as written when there is a buffer, so that the next
// capture reads the whole preview and the history compares every row. Gives back the image
// installed before, which the caller now owns: to keep (another open icon, or one to put back)
// or to free. The preview is not touched.
storedimage installimage(storedimage image);
// A new buffer holding a copy of the bytes of an icon file (checked by iconfault), with the size
// its header gives.
storedimage copyimage(const uint8_t *data, size_t length);

// A failure leaves a reason: one sentence naming the file, what failed and why, for the caller
// to show where it shows such things.
void createimage(int16_t w, int16_t h);
// Reads the whole file into a new buffer. On failure there is no buffer, and malformed tells a
// file that was read but holds no icon from one that could not be read.
bool loadimage(const char *name, std::string &reason, bool &malformed);
void showimage();
void captureimage();
// Writes the buffer to the file; on failure the old file is untouched and the reason says why:
// "Unable to save NAME: No such folder".
bool saveimage(const char *name, std::string &reason);
// Reads the file into the buffer and shows it in the preview. Refused (buffer and screen left
// as they were) when the file cannot be read, is malformed, or holds an icon of another size,
// which wrongsize tells apart.
bool reloadimage(const char *name, std::string &reason, bool &wrongsize);
void clearimage();
// Takes the bytes of an icon file (checked by iconfault) as the image, of whatever size they
// hold, every row marked as written; the preview is not touched.
void replaceimage(const uint8_t *data, size_t length);
void freeimage();
