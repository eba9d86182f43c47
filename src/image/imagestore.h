// The image store: the icon in memory, one buffer in the icon file layout. The preview on the
// screen is the working copy; the buffer follows it only when captured, and saving writes the
// buffer byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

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

enum loadresult { LOAD_OK, LOAD_CANNOTOPEN, LOAD_MALFORMED };
enum reloadresult { RELOAD_OK, RELOAD_FAILED, RELOAD_WRONGSIZE };

void createimage(int16_t w, int16_t h);
// Reads the whole file into a new buffer. LOAD_CANNOTOPEN and LOAD_MALFORMED leave no buffer
// and set imagefault to the reason.
loadresult loadimage(const char *name);
extern const char *imagefault;
void showimage();
void captureimage();
// Writes the buffer to the file; on failure the old file is untouched, what failed (opening or
// writing the file) and the reason are on standard error, and false comes back.
bool saveimage(const char *name);
// Reads the file into the buffer and shows it in the preview. Refused (buffer and screen left
// as they were, the reason on standard error) when the file cannot be read, is malformed, or
// holds an icon of another size.
reloadresult reloadimage(const char *name);
void clearimage();
// Takes the bytes of an icon file (checked by iconfault) as the image, of whatever size they
// hold, every row marked as written; the preview is not touched.
void replaceimage(const uint8_t *data, size_t length);
void freeimage();
