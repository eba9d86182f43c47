// The image store: the icon in memory, one buffer in the icon file layout. The preview on the
// screen is the working copy; the buffer follows it only when captured, and saving writes the
// buffer byte for byte.
#pragma once

#include <cstdint>

extern uint8_t *imagebuf;
extern uint16_t imagelen;
extern int16_t iconw, iconh;

// The left edge of the preview, which centres the icon across the 192-pixel panel.
inline int16_t previewx() {
    return static_cast<int16_t>(448 + (192 - iconw) / 2);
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
void freeimage();
