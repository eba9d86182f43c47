// An icon as assembler data, for NASM (.asm) and GNU as (.s): labelled 16-bit words with its
// width, height and length in bytes, then its pixels in the chosen layout as bytes or words.
// No section is named, so the data goes where the including file puts it. The labels are the C
// identifiers, kept clear of register names and the assemblers' own words.
#include <string>

#include "convert/formats.h"

namespace {

const char *const ASMRESERVED[] = {
    "al",      "ah",       "ax",        "eax",     "rax",    "bl",       "bh",     "bx",
    "ebx",     "rbx",      "cl",        "ch",      "cx",     "ecx",      "rcx",    "dl",
    "dh",      "dx",       "edx",       "rdx",     "si",     "sil",      "esi",    "rsi",
    "di",      "dil",      "edi",       "rdi",     "sp",     "spl",      "esp",    "rsp",
    "bp",      "bpl",      "ebp",       "rbp",     "cs",     "ds",       "es",     "fs",
    "gs",      "ss",       "ip",        "eip",     "rip",    "cr0",      "cr2",    "cr3",
    "cr4",     "dr0",      "dr1",       "dr2",     "dr3",    "dr6",      "dr7",    "st",
    "db",      "dw",       "dd",        "dq",      "dt",     "do",       "dy",     "dz",
    "resb",    "resw",     "resd",      "resq",    "rest",   "reso",     "resy",   "resz",
    "times",   "equ",      "section",   "segment", "bits",   "use16",    "use32",  "use64",
    "org",     "align",    "alignb",    "global",  "extern", "common",   "static", "incbin",
    "byte",    "word",     "dword",     "qword",   "tword",  "oword",    "yword",  "zword",
    "far",     "near",     "short",     "strict",  "seg",    "wrt",      "abs",    "rel",
    "nosplit", "cpu",      "default",   "float",   "struc",  "endstruc", "istruc", "iend",
    "at",      "absolute", "sectalign", "to"};

std::string asmidentifier(const std::string &name) {
    std::string id = cidentifier(name);
    std::string core = id;
    // Numbered registers: r8 to r15 with their parts, st0, mm0, xmm0, ymm0, zmm0 and k0 on.
    auto numbered = [&](const char *prefix) {
        std::string p = prefix;
        if (core.compare(0, p.size(), p) != 0 || core.size() == p.size()) return false;
        size_t end = p.size();
        while (end < core.size() && core[end] >= '0' && core[end] <= '9') ++end;
        std::string rest = core.substr(end);
        return end > p.size() && (rest.empty() || rest == "d" || rest == "w" || rest == "b");
    };
    bool reserved = numbered("r") || numbered("st") || numbered("mm") || numbered("xmm") ||
                    numbered("ymm") || numbered("zmm") || numbered("k") || numbered("cr") ||
                    numbered("dr") || numbered("tr");
    for (const char *k : ASMRESERVED) reserved = reserved || core == k;
    return reserved ? "icon_" + id : id;
}

const char HEXDIGITS[] = "0123456789abcdef";

std::string hexvalue(unsigned value, int digits) {
    std::string s = "0x";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        s += HEXDIGITS[(value >> shift) & 15];
    return s;
}

}  // namespace

std::vector<uint8_t> icontoasm(const iconpicture &icon, const std::string &name, bool gas,
                               const convertoptions &options) {
    std::vector<uint8_t> data = layoutbytes(icon, options.layout);
    std::string id = asmidentifier(name);
    bool words = options.element == ELEMENT_UINT16;
    const char *what = options.layout == LAYOUT_PLANAR   ? "bytes of icon file"
                       : options.layout == LAYOUT_LINEAR ? "bytes, one a pixel"
                                                         : "bytes, two pixels a byte";
    std::string comment = std::to_string(icon.width) + " x " + std::to_string(icon.height) +
                          " icon, " + std::to_string(data.size()) + " " + what +
                          (words ? ", as little-endian words" : "");
    const std::string word = gas ? "\t.2byte " : "\tdw ";
    const std::string list = words ? word : gas ? "\t.byte " : "\tdb ";
    std::string text = gas ? "/* " + comment + " */\n" : "; " + comment + "\n";
    text += id + "_width:\n" + word + std::to_string(icon.width) + "\n";
    text += id + "_height:\n" + word + std::to_string(icon.height) + "\n";
    text += id + "_size:\n" + word + std::to_string(data.size()) + "\n";
    auto block = [&](const std::string &label, const std::vector<uint8_t> &bytes) {
        text += label + ":\n";
        size_t elements = words ? (bytes.size() + 1) / 2 : bytes.size();
        const size_t perline = words ? 8 : 12;
        for (size_t i = 0; i < elements; ++i) {
            text += i % perline == 0 ? list : ", ";
            if (words) {
                unsigned lo = bytes[2 * i], hi = 2 * i + 1 < bytes.size() ? bytes[2 * i + 1] : 0;
                text += hexvalue(hi << 8 | lo, 4);
            } else {
                text += hexvalue(bytes[i], 2);
            }
            if (i % perline == perline - 1 || i + 1 == elements) text += '\n';
        }
    };
    block(id, data);
    if (options.maskpicture) block(id + "_mask", layoutbytes(*options.maskpicture, options.layout));
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool formatproc::writenasm(const iconpicture &icon, const convertoptions &options,
                           const std::string &name, std::vector<uint8_t> &out, std::string &) {
    out = icontoasm(icon, name, false, options);
    return true;
}

bool formatproc::writegas(const iconpicture &icon, const convertoptions &options,
                          const std::string &name, std::vector<uint8_t> &out, std::string &) {
    out = icontoasm(icon, name, true, options);
    return true;
}
