// The difference and the three-way merge of icons, as plain functions on their colour numbers,
// and the conflict list. The converter's --diff and --merge call them on the icons it reads;
// the editor reads a conflict list beside the icon it opens, to mark and resolve its cells.
#include "image/iconmerge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The padding bits of each plane row, also when all are clear.
std::vector<uint8_t> paddingof(const iconpicture &icon) {
    // An empty list and a list of zeros mean the same, so both come out as zeros; comparing the
    // fields themselves would show a difference where there is none.
    if (!icon.padding.empty()) return icon.padding;
    return std::vector<uint8_t>(4 * static_cast<size_t>(icon.height), 0);
}

bool samepicture(const iconpicture &a, const iconpicture &b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels && a.tail == b.tail &&
           paddingof(a) == paddingof(b);
}

const char HEX[] = "0123456789ABCDEF";

int hexvalue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A size as the list gives it; "none" for the missing base of an icon added on both sides.
std::string sizetext(const iconpicture &icon) {
    if (icon.width == 0) return "none";
    return std::to_string(icon.width) + "x" + std::to_string(icon.height);
}

void appendrows(std::string &text, const iconpicture &icon) {
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x)
            text += HEX[icon.pixels[static_cast<size_t>(y) * icon.width + x] & 15];
        text += '\n';
    }
}

}  // namespace

icondifference diffpictures(const iconpicture &a, const iconpicture &b) {
    icondifference d;
    d.resized = a.width != b.width || a.height != b.height;
    d.tail = a.tail != b.tail;
    // Icons of different heights have padding lists of different lengths, so after a size change
    // the padding is not compared and resized alone tells of it.
    d.padding = !d.resized && paddingof(a) != paddingof(b);
    const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    long counts[16][16] = {};
    // Left and top start past the compared area so that the first differing pixel lowers them;
    // right and bottom start at 0 and only grow.
    d.left = w;
    d.top = h;
    for (int y = 0; y < h; ++y) {
        const uint8_t *ra = &a.pixels[static_cast<size_t>(y) * a.width];
        const uint8_t *rb = &b.pixels[static_cast<size_t>(y) * b.width];
        if (std::memcmp(ra, rb, static_cast<size_t>(w)) == 0) continue;
        for (int x = 0; x < w; ++x) {
            if (ra[x] == rb[x]) continue;
            ++counts[ra[x] & 15][rb[x] & 15];
            ++d.changed;
            d.left = std::min(d.left, x);
            d.right = std::max(d.right, x);
        }
        d.top = std::min(d.top, y);
        d.bottom = y;
    }
    // With no pixel changed, left and top still hold w and h, so the box goes back to zeros.
    if (!d.changed) d.left = d.top = 0;
    for (int from = 0; from < 16; ++from)
        for (int to = 0; to < 16; ++to)
            if (counts[from][to])
                d.changes.push_back(
                    {static_cast<uint8_t>(from), static_cast<uint8_t>(to), counts[from][to]});
    // The table was walked by from, then by to, and a stable sort keeps that order among equal
    // counts: 1 to 4 at 7 pixels stays ahead of 2 to 0 at 7 pixels.
    std::stable_sort(
        d.changes.begin(), d.changes.end(),
        [](const colourchange &p, const colourchange &q) { return p.count > q.count; });
    d.same = !d.resized && !d.changed && !d.tail && !d.padding;
    return d;
}

mergeresult mergepictures(const iconpicture &base, const iconpicture &ours,
                          const iconpicture &theirs) {
    mergeresult m;
    auto samesize = [](const iconpicture &p, const iconpicture &q) {
        return p.width == q.width && p.height == q.height;
    };
    // A missing base has width 0, so an icon added on both sides comes through here: equal sides
    // give ours, differing sides a whole conflict. Past this block the three pixel arrays have one
    // shape and can share an index.
    if (!samesize(base, ours) || !samesize(base, theirs)) {
        // A size changed: only a side whose other side changed nothing, or both the same.
        if (samepicture(ours, base))
            m.merged = theirs;
        else if (samepicture(theirs, base) || samepicture(ours, theirs))
            m.merged = ours;
        else {
            m.merged = ours;
            m.whole = true;
        }
        return m;
    }
    m.merged = ours;
    const size_t n = base.pixels.size();
    const uint8_t *b = base.pixels.data(), *o = ours.pixels.data(), *t = theirs.pixels.data();
    uint8_t *out = m.merged.pixels.data();
    for (size_t i = 0; i < n; ++i) {
        // Theirs brings nothing new here, so our pixel, already in merged, stays. This also covers
        // both sides making the same change.
        if (t[i] == b[i] || t[i] == o[i]) continue;
        if (o[i] == b[i]) {
            out[i] = t[i];
            continue;
        }
        // With base 1, ours 2 and theirs 4 the cell is listed and merged keeps 2; had ours been 1,
        // the 4 would have been taken above. At width 32, index 70 is the cell x 6, y 2.
        m.conflicts.push_back({static_cast<int>(i % static_cast<size_t>(base.width)),
                               static_cast<int>(i / static_cast<size_t>(base.width)), b[i], o[i],
                               t[i]});
    }
    // The trailer and the padding never make a conflict: when both sides changed them differently,
    // ours stay.
    if (ours.tail == base.tail) m.merged.tail = theirs.tail;
    if (paddingof(ours) == paddingof(base)) m.merged.padding = theirs.padding;
    return m;
}

std::string conflictlistname(const std::string &icon) {
    return icon + ".conflicts";
}

std::string conflicttext(const std::string &name, const iconpicture &base,
                         const iconpicture &theirs, const mergeresult &merge) {
    // In a whole conflict merged is our icon. Otherwise only its size is used here, and our
    // colours come from the conflict cells.
    const iconpicture &ours = merge.merged;
    std::string text = "# Pixomat merge conflicts of " + name + ".\n";
    if (merge.whole) {
        text +=
            "# The size changed while the other side changed too: the whole icon is a conflict.\n"
            "# The icon holds ours; base's and theirs' pixels follow, one hex digit a pixel.\n";
    } else {
        text += "# " + std::to_string(merge.conflicts.size()) +
                " pixels, one a line: X Y (0 0 at the top left), then its colour (0 to 15)\n"
                "# in the base, ours (what the icon holds there) and theirs.\n";
    }
    text += "size " + std::to_string(ours.width) + " " + std::to_string(ours.height) + "\n";
    if (merge.whole) {
        text += "whole base " + sizetext(base) + " ours " + sizetext(ours) + " theirs " +
                sizetext(theirs) + "\n";
        // An absent base gets no picture; readconflicts then expects 0 x 0 = 0 pixels for it and
        // accepts the list without one.
        if (base.width > 0) {
            text += "base\n";
            appendrows(text, base);
        }
        text += "theirs\n";
        appendrows(text, theirs);
        return text;
    }
    // The longest line, with two 11-character numbers and three of 3 digits, is 53 characters, so
    // 64 hold it with its end.
    char line[64];
    for (const mergeconflict &c : merge.conflicts) {
        std::snprintf(line, sizeof line, "%d %d base %d ours %d theirs %d\n", c.x, c.y, c.base,
                      c.ours, c.theirs);
        text += line;
    }
    return text;
}

namespace {

// The words of a line, split at blanks.
std::vector<std::string> words(const std::string &line) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        if (end > at) out.push_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

bool number(const std::string &text, int low, int high, int &value) {
    // At most five digits keep the value at 99999 or below, so the sum cannot overflow an int. A
    // sign is refused like any other non-digit, and value may hold part of a number after a
    // refusal.
    if (text.empty() || text.size() > 5) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= low && value <= high;
}

// Splits at the first x: 32x16 gives w 32 and h 16, while 32x16x2 fails because number refuses the
// second x.
bool sizeword(const std::string &text, int &w, int &h) {
    size_t x = text.find('x');
    return x != std::string::npos && number(text.substr(0, x), 1, ICON_MAX_WIDTH, w) &&
           number(text.substr(x + 1), 1, ICON_MAX_HEIGHT, h);
}

}  // namespace

// Reads line by line, with its state in list.width (0 until the size line), list.whole and
// picture. The order of the tests matters: size, a row of the open picture, the whole line, a
// picture's name, and what is left must be a cell. After a refusal the list may be partly filled,
// so use it only when the result is true.
bool readconflicts(const uint8_t *data, size_t length, int width, int height, conflictlist &list,
                   std::string &reason) {
    list = conflictlist{};
    std::vector<uint8_t> seen;
    iconpicture *picture = nullptr;  // the whole conflict's picture whose rows come
    int line = 0;
    size_t at = 0;
    auto fail = [&](const std::string &why) {
        reason = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    while (at < length) {
        const void *nl = std::memchr(data + at, '\n', length - at);
        size_t end = nl ? static_cast<size_t>(static_cast<const uint8_t *>(nl) - data) : length;
        std::string text(reinterpret_cast<const char *>(data + at), end - at);
        at = end + 1;
        // Blank and comment lines count too, so the number in a reason is the line's place in the
        // file.
        ++line;
        // A carriage return left on would stick to the last word and spoil a number or a row's
        // length.
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
            text.pop_back();
        std::vector<std::string> w = words(text);
        if (w.empty() || text[0] == '#') continue;
        if (list.width == 0) {
            int lw, lh;
            if (w.size() != 3 || w[0] != "size" || !number(w[1], 1, ICON_MAX_WIDTH, lw) ||
                !number(w[2], 1, ICON_MAX_HEIGHT, lh))
                return fail("a conflict list begins with the icon's size, \"size WIDTH HEIGHT\"");
            if (lw != width || lh != height)
                return fail("the list is for an icon of " + std::to_string(lw) + " x " +
                            std::to_string(lh) + " pixels, the icon is " + std::to_string(width) +
                            " x " + std::to_string(height));
            // The size was read as 1 or more, so a width other than 0 marks the size line as done.
            list.width = lw;
            list.height = lh;
            seen.assign(static_cast<size_t>(lw) * lh, 0);
            continue;
        }
        // The names base and theirs pass on to the test below; neither could be a row, as s and t
        // are not hex digits.
        if (picture && w.size() == 1 && w[0] != "theirs" && w[0] != "base") {
            // A row of the picture being read.
            if (static_cast<int>(text.size()) != picture->width ||
                picture->pixels.size() >=
                    static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height))
                return fail("a row of " + std::to_string(text.size()) + " pixels where " +
                            std::to_string(picture->width) + " are due, or one row too many");
            for (char c : text) {
                int v = hexvalue(c);
                if (v < 0) return fail("a row holds one hex digit (0 to F) a pixel");
                picture->pixels.push_back(static_cast<uint8_t>(v));
            }
            continue;
        }
        if (w[0] == "whole") {
            // For a base of none the comma expression sets both sizes to 0 and yields true, so the
            // remaining words are still checked.
            int bw, bh, ow, oh, tw, th;
            if (list.whole || !list.cells.empty() || w.size() != 7 || w[1] != "base" ||
                w[3] != "ours" || w[5] != "theirs" ||
                !(w[2] == "none" ? (bw = bh = 0, true) : sizeword(w[2], bw, bh)) ||
                !sizeword(w[4], ow, oh) || !sizeword(w[6], tw, th))
                return fail("\"whole base WxH ours WxH theirs WxH\" comes once, without pixels");
            if (ow != width || oh != height)
                return fail("ours is " + w[4] + ", the icon is " + std::to_string(width) + "x" +
                            std::to_string(height));
            list.whole = true;
            list.base.width = bw;
            list.base.height = bh;
            list.theirs.width = tw;
            list.theirs.height = th;
            continue;
        }
        if (list.whole && w.size() == 1 && (w[0] == "base" || w[0] == "theirs")) {
            // Surplus rows are refused as they come, so another count here means too few. The two
            // pictures may come in either order.
            if (picture && picture->pixels.size() != static_cast<size_t>(picture->width) *
                                                         static_cast<size_t>(picture->height))
                return fail("the picture before it lacks rows");
            picture = w[0] == "base" ? &list.base : &list.theirs;
            if (!picture->pixels.empty()) return fail("a second " + w[0] + " picture");
            continue;
        }
        int x, y, b, o, t;
        // Coordinates up to 9999 pass here so that a cell off the icon gets its own message below;
        // that bounds test also keeps the index into seen within range.
        if (list.whole || w.size() != 8 || w[2] != "base" || w[4] != "ours" || w[6] != "theirs" ||
            !number(w[0], 0, 9999, x) || !number(w[1], 0, 9999, y) || !number(w[3], 0, 15, b) ||
            !number(w[5], 0, 15, o) || !number(w[7], 0, 15, t))
            return fail(
                "not a conflicting pixel, \"X Y base B ours O theirs T\" (colours 0 to 15)");
        if (x >= width || y >= height)
            return fail("the cell " + w[0] + " " + w[1] + " lies outside the icon");
        uint8_t &mark = seen[static_cast<size_t>(y) * width + x];
        if (mark) return fail("the cell " + w[0] + " " + w[1] + " comes twice");
        mark = 1;
        list.cells.push_back(
            {x, y, static_cast<uint8_t>(b), static_cast<uint8_t>(o), static_cast<uint8_t>(t)});
    }
    if (list.width == 0) {
        reason = "it holds no \"size WIDTH HEIGHT\" line: it is no conflict list";
        return false;
    }
    // The test at a picture's name sees only the picture before it, so the last one, or one that
    // never came, is caught here.
    if (list.whole) {
        for (const iconpicture *p : {&list.base, &list.theirs})
            if (p->pixels.size() != static_cast<size_t>(p->width) * p->height) {
                reason = std::string("the whole conflict's ") +
                         (p == &list.base ? "base" : "theirs") + " picture is not whole";
                return false;
            }
    }
    return true;
}
