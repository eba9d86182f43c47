// XPM, the X11 pixmap in C syntax: a header string "WIDTH HEIGHT COLOURS CHARS", a string a
// colour (its characters, then "c" and the colour), then a string a row. Out: the 16 colours as
// #RRGGBB under the hex digits 0 to f, and None under a space for the see-through pixels. In:
// any number of characters a pixel, colours as #RGB, #RRGGBB, #RRRRGGGGBBBB, X11 colour names or
// None (which reads as the background colour and is see-through); EGA colours exactly, others
// refused or mapped to the nearest.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>

#include "convert/colourmap.h"
#include "convert/formats.h"
#include "convert/x11colours.h"
#include "platform/palette.h"

namespace {

const char SIGNATURE[] = "/* XPM */";
const char DIGITS[] = "0123456789abcdef";

// The strings of the C text, comments skipped, up to most of them (those after are not read);
// false when one is not closed.
bool xpmstrings(const uint8_t *data, size_t length, size_t most, std::vector<std::string> &strings,
                std::string &reason) {
    for (size_t at = 0; at < length;) {
        if (data[at] == '/' && at + 1 < length && data[at + 1] == '*') {
            const void *end = nullptr;
            for (size_t k = at + 2; k + 1 < length && !end; ++k)
                if (data[k] == '*' && data[k + 1] == '/') end = data + k;
            if (!end) {
                reason = "a comment is not closed";
                return false;
            }
            at = static_cast<size_t>(static_cast<const uint8_t *>(end) - data) + 2;
            continue;
        }
        if (data[at] != '"') {
            ++at;
            continue;
        }
        if (strings.size() == most) return true;
        std::string s;
        size_t k = at + 1;
        for (; k < length && data[k] != '"' && data[k] != '\n'; ++k)
            s += static_cast<char>(data[k]);
        if (k == length || data[k] != '"') {
            reason = "string " + std::to_string(strings.size() + 1) + " is not closed on its line";
            return false;
        }
        strings.push_back(std::move(s));
        at = k + 1;
    }
    return true;
}

int hexdigit(char c) {
    const char *p = std::strchr(DIGITS, std::tolower(static_cast<unsigned char>(c)));
    return c && p ? static_cast<int>(p - DIGITS) : -1;
}

// A colour's value as 0xRRGGBB; -1 for None, -2 for one not understood. Names are the X11
// colour names, read as X reads them: case and spaces aside, "grey" the same as "gray".
long colourvalue(std::string value) {
    std::string name;
    for (char c : value)
        if (c != ' ') name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "none") return -1;
    if (value[0] != '#') {
        for (size_t at = name.find("grey"); at != std::string::npos; at = name.find("grey", at))
            name[at + 2] = 'a';
        const x11colour *end = X11COLOURS + X11COLOUR_COUNT;
        const x11colour *it =
            std::lower_bound(X11COLOURS, end, name, [](const x11colour &c, const std::string &n) {
                return std::strcmp(c.name, n.c_str()) < 0;
            });
        return it != end && name == it->name ? static_cast<long>(it->rgb) : -2;
    }
    if (value.find(' ') != std::string::npos) return -2;
    value = name;
    if (value.size() < 4 || value[0] != '#' || (value.size() - 1) % 3) return -2;
    size_t digits = (value.size() - 1) / 3;
    if (digits > 4) return -2;
    long rgb = 0;
    for (int part = 0; part < 3; ++part) {
        long v = 0;
        for (size_t k = 0; k < digits; ++k) {
            int d = hexdigit(value[1 + part * digits + k]);
            if (d < 0) return -2;
            v = v * 16 + d;
        }
        // The top 8 bits of the value, a one-digit value repeated.
        v = digits == 1 ? v * 17 : v >> (4 * (digits - 2));
        rgb = rgb << 8 | v;
    }
    return rgb;
}

// The keys of a colour string: colour, mono, symbol, grey levels.
bool xpmkey(const std::string &word) {
    return word == "c" || word == "m" || word == "s" || word == "g" || word == "g4";
}

}  // namespace

bool formatproc::isxpm(const uint8_t *data, size_t length) {
    size_t at = 0;
    while (at < length && std::isspace(data[at])) ++at;
    size_t n = std::strlen(SIGNATURE);
    return length - at >= n && std::memcmp(data + at, SIGNATURE, n) == 0;
}

size_t formatproc::xpmbound(const uint8_t *, size_t, std::string &toolong, std::string &) {
    toolong = "it holds more than the " + std::to_string(TEXT_LIMIT) + " bytes an XPM may hold";
    return TEXT_LIMIT;
}

bool formatproc::readxpm(const uint8_t *data, size_t length, const convertoptions &options,
                         iconpicture &icon, std::string &note, std::string &reason) {
    if (!isxpm(data, length)) {
        reason = "it is not an XPM (no \"/* XPM */\" first)";
        return false;
    }
    std::vector<std::string> strings;
    // The header first, then as many strings as it asks for.
    const size_t most = 1 + 65536 + ICON_MAX_HEIGHT;
    if (!xpmstrings(data, length, most, strings, reason)) return false;
    if (strings.empty()) {
        reason = "it holds no header string";
        return false;
    }
    long width = 0, height = 0, colours = 0, chars = 0;
    char rest = 0;
    if (std::sscanf(strings[0].c_str(), "%ld %ld %ld %ld %c", &width, &height, &colours, &chars,
                    &rest) < 4 ||
        width < 1 || height < 1 || colours < 1 || chars < 1) {
        reason = "its header \"" + strings[0].substr(0, 40) +
                 "\" is not WIDTH HEIGHT COLOURS CHARS, each 1 or more";
        return false;
    }
    reason = sizefault(width, height);
    if (!reason.empty()) return false;
    if (chars > 8 || colours > 65536) {
        reason = "its header asks for " + std::to_string(colours) + " colours of " +
                 std::to_string(chars) + " characters, more than 65536 or more than 8";
        return false;
    }
    size_t needed = 1 + static_cast<size_t>(colours) + static_cast<size_t>(height);
    if (strings.size() < needed) {
        reason = "it holds " + std::to_string(strings.size()) + " strings, " +
                 std::to_string(needed) + " needed for its header";
        return false;
    }
    std::map<std::string, long> table;
    for (long k = 1; k <= colours; ++k) {
        const std::string &s = strings[static_cast<size_t>(k)];
        std::string key = s.substr(0, static_cast<size_t>(chars));
        // The value after the key "c": the words up to the next key.
        std::vector<std::string> words;
        for (size_t at = static_cast<size_t>(chars); at < s.size();) {
            while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
            size_t end = at;
            while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end]))) ++end;
            if (end > at) words.push_back(s.substr(at, end - at));
            at = end;
        }
        // A name may be several words ("light slate grey").
        std::string value;
        for (size_t w = 0; w < words.size(); ++w) {
            if (words[w] != "c") continue;
            value.clear();
            for (size_t v = w + 1; v < words.size() && !xpmkey(words[v]); ++v)
                value += (value.empty() ? "" : " ") + words[v];
        }
        long rgb = value.empty() ? -2 : colourvalue(value);
        if (key.size() != static_cast<size_t>(chars) || value.empty()) {
            reason = "colour " + std::to_string(k) + " \"" + s.substr(0, 40) +
                     "\" has no colour as #RRGGBB, an X11 colour name or None under the key c";
            return false;
        }
        if (rgb == -2) {
            reason = "colour " + std::to_string(k) + " \"" + value.substr(0, 40) +
                     "\" is neither #RGB, #RRGGBB, #RRRRGGGGBBBB, an X11 colour name nor None";
            return false;
        }
        table[key] = rgb;
    }
    icon = iconpicture{};
    icon.width = static_cast<int>(width);
    icon.height = static_cast<int>(height);
    icon.pixels.assign(static_cast<size_t>(width) * height, 0);
    colourmapper mapper;
    mapper.nearest = options.nearest;
    for (int y = 0; y < icon.height; ++y) {
        const std::string &row = strings[static_cast<size_t>(1 + colours + y)];
        if (row.size() != static_cast<size_t>(width * chars)) {
            reason = "row " + std::to_string(y) + " holds " + std::to_string(row.size()) +
                     " characters, not " + std::to_string(width * chars);
            return false;
        }
        for (int x = 0; x < icon.width; ++x) {
            auto it =
                table.find(row.substr(static_cast<size_t>(x * chars), static_cast<size_t>(chars)));
            if (it == table.end()) {
                reason = "the pixel at (" + std::to_string(x) + ", " + std::to_string(y) +
                         ") has a colour the header does not list";
                return false;
            }
            uint8_t colour = static_cast<uint8_t>(options.background);
            if (it->second >= 0 &&
                !mapper.map(static_cast<uint32_t>(it->second), x, y, colour, reason))
                return false;
            icon.pixels[static_cast<size_t>(y) * icon.width + x] = colour;
        }
    }
    note = changednote(mapper.changed);
    return true;
}

bool formatproc::writexpm(const iconpicture &icon, const convertoptions &options,
                          const std::string &name, std::vector<uint8_t> &out, std::string &) {
    const std::vector<uint8_t> *clear = options.clear;
    bool any = false;
    for (size_t i = 0; clear && i < clear->size(); ++i) any = any || (*clear)[i];
    std::string text = "/* XPM */\nstatic const char *" +
                       cidentifier(name.empty() ? "icon" : name) + "_xpm[] = {\n\"" +
                       std::to_string(icon.width) + " " + std::to_string(icon.height) + " " +
                       std::to_string(EGA_COLOURS + any) + " 1\",\n";
    if (any) text += "\"  c None\",\n";
    for (int c = 0; c < EGA_COLOURS; ++c) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%06X", static_cast<unsigned>(egapalette[c]));
        text += std::string("\"") + DIGITS[c] + " c " + hex + "\",\n";
    }
    for (int y = 0; y < icon.height; ++y) {
        text += '"';
        for (int x = 0; x < icon.width; ++x) {
            size_t at = static_cast<size_t>(y) * icon.width + x;
            text += any && (*clear)[at] ? ' ' : DIGITS[icon.pixels[at] & 15];
        }
        text += y + 1 == icon.height ? "\"\n" : "\",\n";
    }
    text += "};\n";
    out.assign(text.begin(), text.end());
    return true;
}
