// The text form of an icon, for diffs and hand edits: one line a row, one hex digit (the colour
// number) a pixel. Blank lines and lines that begin with # are skipped. When the bytes after the
// pixel data are not the two zeros of a new icon, a last line "tail" lists them in hex ("tail"
// alone: the file has no trailer). Bits set past the width in the icon file's plane rows come
// before it on a line "padding", one byte in hex a plane row (four a row, in the file's order).
// The one reader of the form: the converter's text files and the editor's clipboard both come
// in through texttoicon, so that what one takes the other takes, and both refuse in its words.
#include "image/textform.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

const char HEX[] = "0123456789ABCDEF";

int hexvalue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string where(int line) {
    return "line " + std::to_string(line) + ": ";
}

// Reads the bytes in hex after the line's first word (from is its length).
bool readtail(const std::string &text, size_t from, int line, std::vector<uint8_t> &tail,
              std::string &reason) {
    tail.clear();
    size_t at = from;
    while (at < text.size()) {
        if (text[at] == ' ' || text[at] == '\t') {
            ++at;
            continue;
        }
        int hi = hexvalue(static_cast<uint8_t>(text[at]));
        int lo = at + 1 < text.size() ? hexvalue(static_cast<uint8_t>(text[at + 1])) : -1;
        if (hi < 0 || lo < 0 ||
            (at + 2 < text.size() && text[at + 2] != ' ' && text[at + 2] != '\t')) {
            reason = where(line) + "the " + text.substr(0, from) +
                     " holds bytes as two hex digits each, apart";
            return false;
        }
        tail.push_back(static_cast<uint8_t>(hi << 4 | lo));
        at += 2;
    }
    return true;
}

}  // namespace

std::vector<uint8_t> icontotext(const iconpicture &icon) {
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(icon.width + 1) * icon.height + 16);
    for (int y = 0; y < icon.height; ++y) {
        const uint8_t *row = &icon.pixels[static_cast<size_t>(y) * icon.width];
        for (int x = 0; x < icon.width; ++x) out.push_back(static_cast<uint8_t>(HEX[row[x] & 15]));
        out.push_back('\n');
    }
    if (!icon.padding.empty()) {
        for (char c : std::string("padding")) out.push_back(static_cast<uint8_t>(c));
        for (uint8_t b : icon.padding) {
            out.push_back(' ');
            out.push_back(static_cast<uint8_t>(HEX[b >> 4]));
            out.push_back(static_cast<uint8_t>(HEX[b & 15]));
        }
        out.push_back('\n');
    }
    if (!(icon.tail.size() == ICON_TRAILER && icon.tail[0] == 0 && icon.tail[1] == 0)) {
        for (char c : std::string("tail")) out.push_back(static_cast<uint8_t>(c));
        for (uint8_t b : icon.tail) {
            out.push_back(' ');
            out.push_back(static_cast<uint8_t>(HEX[b >> 4]));
            out.push_back(static_cast<uint8_t>(HEX[b & 15]));
        }
        out.push_back('\n');
    }
    return out;
}

bool texttoicon(const uint8_t *data, size_t length, iconpicture &icon, std::string &reason,
                int maxw, int maxh) {
    icon = iconpicture{};
    bool tailseen = false;
    int line = 0, paddingline = 0;
    size_t at = 0;
    while (at < length) {
        const uint8_t *next =
            static_cast<const uint8_t *>(std::memchr(data + at, '\n', length - at));
        size_t end = next ? static_cast<size_t>(next - data) : length;
        ++line;
        if (end - at > TEXT_LINE_LIMIT) {
            reason = where(line) + "longer than " + std::to_string(TEXT_LINE_LIMIT) +
                     " bytes, more than any line of an icon's text holds";
            return false;
        }
        // A blank line costs no more than finding its end.
        size_t first = at;
        while (first < end && std::isspace(data[first])) ++first;
        if (first == end) {
            at = end + 1;
            continue;
        }
        std::string text(reinterpret_cast<const char *>(data + at), end - at);
        at = end + 1;
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.pop_back();
        if (text.empty() || text[0] == '#') continue;
        if (tailseen) {
            reason = where(line) + "nothing may follow the tail";
            return false;
        }
        if (text.compare(0, 4, "tail") == 0) {
            if (!readtail(text, 4, line, icon.tail, reason)) return false;
            tailseen = true;
            continue;
        }
        if (text.compare(0, 7, "padding") == 0) {
            if (paddingline || !readtail(text, 7, line, icon.padding, reason)) {
                if (paddingline) reason = where(line) + "a second padding line";
                return false;
            }
            paddingline = line;
            continue;
        }
        if (paddingline) {
            reason = where(line) + "rows may not follow the padding";
            return false;
        }
        if (icon.height == 0) icon.width = static_cast<int>(text.size());
        if (static_cast<int>(text.size()) != icon.width) {
            reason = where(line) + "a row of " + std::to_string(text.size()) +
                     " pixels in an icon " + std::to_string(icon.width) + " pixels wide";
            return false;
        }
        for (size_t x = 0; x < text.size(); ++x) {
            int v = hexvalue(static_cast<uint8_t>(text[x]));
            if (v < 0) {
                reason = where(line) + "column " + std::to_string(x + 1) +
                         " is not a hex digit (one digit a pixel, 0 to F)";
                return false;
            }
            icon.pixels.push_back(static_cast<uint8_t>(v));
        }
        ++icon.height;
    }
    if (icon.height == 0) {
        reason = "no rows of pixels";
        return false;
    }
    reason = sizefault(icon.width, icon.height, maxw, maxh);
    if (!reason.empty()) return false;
    if (paddingline) {
        uint8_t mask = paddingmask(icon.width);
        bool fits = icon.padding.size() == 4 * static_cast<size_t>(icon.height);
        for (uint8_t b : icon.padding) fits = fits && !(b & ~mask);
        if (!fits) {
            reason = where(paddingline) + "the padding holds one byte a plane row (" +
                     std::to_string(4 * icon.height) + "), with only the bits past the width";
            return false;
        }
        if (std::all_of(icon.padding.begin(), icon.padding.end(), [](uint8_t b) { return !b; }))
            icon.padding.clear();
    }
    return true;
}
