// The keys overlay: a box of text lines over the screen, in the screen's font, until a key or
// a button is pressed; what it covered is given back exactly.
#pragma once

#include <cstddef>

void showkeysoverlay(const char *const *lines, size_t count);
