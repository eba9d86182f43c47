// The icon file itself as a format: taken only when the editor would open it (the layout's
// checks, then the editor's size limit, with the editor's wording), and written byte for byte.
#include "convert/formats.h"
#include "image/foreignicon.h"

size_t formatproc::iconbound(const uint8_t *, size_t, std::string &toolong, std::string &) {
    // As much as tells that a file is too long for an icon: the reader then says so.
    toolong.clear();
    return ICON_FILE_LIMIT;
}

bool formatproc::readiconfile(const uint8_t *data, size_t length, const convertoptions &,
                              iconpicture &icon, std::string &note, std::string &reason) {
    if (!decodeicon(data, length, icon, reason)) {
        reason = "not a PNG, and not a valid icon file: " + reason;
        return false;
    }
    reason = sizefault(icon.width, icon.height);
    // Read all the same, as the editor opens it, but never without a word.
    note = foreigniconwarning(data, length);
    if (!note.empty()) note += " (this program writes Windows icons with --to winico)";
    return reason.empty();
}

bool formatproc::writeiconfile(const iconpicture &icon, const convertoptions &, const std::string &,
                               std::vector<uint8_t> &out, std::string &) {
    out = encodeicon(icon);
    return true;
}
