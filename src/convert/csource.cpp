// An icon as C: the bytes of its icon file as an array of unsigned char, with its width, height
// and length, ready to compile into the program that shows it. A header holds the same
// definitions behind an include guard, for a program that includes it once.
#include <cctype>
#include <cstdio>

#include "convert/convert.h"

namespace {

const char *const KEYWORDS[] = {
    "auto",     "break",  "case",   "char",     "const",    "continue", "default",  "do",
    "double",   "else",   "enum",   "extern",   "float",    "for",      "goto",     "if",
    "inline",   "int",    "long",   "register", "restrict", "return",   "short",    "signed",
    "sizeof",   "static", "struct", "switch",   "typedef",  "union",    "unsigned", "void",
    "volatile", "while",  "bool",   "true",     "false",    "main"};

}  // namespace

std::string cidentifier(const std::string &name) {
    size_t slash = name.rfind('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    std::string id;
    for (char c : base) {
        unsigned char u = static_cast<unsigned char>(c);
        id += std::isalnum(u) && u < 128 ? static_cast<char>(std::tolower(u)) : '_';
    }
    bool keyword = false;
    for (const char *k : KEYWORDS) keyword = keyword || id == k;
    if (keyword || id.empty() || std::isdigit(static_cast<unsigned char>(id[0]))) id = "icon_" + id;
    return id;
}

std::vector<uint8_t> icontoc(const iconpicture &icon, const std::string &name, bool header) {
    std::vector<uint8_t> file = encodeicon(icon);
    std::string id = cidentifier(name), text;
    std::string guard;
    for (char c : id) guard += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    guard += "_ICON_H";
    char line[160];
    std::snprintf(line, sizeof line, "/* %d x %d icon, %zu bytes of icon file */\n", icon.width,
                  icon.height, file.size());
    text += line;
    if (header) text += "#ifndef " + guard + "\n#define " + guard + "\n";
    std::snprintf(line, sizeof line,
                  "\nconst unsigned int %s_width = %d;\nconst unsigned int %s_height = %d;\n"
                  "const unsigned int %s_size = %zu;\nconst unsigned char %s[%zu] = {\n",
                  id.c_str(), icon.width, id.c_str(), icon.height, id.c_str(), file.size(),
                  id.c_str(), file.size());
    text += line;
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < file.size(); ++i) {
        text += i % 12 == 0 ? "   " : "";
        text += " 0x";
        text += digits[file[i] >> 4];
        text += digits[file[i] & 15];
        text += ',';
        if (i % 12 == 11 || i + 1 == file.size()) text += '\n';
    }
    text += "};\n";
    if (header) text += "\n#endif\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}
