// Shots: the framebuffer as an indexed PNG, 640 x 350, pixel value = colour number, palette =
// the default EGA colours.
#pragma once

#include <string>

// Writes the shot the way icons are saved (beside, then renamed over), so that a failure leaves
// no half picture. On failure returns false with the reason.
bool writeshot(const char *path, std::string &reason);
