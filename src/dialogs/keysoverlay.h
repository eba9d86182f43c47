// The command menu (the keys overlay): every command with its key, in groups, over the screen.
// The arrows (and PgUp, PgDn, Home, End) move the highlight, Enter or a click on a command
// runs it; Esc, any other key or a click elsewhere closes the menu. What it covered is given
// back exactly before it returns.
#pragma once

#include <string>
#include <vector>

struct menuline {
    std::string text;
    bool command = false;  // a line that can be run; the others are headings and notes
};

// Shows the lines and returns the index of the command line taken, or -1 when none was.
int showcommandmenu(const std::vector<menuline> &lines);
