// What the icon file on disk held when the editor last read or wrote it, so that a save finds
// out whether another program has written, replaced or created the file since.
#pragma once

#include <string>

// Notes the icon file as it is on disk now: just read, written, or found at the start.
void notedisk(const char *name);

// Before a save replaces the file name: when another program changed it (other bytes than the
// ones noted; a file that has gone is no change), its version goes into a recovery copy and the
// question on screen asks whether to overwrite it, to save under another name, or to leave it.
enum : int { REPLACE_OVERWRITE, REPLACE_SAVEAS, REPLACE_CANCEL };
int mayreplace(const char *name);

// What another program did to the icon file since it was noted, in words for the user naming
// it ("" when nothing, or when the same was said already): changed it, or removed it.
std::string diskchange(const char *name);

// What is noted of an open icon's file while another icon is edited, exchanged on a switch.
struct diskkept;
diskkept *newdiskkept();
void freediskkept(diskkept *kept);
void swapdisk(diskkept &other);
