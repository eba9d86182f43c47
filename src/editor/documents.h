// The open icons (documents). The icon being edited lives in the editor's variables as it always
// has; every other open icon is a document that holds what belongs to it (the image, the undo
// history and the size changes, the unsaved state and its recovery copy, the lock, what its file
// held on disk, the cursor, the mode and the mirror). A session that never opens a second icon
// has no documents at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The open icons, in the order they were opened, and which of them is being edited.
size_t documentcount();
size_t currentdocument();
// The name of open icon i, and whether it has unsaved changes.
std::string documentname(size_t i);
bool documentunsaved(size_t i);
// The open icon whose file is name under any spelling, or -1.
int finddocument(const std::string &name);

// Before an icon is opened while one is open: the icon being edited is kept as a document
// (its copy written in a desktop session when it has unsaved changes) and the editor's
// variables are left without an icon. afteropen then takes the open's outcome: the new icon is
// the current document, or, when it failed, the one kept is edited again as it was.
void keepcurrent();
void afteropen(bool opened);

// Edits open icon i in place of the current one: the current one's state goes into its
// document, i's is installed and the screen set up for its size.
void switchdocument(size_t i);

// Runs each with every other open icon's state installed in turn (nothing drawn), the current
// one's put back after: for the copies and locks at the end.
void eachotherdocument(const std::function<void()> &each);

// The open icons with unsaved changes, current first.
std::vector<size_t> unsaveddocuments();

// Opens name as a new open icon, or switches to it when it is open already; false with the
// reason when it cannot be opened (the icon being edited is then as it was).
bool opendocument(const std::string &name, std::string &reason);

// The pixels of open icon i (one colour number a pixel, row by row) and its size.
void documentpixels(size_t i, std::vector<uint8_t> &pixels, int &width, int &height);

// The file of open icon i was renamed: the icon goes on under the new name, its lock and its
// note of the file following it. Only for an icon without unsaved changes.
void renamedocument(size_t i, const std::string &name);

// A new run starts with no other icon open.
void resetdocuments();
