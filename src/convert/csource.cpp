// An icon as C: its pixels as an array (the icon file's own bytes by default, or one byte a
// pixel, or two pixels a byte), with its width, height and length, ready to compile into the
// program that shows it. A source file defines them for the program to declare; a header
// holds them as static const data behind an include guard, so that one file is all a program
// needs and any number of its files may include it (each file that uses the data keeps one
// copy; compilers drop it from the files that do not).
#include <cctype>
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

std::string hexbyte(unsigned value) {
    return std::string("0x") + HEXDIGITS[(value >> 4) & 15] + HEXDIGITS[value & 15];
}

std::string hexword(unsigned value) {
    return hexbyte(value >> 8) + std::string(hexbyte(value)).substr(2);
}

}  // namespace

std::string cidentifier(const std::string &name) {
    size_t slash = name.rfind('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    std::string id;
    for (char c : base) {
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) && u < 128)
            id += static_cast<char>(std::tolower(u));
        else if (id.empty() || id.back() != '_' || u == '_')
            id += '_';
    }
    bool reserved = id.empty() || std::isdigit(static_cast<unsigned char>(id[0])) || id[0] == '_';
    for (const char *k : RESERVED) reserved = reserved || id == k;
    if (reserved) id = "icon_" + id;
    return id;
}

std::vector<uint8_t> layoutbytes(const iconpicture &icon, datalayout layout) {
    if (layout == LAYOUT_PLANAR) return encodeicon(icon);
    if (layout == LAYOUT_LINEAR) return icon.pixels;
    size_t rowbytes = (static_cast<size_t>(icon.width) + 1) / 2;
    std::vector<uint8_t> out(rowbytes * icon.height, 0);
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) {
            uint8_t p = icon.pixels[static_cast<size_t>(y) * icon.width + x] & 15;
            out[y * rowbytes + x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? p << 4 : p);
        }
    return out;
}

std::vector<uint8_t> icontoc(const iconpicture &icon, const std::string &name, bool header,
                             const convertoptions &options) {
    std::vector<uint8_t> data = layoutbytes(icon, options.layout);
    std::string id = cidentifier(name), text, guard;
    for (char c : id) guard += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    guard += "_ICON_H";
    const char *what = options.layout == LAYOUT_PLANAR   ? "bytes of icon file"
                       : options.layout == LAYOUT_LINEAR ? "bytes, one a pixel"
                                                         : "bytes, two pixels a byte";
    text += "/* " + std::to_string(icon.width) + " x " + std::to_string(icon.height) + " icon, " +
            std::to_string(data.size()) + " " + what + " */\n";
    if (header) text += "#ifndef " + guard + "\n#define " + guard + "\n";
    bool words = options.element == ELEMENT_UINT16;
    if (options.element != ELEMENT_UNSIGNED_CHAR) text += "\n#include <stdint.h>\n";
    const char *type = words                              ? "uint16_t"
                       : options.element == ELEMENT_UINT8 ? "uint8_t"
                                                          : "unsigned char";
    std::string storage = header ? "static const " : "const ";
    text += "\n" + storage + "unsigned int " + id + "_width = " + std::to_string(icon.width) +
            ";\n" + storage + "unsigned int " + id + "_height = " + std::to_string(icon.height) +
            ";\n" + storage + "unsigned int " + id + "_size = " + std::to_string(data.size()) +
            ";\n";
    auto array = [&](const std::string &label, const std::vector<uint8_t> &bytes) {
        size_t elements = words ? (bytes.size() + 1) / 2 : bytes.size();
        text += storage + type + " " + label + "[" + std::to_string(elements) + "] = {\n";
        const size_t perline = words ? 8 : 12;
        for (size_t i = 0; i < elements; ++i) {
            text += i % perline == 0 ? "   " : "";
            if (words) {
                unsigned lo = bytes[2 * i], hi = 2 * i + 1 < bytes.size() ? bytes[2 * i + 1] : 0;
                text += ' ';
                text += hexword(hi << 8 | lo);
            } else {
                text += ' ';
                text += hexbyte(bytes[i]);
            }
            text += ',';
            if (i % perline == perline - 1 || i + 1 == elements) text += '\n';
        }
        text += "};\n";
    };
    array(id, data);
    // The mask in the same layout: put with AND before the picture is put with OR.
    if (options.maskpicture) {
        text += "\n";
        array(id + "_mask", layoutbytes(*options.maskpicture, options.layout));
    }
    if (header) text += "\n#endif\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool formatproc::writecsource(const iconpicture &icon, const convertoptions &options,
                              const std::string &name, std::vector<uint8_t> &out, std::string &) {
    out = icontoc(icon, name, false, options);
    return true;
}

bool formatproc::writecheader(const iconpicture &icon, const convertoptions &options,
                              const std::string &name, std::vector<uint8_t> &out, std::string &) {
    out = icontoc(icon, name, true, options);
    return true;
}
