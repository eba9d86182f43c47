// An icon as assembler data, for NASM (.asm) and GNU as (.s): labelled 16-bit words with its
// width, height and length in bytes, then its pixels in the chosen layout as bytes or words.
// The data goes into the read-only data section with every label exported (NASM's global with
// the data's size where the object format has sizes, GNU as's .globl with .type and .size), so
// that the object links into a program that declares the labels extern; the section the
// including file was in is taken up again at the end. The include-only form names no section
// and exports nothing: the data goes where the including file puts it. The labels are the C
// identifiers, kept clear of register names and the assemblers' own words.
#include <string>

#include "convert/formats.h"

namespace {

// Turns one icon into assembler source text held in memory, leaving the writing of files to the
// caller. Both writers go through icontoasm and differ only in the flag that picks the directives
// and comment style. That function takes the pixel bytes from layoutbytes, makes one safe base
// label, and derives every other label from it by a suffix. The text is built strictly in order,
// and nothing is kept between calls.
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

}  // namespace

// A name is compared whole with the reserved words, so ax becomes icon_ax while axe stays as it
// is. The prefix goes on before any suffix is added, so all labels of one icon share it.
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
        // At least one digit must follow the prefix, and after the digits only nothing or a single
        // d, w or b may come: r10d is reserved, r2d2 and kb are not. The number itself has no
        // upper limit, so r99 is prefixed too.
        return end > p.size() && (rest.empty() || rest == "d" || rest == "w" || rest == "b");
    };
    bool reserved = numbered("r") || numbered("st") || numbered("mm") || numbered("xmm") ||
                    numbered("ymm") || numbered("zmm") || numbered("k") || numbered("cr") ||
                    numbered("dr") || numbered("tr");
    for (const char *k : ASMRESERVED) reserved = reserved || core == k;
    return reserved ? "icon_" + id : id;
}

namespace {

const char HEXDIGITS[] = "0123456789abcdef";

// Zero-padded to exactly the given number of digits, highest first; higher bits are dropped. With
// 4 digits the shifts run 12, 8, 4, 0, so 0x1b gives 0x001b.
std::string hexvalue(unsigned value, int digits) {
    std::string s = "0x";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        s += HEXDIGITS[(value >> shift) & 15];
    return s;
}

// The assembler text of icons, for NASM or GNU as.
struct asmwriter {
    const convertoptions &options;
    bool gas, words, linkable;
    std::string word, list, text;

    asmwriter(const convertoptions &o, bool g)
        : options(o),
          gas(g),
          words(o.element == ELEMENT_UINT16),
          linkable(!o.includeonly),
          word(g ? "\t.2byte " : "\tdw "),
          list(words ? word
               : g   ? "\t.byte "
                     : "\tdb ") {}

    void comment(const std::string &line) {
        text += gas ? "/* " + line + " */\n" : "; " + line + "\n";
    }
    // The file's start: NASM's export macro (ELF symbols carry a size, other formats' none),
    // then the section.
    void begin() {
        if (!linkable) return;
        if (gas) {
            text += "\t.pushsection .rodata\n";
            return;
        }
        const char *elf[] = {"elf32", "elf64", "elfx32"};
        for (int k = 0; k < 3; ++k)
            text += std::string(k == 0 ? "%ifidn" : "%elifidn") + " __OUTPUT_FORMAT__, " + elf[k] +
                    "\n%define pixomat_elf\n";
        text +=
            "%endif\n%ifnmacro pixomat_global\n%macro pixomat_global 2\n%ifdef pixomat_elf\n"
            "\tglobal %1:data %2\n%else\n\tglobal %1\n%endif\n%endmacro\n%endif\n"
            "\t[section .rodata]\n";
    }
    // The addresses of a set's table: relocated when the program is loaded, so in ELF's
    // section for data made read-only after that, else among the data.
    void addresses() {
        if (!linkable) return;
        text += gas ? "\t.section .data.rel.ro, \"aw\"\n"
                    : "%ifdef pixomat_elf\n\t[section .data.rel.ro progbits alloc write noexec "
                      "align=8]\n%else\n\t[section .data]\n%endif\n";
    }
    // The end: an ELF object says that it needs no executable stack; the including file's
    // section is taken up again.
    void end() {
        if (!linkable) return;
        text += gas ? "\t.section .note.GNU-stack, \"\", @progbits\n\t.popsection\n"
                    : "%ifdef pixomat_elf\n\t[section .note.GNU-stack noalloc noexec nowrite "
                      "progbits]\n%endif\n\t__SECT__\n";
    }
    void label(const std::string &name, size_t size) {
        if (linkable) {
            if (gas)
                text += "\t.globl " + name + "\n\t.type " + name + ", @object\n\t.size " + name +
                        ", " + std::to_string(size) + "\n";
            else
                text += "\tpixomat_global " + name + ", " + std::to_string(size) + "\n";
        }
        text += name + ":\n";
    }
    void number(const std::string &name, size_t value) {
        label(name, 2);
        text += word + std::to_string(value) + "\n";
    }
    size_t elementcount(size_t bytes) const { return words ? (bytes + 1) / 2 : bytes; }
    void elements(const std::vector<uint8_t> &bytes) {
        size_t count = elementcount(bytes.size());
        const size_t perline = words ? 8 : 12;
        for (size_t i = 0; i < count; ++i) {
            text += i % perline == 0 ? list : ", ";
            if (words) {
                unsigned lo = bytes[2 * i], hi = 2 * i + 1 < bytes.size() ? bytes[2 * i + 1] : 0;
                text += hexvalue(hi << 8 | lo, 4);
            } else {
                text += hexvalue(bytes[i], 2);
            }
            if (i % perline == perline - 1 || i + 1 == count) text += '\n';
        }
    }
    void block(const std::string &name, const std::vector<uint8_t> &bytes) {
        label(name, elementcount(bytes.size()) * (words ? 2 : 1));
        elements(bytes);
    }
    void icon(const seticon &one) {
        std::vector<uint8_t> data = layoutbytes(one.icon, options.layout);
        number(one.id + "_width", static_cast<size_t>(one.icon.width));
        number(one.id + "_height", static_cast<size_t>(one.icon.height));
        number(one.id + "_size", data.size());
        block(one.id, data);
        if (one.masked) block(one.id + "_mask", layoutbytes(one.mask, options.layout));
        if (!options.shifts) return;
        std::vector<iconpicture> copies, masks;
        shiftedcopies(one.icon, one.clear, options.shifts, copies, masks);
        comment(std::to_string(options.shifts) + " copies shifted right by " +
                std::to_string(8 / options.shifts) + " pixels more each, " +
                std::to_string(copies[0].width) + " pixels wide, with their masks");
        size_t size = layoutbytes(copies[0], options.layout).size();
        number(one.id + "_shifts", static_cast<size_t>(options.shifts));
        number(one.id + "_shifted_width", static_cast<size_t>(copies[0].width));
        number(one.id + "_shifted_size", size);
        for (const auto *all : {&copies, &masks}) {
            size_t each = elementcount(size) * (words ? 2 : 1);
            label(one.id + (all == &copies ? "_shifted" : "_shifted_mask"), each * all->size());
            for (const iconpicture &c : *all) elements(layoutbytes(c, options.layout));
        }
    }
};

}  // namespace

std::vector<uint8_t> icontoasm(const iconpicture &icon, const std::string &name, bool gas,
                               const convertoptions &options) {
    seticon one;
    one.id = asmidentifier(name);
    one.icon = icon;
    if (options.clear) one.clear = *options.clear;
    if (options.maskpicture) {
        one.mask = *options.maskpicture, one.masked = true;
        for (uint8_t p : one.mask.pixels) one.clear.push_back(p == 15);
    }
    asmwriter a(options, gas);
    size_t size = layoutbytes(icon, options.layout).size();
    const char *what = options.layout == LAYOUT_PLANAR   ? "bytes of icon file"
                       : options.layout == LAYOUT_LINEAR ? "bytes, one a pixel"
                                                         : "bytes, two pixels a byte";
    a.comment(std::to_string(icon.width) + " x " + std::to_string(icon.height) + " icon, " +
              std::to_string(size) + " " + what + (a.words ? ", as little-endian words" : ""));
    a.begin();
    a.icon(one);
    a.end();
    return std::vector<uint8_t>(a.text.begin(), a.text.end());
}

std::vector<uint8_t> settoasm(const std::vector<seticon> &icons, const std::string &name, bool gas,
                              const convertoptions &options) {
    std::string set = asmidentifier(name);
    asmwriter a(options, gas);
    bool masked = !icons.empty() && icons[0].masked;
    a.comment(std::to_string(icons.size()) + (icons.size() == 1 ? " icon" : " icons") +
              (a.words ? ", as little-endian words" : "") + "; the table " + set +
              " names each: " + (masked ? "five" : "four") +
              " fields an icon, the address of its name, its width and height as 32-bit words, "
              "the address of its data" +
              (masked ? " and of its mask" : ""));
    a.begin();
    for (const seticon &one : icons) a.icon(one);
    for (const seticon &one : icons) {
        a.text += one.id + "_name:\n";
        a.text += (gas ? "\t.asciz \"" : "\tdb \"") + one.id + (gas ? "\"\n" : "\", 0\n");
    }
    a.label(set + "_count", 4);
    a.text += (gas ? "\t.4byte " : "\tdd ") + std::to_string(icons.size()) + "\n";
    // Addresses as wide as the target's: .dc.a in GNU as, dq or dd by NASM's bits.
    std::string address = gas ? "\t.dc.a " : "\tpixomat_address ";
    if (!gas)
        a.text +=
            "%ifnmacro pixomat_address\n%macro pixomat_address 1\n%if __BITS__ == 64\n"
            "\tdq %1\n%else\n\tdd %1\n%endif\n%endmacro\n%endif\n";
    a.addresses();
    a.text += gas ? "\t.balign 8\n" : "\talign 8, db 0\n";
    if (a.linkable)
        a.text += gas ? "\t.globl " + set + "\n\t.type " + set + ", @object\n"
                      : "\tpixomat_global " + set + ", " + set + ".end - " + set + "\n";
    a.text += set + ":\n";
    for (const seticon &one : icons) {
        a.text += address + one.id + "_name\n";
        a.text += (gas ? "\t.4byte " : "\tdd ") + std::to_string(one.icon.width) + ", " +
                  std::to_string(one.icon.height) + "\n";
        a.text += address + one.id + "\n";
        if (masked) a.text += address + one.id + "_mask\n";
    }
    if (gas && a.linkable) a.text += "\t.size " + set + ", . - " + set + "\n";
    if (!gas) a.text += ".end:\n";
    a.end();
    return std::vector<uint8_t>(a.text.begin(), a.text.end());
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

bool formatproc::writenasmset(const std::vector<seticon> &icons, const convertoptions &options,
                              const std::string &name, std::vector<uint8_t> &out, std::string &) {
    out = settoasm(icons, name, false, options);
    return true;
}

bool formatproc::writegasset(const std::vector<seticon> &icons, const convertoptions &options,
                             const std::string &name, std::vector<uint8_t> &out, std::string &) {
    out = settoasm(icons, name, true, options);
    return true;
}
