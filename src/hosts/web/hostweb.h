// The canvas host: runs the editor on the page's canvas, with the page's keyboard and mouse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"

extern const hostprocs webhost;

// The page's picture exporter: the PNG that pixomat-convert makes of an icon file, each pixel
// scale x scale, its rows stretched to 4:3 where aspect is set.
bool webexportpicture(const std::vector<uint8_t> &icon, int scale, bool aspect,
                      std::vector<uint8_t> &picture, std::string &reason);
