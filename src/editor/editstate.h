// The editor's state and the procedures its files share: the main loop's state, the commands
// and the tool dispatch.
#pragma once

#include <cstdint>
#include <string>

#include "editor/editor.h"
#include "tools/modes.h"

// The editor state, kept for the whole run.
extern int16_t curx, cury;                   // the cursor cell
extern int16_t mousecellx, mousecelly;       // the cell last under the pointer
extern int16_t anchorx, anchory, anchorset;  // first point of a two-point shape
extern int16_t drawcolor;
extern int16_t mode;
extern int16_t blinkphase;  // bits 0..2 the phase, bit 3 drawn
extern int32_t blinkdue;
extern int16_t keycode;
extern int16_t mousex, mousey, buttons;
extern int16_t quitflag;

// Sets every field to its initial value.
void reseteditstate();

// Runs the command of the key code from the command table (none for a code without one).
void keycommand(int16_t code);
// Alt+S: saves the icon file, or shows the notice of a failed save and returns false.
bool savecommand();
// The other commands of the command table that the editor's files carry out: the next colour,
// save as (false when nothing was saved), reload, clear, quit, the start screen for another icon
// or a new one (after asking about unsaved changes), undo and redo, the next mode of the classic
// cycle, and a mode chosen by its key, as the Alt+M presses that reach it would.
void colourcommand();
bool saveascommand();
void clearcommand();
void reloadcommand();
void quitcommand();
void startcommand(bool fornew);
void undocommand();
void redocommand();
void nextmode();
void choosemode(int16_t m);
// The window's close request: quits at once without unsaved changes, else asks on screen
// whether to save them first, quit without them, or go on.
void closecommand();
// A file dropped on the window: opened in place of the icon, asking first about unsaved changes.
void dropcommand(const std::string &path);
// Brings a picture in as a new icon, NAME.ICO beside it, with its changes unsaved: refused in a
// box with the reason, or mapped to the nearest colours after the question when it has others.
void importpicture(const std::string &path);
// The PNG export: the picture's name beside the icon (NAME.png), and the export itself, which
// asks the pixel size and the 4:3 rows first.
std::string pictureforicon(const std::string &icon);
void exportpicture();
void rightclick();
void paletteclick();
void nextcolor();
// Draws the status swatch in drawcolor.
void showcolor();
void pickcolor(int16_t x, int16_t y);
void warppointer();
// Polls the mouse until the button bit (1 left, 2 right) reads 0; positions are discarded.
void waitrelease(int16_t bit);

void applytool();

// A short notice in the panel (a failed save or load), removed at the next command or action.
void shownotice(const char *text);
// A failure the editor goes on after: its reason, one sentence naming the file, on standard
// error and in a box on the screen (a desktop launch has no console), then the short notice.
void tellfailed(const char *notice, const std::string &reason);
void clearnotice();
// A new run starts without a notice.
void forgetnotice();
