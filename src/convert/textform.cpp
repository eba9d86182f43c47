// The text form as a format of the converter: read and written by the image layer's one reader
// and writer of the form, which the editor's clipboard uses too.
#include "image/textform.h"

#include "convert/formats.h"

size_t formatproc::textbound(const uint8_t *, size_t, std::string &toolong, std::string &) {
    toolong =
        "it holds more than the " + std::to_string(TEXT_LIMIT) + " bytes a text form may hold";
    return TEXT_LIMIT;
}

bool formatproc::readtext(const uint8_t *data, size_t length, const convertoptions &,
                          iconpicture &icon, std::string &, std::string &reason) {
    return texttoicon(data, length, icon, reason);
}

bool formatproc::writetext(const iconpicture &icon, const convertoptions &, const std::string &,
                           std::vector<uint8_t> &out, std::string &) {
    out = icontotext(icon);
    return true;
}
