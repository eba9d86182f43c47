// The text form as a format of the converter: read and written by the image layer's one reader
// and writer of the form, which the editor's clipboard uses too.
#include "convert/convert.h"

bool readtext(const uint8_t *data, size_t length, const convertoptions &, iconpicture &icon,
              std::string &, std::string &reason) {
    return texttoicon(data, length, icon, reason);
}

bool writetext(const iconpicture &icon, const convertoptions &, const std::string &,
               std::vector<uint8_t> &out, std::string &) {
    out = icontotext(icon);
    return true;
}
