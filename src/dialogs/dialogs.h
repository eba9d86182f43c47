// The editor's own screens: drawn on the graphics surface with its primitives and 8 x 8 font,
// read from the keyboard queue and the mouse driver in a poll loop of their own, so every host
// shows and drives them alike. A screen saves what it covers and gives it back exactly when it
// goes; while one is up the editor's main loop is not running.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/keyboard.h"

// What covered a rectangle of the screen, kept in bands that the image capture can hold.
struct savedarea {
    int left = 0, top = 0, right = -1, bottom = -1;
    std::vector<std::vector<uint8_t>> bands;
};
void savearea(int left, int top, int right, int bottom, savedarea &area);
void restorearea(const savedarea &area);

// One thing a screen's poll loop found: a key, a left click (pressed and released; x and y where
// it was pressed), or the window's close request.
struct dialogevent {
    enum { KEY, CLICK, CLOSE, DROP } kind = KEY;
    int key = 0;
    int16_t x = 0, y = 0;
    std::string path;  // DROP: the file dropped on the window
};
// Waits for the next event, with the pointer shown meanwhile and hidden on return. A file
// dropped on the window is an event only where drops is true; elsewhere it waits.
dialogevent dialogwait(bool drops = false);

// Drawing in the screens' style.
void drawpanel(int left, int top, int right, int bottom, const char *title);
void drawbutton(int left, int top, int width, const char *label, bool focused);
// A text field of width characters with the text's end shown and, when focused, a cursor; a
// selected text is shown on a highlight.
void drawfield(int left, int top, int width, const std::string &text, bool focused,
               bool selected = false);
void drawtext(int x, int y, int colour, const std::string &text, size_t maxchars = 80);
// Text split at blanks into lines of at most width characters.
std::vector<std::string> wraptext(const std::string &text, size_t width);

constexpr int BUTTON_HEIGHT = 14;
inline int buttonwidth(const char *label) {
    return 8 * static_cast<int>(std::char_traits<char>::length(label)) + 16;
}
// A part of a screen, its edges included.
struct box {
    int left, top, right, bottom;
    bool holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
// A text no wider than chars: its end, which tells paths apart, after "...".
std::string pathtail(const std::string &text, size_t chars);

// A question in a box over the middle of the screen: the title, the text (wrapped) and a row of
// buttons. Left, Right, Tab and Shift+Tab move between the buttons, Enter takes the focused one,
// a button's first letter takes it, a click on a button takes it; Esc and the close request
// take the cancel button. Returns the index of the button taken. The screen is given back.
int askquestion(const char *title, const std::string &text,
                const std::vector<const char *> &buttons, int focus, int cancel);

// The question of unsaved changes, about the icon file name, whenever the icon is about to be
// left: to save first (SAVE), to leave without saving (DISCARD), or to stay (CANCEL).
enum : int { ANSWER_SAVE, ANSWER_DISCARD, ANSWER_CANCEL };
int asksave(const char *name, const char *leaving);
// Whether to replace an existing file.
bool askreplace(const char *name);
// A failure told in a box with one OK button.
void tellfailure(const char *title, const std::string &reason);

// The start screen: a new icon (name, width, height, the common sizes offered), the recent
// icons, the recovery copies newer than their icons, and the folder browser. Esc leaves it
// (quitting before an icon is open, back to the icon otherwise).
// Del on a recovered drawing asks, then gives it back to be removed (DISMISS).
struct recoveredicon {
    std::string icon, copy, when;
    std::string shown;  // the row's name, when it is not the icon's
};
struct startoffer {
    std::vector<std::string> recent;
    std::vector<recoveredicon> recovered;
    std::string reason;  // why the last open failed, shown at the foot
    std::string folder;  // where the folder browser starts
    bool iconopen = false;
    bool fornew = false;   // the name field has the focus, not the lists
    int recoveredat = -1;  // else the recovered drawings have it, at this row
    std::string name = "NEW.ICO";
};
struct startchoice {
    enum { NEW, OPEN, RESTORE, DISMISS, LEAVE } kind = LEAVE;
    std::string name, copy;
    int16_t width = 32, height = 32;
};
startchoice startscreen(const startoffer &offer);

// The folder browser: the folders and files of folder, each file with its size and, when it is
// no icon, the reason. Enter or a click on the selected row opens a folder or takes a file;
// Backspace goes up. For saving, a name field takes the name, and an existing file is only
// replaced after a question. Returns false when left with Esc; folder is where it was left.
bool browsefolder(std::string &folder, bool saving, const std::string &name, std::string &chosen);
