// The PNG export's small screen: how large each icon pixel is, and whether the rows are
// stretched as the 4:3 monitor showed them.
#pragma once

#include <string>

// Asks about the export of the icon to file; true with scale (1 to 16) and aspect when Export
// is taken, false when left.
bool chooseexport(const std::string &file, int &scale, bool &aspect);
