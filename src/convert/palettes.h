// The EGA colours as the palette files of other drawing programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of the palette file the name's extension asks for (.gpl, .pal, .act, .hex); false,
// with the reason, for another extension.
bool palettefile(const std::string &name, std::vector<uint8_t> &out, std::string &reason);
