// An icon as C: its pixels as an array (the icon file's own bytes by default, or one byte a
// pixel, or two pixels a byte), with its width, height and length, ready to compile into the
// program that shows it. A source file defines them for the program to declare; a header
// holds them as static const data behind an include guard, so that one file is all a program
// needs and any number of its files may include it (each file that uses the data keeps one
// copy; compilers drop it from the files that do not).
#include <cctype>
#include <set>
#include <string>

#include "convert/formats.h"

namespace {

// C's keywords up to C23, with the names a file-scope array cannot take without a clash:
// main, and the library's functions and macros that compilers know built in.
const char *const RESERVED[] = {"alignas",
                                "alignof",
                                "auto",
                                "bool",
                                "break",
                                "case",
                                "char",
                                "const",
                                "constexpr",
                                "continue",
                                "default",
                                "do",
                                "double",
                                "else",
                                "enum",
                                "extern",
                                "false",
                                "float",
                                "for",
                                "goto",
                                "if",
                                "inline",
                                "int",
                                "long",
                                "nullptr",
                                "register",
                                "restrict",
                                "return",
                                "short",
                                "signed",
                                "sizeof",
                                "static",
                                "static_assert",
                                "struct",
                                "switch",
                                "thread_local",
                                "true",
                                "typedef",
                                "typeof",
                                "typeof_unqual",
                                "union",
                                "unsigned",
                                "void",
                                "volatile",
                                "while",
                                "asm",
                                "main",
                                "errno",
                                "stdin",
                                "stdout",
                                "stderr",
                                "assert",
                                "setjmp",
                                "abs",
                                "labs",
                                "div",
                                "exit",
                                "abort",
                                "free",
                                "malloc",
                                "calloc",
                                "realloc",
                                "printf",
                                "fprintf",
                                "sprintf",
                                "snprintf",
                                "scanf",
                                "puts",
                                "putchar",
                                "getchar",
                                "fputs",
                                "fputc",
                                "fgets",
                                "fopen",
                                "fclose",
                                "fread",
                                "fwrite",
                                "remove",
                                "rename",
                                "signal",
                                "raise",
                                "time",
                                "clock",
                                "index",
                                "rindex",
                                "bzero",
                                "bcmp",
                                "bcopy",
                                "memcpy",
                                "memset",
                                "memcmp",
                                "memmove",
                                "memchr",
                                "strlen",
                                "strcpy",
                                "strncpy",
                                "strcat",
                                "strcmp",
                                "strncmp",
                                "strchr",
                                "strrchr",
                                "strstr",
                                "strdup",
                                "isalpha",
                                "isdigit",
                                "isalnum",
                                "isspace",
                                "toupper",
                                "tolower",
                                "sin",
                                "cos",
                                "tan",
                                "asin",
                                "acos",
                                "atan",
                                "exp",
                                "log",
                                "pow",
                                "sqrt",
                                "floor",
                                "ceil",
                                "round",
                                "trunc",
                                "fabs",
                                "fmod",
                                "fmin",
                                "fmax",
                                "gamma",
                                "y0",
                                "y1",
                                "j0",
                                "j1",
                                "yn",
                                "jn",
                                "ffs",
                                "alloca",
                                "sinh",
                                "cosh",
                                "tanh",
                                "log2",
                                "log10",
                                "exp2",
                                "cbrt",
                                "hypot",
                                "lround",
                                "nan",
                                "significand",
                                "drem",
                                "scalb"};

const char HEXDIGITS[] = "0123456789abcdef";

// Only the low eight bits count: 0x1234 gives "0x34". hexword relies on this.
std::string hexbyte(unsigned value) {
    return std::string("0x") + HEXDIGITS[(value >> 4) & 15] + HEXDIGITS[value & 15];
}

// The high byte brings the "0x" and the low byte's own is cut off: 0x1234 is "0x12" followed by
// "34".
std::string hexword(unsigned value) {
    return hexbyte(value >> 8) + std::string(hexbyte(value)).substr(2);
}

}  // namespace

// "icons/My Icon-2.png" becomes "my_icon_2". Different names can give one identifier ("a-b" and "a
// b" both give "a_b"), so a set must pass its names through setidentifiers.
std::string cidentifier(const std::string &name) {
    size_t slash = name.rfind('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    size_t dot = base.rfind('.');
    // Only the last extension goes, so "a.b.png" gives "a_b". A dot in first place is no
    // extension: ".icon" keeps its text, becomes "_icon" and ends as "icon__icon".
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    std::string id;
    for (char c : base) {
        unsigned char u = static_cast<unsigned char>(c);
        // The test against 128 keeps out bytes that a locale may count as letters but a C
        // identifier here should not hold. A run such as "a--b" shrinks to "a_b", while "a__b"
        // keeps both of its underscores.
        if (std::isalnum(u) && u < 128)
            id += static_cast<char>(std::tolower(u));
        else if (id.empty() || id.back() != '_' || u == '_')
            id += '_';
    }
    // The empty test must come first, as the others read id[0].
    bool reserved = id.empty() || std::isdigit(static_cast<unsigned char>(id[0])) || id[0] == '_';
    // The identifier is already in lower case, as is the whole list, so "Main.png" is caught as
    // well. No entry begins with icon_, so one prefix is enough to get clear of the list.
    for (const char *k : RESERVED) reserved = reserved || id == k;
    if (reserved) id = "icon_" + id;
    return id;
}

// The linear layout copies the pixels as they are, a byte each; the packed one is built below. C
// output takes its pictures, masks and shifted copies from here, which keeps them in one layout.
std::vector<uint8_t> layoutbytes(const iconpicture &icon, datalayout layout) {
    if (layout == LAYOUT_PLANAR) return encodeicon(icon);
    if (layout == LAYOUT_LINEAR) return icon.pixels;
    // Rounded up so that each row starts on a new byte: a width of 5 takes 3 bytes, the low nibble
    // of the last one staying 0.
    size_t rowbytes = (static_cast<size_t>(icon.width) + 1) / 2;
    // The zeros are needed, since the nibbles are put in with OR.
    std::vector<uint8_t> out(rowbytes * icon.height, 0);
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) {
            // Bits above the low four would spill into the neighbouring pixel's nibble.
            uint8_t p = icon.pixels[static_cast<size_t>(y) * icon.width + x] & 15;
            // Even x goes to the high nibble, odd x to the low one: the pixels 3 and 12 make 0x3C.
            out[y * rowbytes + x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? p << 4 : p);
        }
    return out;
}

namespace {

// Worded to follow a number in the heading of a single icon ("128 bytes, one a pixel") and to
// follow the count of icons in that of a set.
const char *layoutwords(datalayout layout) {
    return layout == LAYOUT_PLANAR   ? "bytes of icon file"
           : layout == LAYOUT_LINEAR ? "bytes, one a pixel"
                                     : "bytes, two pixels a byte";
}

// Makes the macro name of an include guard; the identifiers it is given come from cidentifier, so
// the result is a valid macro name too.
std::string upper(const std::string &id) {
    std::string s;
    for (char c : id) s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The C text of icons: the arrays of each, then for a set its table.
struct cwriter {
    // A reference, so the caller's options must outlive the writer.
    const convertoptions &options;
    std::string storage;  // "static const " in a header, "const " in a source file
    // Set when an element holds two bytes. Array bounds and element counts then differ from byte
    // counts, and elementcount converts between them.
    bool words;
    const char *type;
    // All output gathers here in order; icontoc and settoc add their headings, guards and table to
    // it directly.
    std::string text;

    // Members are initialised in the order they are declared, and type is chosen by reading words,
    // so words must stay declared before type.
    cwriter(const convertoptions &o, bool header)
        : options(o),
          storage(header ? "static const " : "const "),
          words(o.element == ELEMENT_UINT16),
          type(words                        ? "uint16_t"
               : o.element == ELEMENT_UINT8 ? "uint8_t"
                                            : "unsigned char") {}

    // Writes the values between the braces, and ends the last line even when it is not full. The
    // comma after the last value is allowed in a C initialiser. Empty input writes nothing.
    void elements(const std::vector<uint8_t> &bytes) {
        size_t count = words ? (bytes.size() + 1) / 2 : bytes.size();
        // Both keep lines under 80 columns: 12 bytes take 3 + 12 * 6 = 75, and 8 words take 3 + 8
        // * 8 = 67.
        const size_t perline = words ? 8 : 12;
        for (size_t i = 0; i < count; ++i) {
            text += i % perline == 0 ? "   " : "";
            if (words) {
                // The first byte of a pair is the low one, so 0x34, 0x12 is written as 0x1234.
                // With an odd number of bytes the last pair has no second byte, and the test keeps
                // the read inside the vector.
                unsigned lo = bytes[2 * i], hi = 2 * i + 1 < bytes.size() ? bytes[2 * i + 1] : 0;
                text += ' ';
                text += hexword(hi << 8 | lo);
            } else {
                text += ' ';
                text += hexbyte(bytes[i]);
            }
            text += ',';
            if (i % perline == perline - 1 || i + 1 == count) text += '\n';
        }
    }
    // Must round as elements does, because it gives the bound of the array that elements fills: 5
    // bytes are 3 words. A smaller bound would not compile, and a larger one would quietly add
    // zeros.
    size_t elementcount(size_t bytes) const { return words ? (bytes + 1) / 2 : bytes; }
    void array(const std::string &label, const std::vector<uint8_t> &bytes) {
        text += storage + type + " " + label + "[" + std::to_string(elementcount(bytes.size())) +
                "] = {\n";
        elements(bytes);
        text += "};\n";
    }
    void number(const std::string &label, size_t value) {
        text += storage + "unsigned int " + label + " = " + std::to_string(value) + ";\n";
    }
    // The pre-shifted copies as one array of count rows, each a copy in the layout.
    void shifted(const std::string &label, const std::vector<iconpicture> &copies) {
        // copies must not be empty, as the first row is read for the second bound. That one bound
        // serves every row, so all copies must be of the same size.
        std::vector<std::vector<uint8_t>> rows;
        for (const iconpicture &c : copies) rows.push_back(layoutbytes(c, options.layout));
        text += storage + type + " " + label + "[" + std::to_string(rows.size()) + "][" +
                std::to_string(elementcount(rows[0].size())) + "] = {\n";
        for (const std::vector<uint8_t> &row : rows) {
            text += "  {\n";
            elements(row);
            text += "  },\n";
        }
        text += "};\n";
    }
    // Writes everything that belongs to one icon, each name being its identifier plus a suffix. A
    // suffix added here belongs in setnames as well, or two icons of a set could define the same
    // name.
    void icon(const seticon &one) {
        std::vector<uint8_t> data = layoutbytes(one.icon, options.layout);
        text += "\n";
        number(one.id + "_width", static_cast<size_t>(one.icon.width));
        number(one.id + "_height", static_cast<size_t>(one.icon.height));
        // Counts bytes even when the elements are words: 5 bytes make an array of 3 elements with
        // a size of 5.
        number(one.id + "_size", data.size());
        array(one.id, data);
        // The mask in the same layout: put with AND before the picture is put with OR.
        if (one.masked) {
            text += "\n";
            array(one.id + "_mask", layoutbytes(one.mask, options.layout));
        }
        // Zero means no shifted copies. Otherwise 8 / shifts is the step between them: 2 copies
        // lie 0 and 4 pixels to the right, 4 copies lie 0, 2, 4 and 6.
        if (options.shifts) {
            std::vector<iconpicture> copies, masks;
            // Takes the see-through pixels from clear and not from the mask, so whoever fills a
            // seticon must set clear as well for the shifted masks to show them.
            shiftedcopies(one.icon, one.clear, options.shifts, copies, masks);
            text += "\n/* " + std::to_string(options.shifts) + " copies shifted right by " +
                    std::to_string(8 / options.shifts) + " pixels more each, " +
                    std::to_string(copies[0].width) + " pixels wide, with their masks */\n";
            number(one.id + "_shifts", static_cast<size_t>(options.shifts));
            // The copies are wider than the icon, so a program drawing them needs this width and
            // not ID_width.
            number(one.id + "_shifted_width", static_cast<size_t>(copies[0].width));
            // The bytes of one copy, not of the whole array; the masks have rows of their own in a
            // second array.
            number(one.id + "_shifted_size", layoutbytes(copies[0], options.layout).size());
            shifted(one.id + "_shifted", copies);
            shifted(one.id + "_shifted_mask", masks);
        }
    }
};

}  // namespace

// One list serves both the icons and the table, whose own names are NAME_entry and NAME_count, so
// that setidentifiers can test either kind against the other.
std::vector<std::string> setnames(const std::string &id) {
    return {id + "_width",        id + "_height",  id + "_size",          id + "_mask",
            id + "_shifts",       id + "_shifted", id + "_shifted_width", id + "_shifted_size",
            id + "_shifted_mask", id + "_name",    id + "_entry",         id + "_count"};
}

// Earlier names have first choice and later ones give way, so the result depends on the order of
// names. renamed is emptied before names is read, so the two must not be the same vector.
std::vector<std::string> setidentifiers(const std::vector<std::string> &names,
                                        const std::string &set, bool assembler,
                                        std::vector<std::string> &renamed) {
    // Holds the identifiers given out together with every name derived from them.
    std::set<std::string> taken;
    auto claim = [&](const std::string &id) {
        taken.insert(id);
        for (const std::string &n : setnames(id)) taken.insert(n);
    };
    // Both the identifier and its derived names must be unused, since a clash can come from either
    // side. After "a", the name "a_mask" is taken and becomes "a_mask_2"; after "a_mask", it is
    // "a" that cannot have its mask's name and becomes "a_2".
    auto free = [&](const std::string &id) {
        if (taken.count(id)) return false;
        for (const std::string &n : setnames(id))
            if (taken.count(n)) return false;
        return true;
    };
    // The table's own names first: NAME, NAME_count, NAME_entry.
    claim(set);
    std::vector<std::string> ids;
    renamed.clear();
    for (const std::string &name : names) {
        std::string id = assembler ? asmidentifier(name) : cidentifier(name), chosen = id;
        // Each try starts again from id, so three files giving "sun" become sun, sun_2 and sun_3,
        // not sun_2_3. The loop ends because only finitely many names are taken.
        for (int n = 2; !free(chosen); ++n) chosen = id + "_" + std::to_string(n);
        claim(chosen);
        ids.push_back(chosen);
        // Pushed for every icon, changed or not, so that renamed[i] belongs to ids[i].
        renamed.push_back(chosen == id ? "" : id);
    }
    return ids;
}

// Wraps the one icon in a seticon so that a single icon and a set share cwriter::icon and come out
// alike.
std::vector<uint8_t> icontoc(const iconpicture &icon, const std::string &name, bool header,
                             const convertoptions &options) {
    seticon one;
    one.id = cidentifier(name);
    one.icon = icon;
    if (options.clear) one.clear = *options.clear;
    if (options.maskpicture) {
        one.mask = *options.maskpicture, one.masked = true;
        // A 15 in the mask is a see-through pixel, which clear marks with 1: the mask pixels 15,
        // 0, 15 add 1, 0, 1.
        for (uint8_t p : one.mask.pixels) one.clear.push_back(p == 15);
    }
    // Needed only for the byte count in the heading; c.icon lays the pixels out again for the
    // array.
    std::vector<uint8_t> data = layoutbytes(icon, options.layout);
    cwriter c(options, header);
    std::string guard = upper(one.id) + "_ICON_H";
    c.text += "/* " + std::to_string(icon.width) + " x " + std::to_string(icon.height) + " icon, " +
              std::to_string(data.size()) + " " + layoutwords(options.layout) + " */\n";
    if (header) c.text += "#ifndef " + guard + "\n#define " + guard + "\n";
    // uint8_t and uint16_t need this header; unsigned char does not.
    if (options.element != ELEMENT_UNSIGNED_CHAR) c.text += "\n#include <stdint.h>\n";
    c.icon(one);
    if (header) c.text += "\n#endif\n";
    return std::vector<uint8_t>(c.text.begin(), c.text.end());
}

// The identifiers in icons are used as they stand, so they must already be clear of one another
// and of the table's names, as setidentifiers makes them.
std::vector<uint8_t> settoc(const std::vector<seticon> &icons, const std::string &name, bool header,
                            const convertoptions &options) {
    std::string set = cidentifier(name);
    cwriter c(options, header);
    // The first icon decides for the whole table, so all icons must agree: an entry of a masked
    // table names ID_mask, which is written only for a masked icon.
    bool masked = !icons.empty() && icons[0].masked;
    c.text += "/* " + std::to_string(icons.size()) + (icons.size() == 1 ? " icon, " : " icons, ") +
              layoutwords(options.layout) + "; the table " + set + " names each */\n";
    // Ends in _ICONS_H where a single icon's guard ends in _ICON_H, so a set and an icon of the
    // same name can be included together.
    std::string guard = upper(set) + "_ICONS_H";
    if (header) c.text += "#ifndef " + guard + "\n#define " + guard + "\n";
    if (options.element != ELEMENT_UNSIGNED_CHAR) c.text += "\n#include <stdint.h>\n";
    // The arrays must come before the table, whose entries name them.
    for (const seticon &one : icons) c.icon(one);
    // The table's entry: its layout is the same in the assembler output.
    std::string type = c.type;
    c.text += "\n";
    // The order of the members must match the order of the values in each entry below, which are
    // given by position.
    c.text += "struct " + set + "_entry {\n    const char *name;\n    unsigned int width;\n" +
              "    unsigned int height;\n    const " + type + " *data;\n" +
              (masked ? "    const " + type + " *mask;\n" : "") + "};\n";
    c.number(set + "_count", icons.size());
    c.text += c.storage + "struct " + set + "_entry " + set + "[" + std::to_string(icons.size()) +
              "] = {\n";
    // A masked 32 x 16 icon gives {"sun", 32, 16, sun, sun_mask}. The identifier goes between the
    // quotes without escapes, which relies on it holding only letters, digits and underscores.
    for (const seticon &one : icons)
        c.text += "    {\"" + one.id + "\", " + std::to_string(one.icon.width) + ", " +
                  std::to_string(one.icon.height) + ", " + one.id +
                  (masked ? ", " + one.id + "_mask" : "") + "},\n";
    c.text += "};\n";
    if (header) c.text += "\n#endif\n";
    return std::vector<uint8_t>(c.text.begin(), c.text.end());
}

// Always true: making the text has no way to refuse an icon, so the reason is left unnamed and
// untouched. What out held before is replaced.
bool formatproc::writecsource(const iconpicture &icon, const convertoptions &options,
                              const std::string &name, std::vector<uint8_t> &out, std::string &) {
    out = icontoc(icon, name, false, options);
    return true;
}

// Also reached from writeicon when C is asked for with its header flag.
bool formatproc::writecheader(const iconpicture &icon, const convertoptions &options,
                              const std::string &name, std::vector<uint8_t> &out, std::string &) {
    out = icontoc(icon, name, true, options);
    return true;
}

// name serves only for the table here; each icon brings its own identifier.
bool formatproc::writecsourceset(const std::vector<seticon> &icons, const convertoptions &options,
                                 const std::string &name, std::vector<uint8_t> &out,
                                 std::string &) {
    out = settoc(icons, name, false, options);
    return true;
}

// The same text as the source set, but with static const storage and the guard around it.
bool formatproc::writecheaderset(const std::vector<seticon> &icons, const convertoptions &options,
                                 const std::string &name, std::vector<uint8_t> &out,
                                 std::string &) {
    out = settoc(icons, name, true, options);
    return true;
}
