// Files that are not Pixomat icons but read as one: an icon file has no signature, so the
// directory of a Windows .ico or .cur file passes as a tiny icon (its first words give 1 x 2)
// with the images as extra bytes. Such a file is still opened; the caller warns. A PNG is known
// by its signature, and the editor brings it in as a picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// When the bytes begin as a Windows icon or cursor directory whose entries all lie within the
// length, a warning naming the kind and the number of images; else an empty string.
std::string foreigniconwarning(const uint8_t *data, size_t length);

// Whether the bytes begin with the PNG signature; when they also hold its header chunk, width
// and height are the picture's size, else 0.
bool pngpicture(const uint8_t *data, size_t length, int &width, int &height);
