// The program's entry: start-up checks and refusals, the editor, and the shutdown.
#pragma once

#include <cstdint>

int pixomatmain(int argc, char **argv);

// Reads a decimal number as the C library's atol does (leading white space, an optional sign,
// digits up to the first other character; 0 without digits), in 32-bit arithmetic, and keeps
// its low 16 bits as a signed number: 40000 gives -25536, 65600 gives 64.
int16_t dimension(const char *text);
