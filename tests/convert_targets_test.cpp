// pixomat-convert for the programs that use the icons, through the real binary: C from any file
// name compiled by the system's compiler (a source and a header included by two files), every
// pixel layout and element type compiled by cc and assembled by nasm and as with the bytes
// compared against the layouts worked out here, enlarged pictures shrunk on input, and Windows
// icon directories named in --info, in a conversion and at the editor's start-up.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "image/iconfile.h"
#include "platform/graphics.h"
#include "platform/palette.h"
#include "png/pngfile.h"
#include "testutil.h"

namespace {

using bytes = std::vector<uint8_t>;

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. The tests
// need this for names with spaces and non-ASCII bytes.
std::string quoted(const std::string &s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command in dir; its exit status.
int shell(const std::string &dir, const std::string &command) {
    // The && keeps the command from running in some other folder when the cd fails.
    int status = std::system(("cd " + quoted(dir) + " && " + command).c_str());
    // A command ended by a signal has no exit status; -1 stands for that and matches none of the
    // values the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

runresult runconvert(const std::string &dir, const std::vector<std::string> &args) {
    // The environment variable lets another converter binary be tested without a rebuild; when it
    // is unset, the path compiled in is used.
    const char *p = std::getenv("PIXOMAT_CONVERT");
    std::string command = quoted(p ? p : PIXOMAT_CONVERT_DEFAULT);
    for (const std::string &a : args) {
        command += ' ';
        command += quoted(a);
    }
    runresult r;
    // Both streams go to files in dir, and standard input is empty so that the converter cannot
    // wait for a terminal. The files are read and then removed, so they do not stay among the
    // test's own files.
    r.status = shell(dir, command + " > .stdout 2> .stderr < /dev/null");
    r.out = slurp(dir + "/.stdout");
    r.err = slurp(dir + "/.stderr");
    std::remove((dir + "/.stdout").c_str());
    std::remove((dir + "/.stderr").c_str());
    return r;
}

// Gives 3 at (0, 0), 10 at (1, 0) and 0 at (11, 0), in the range 0 to 15. The mask test relies on
// (0, 0) being neither 0 nor 15.
int pattern(int x, int y) {
    return (x * 7 + y * 11 + 3) & 15;
}

void writetext(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// ---- C from any file name ----

TEST(converttargets, cFromAnyFileNameCompilesAndItsHeaderLinksIntoTwoFiles) {
    // Each file name is paired with the identifier expected in its C output. Keywords, names of
    // the C library, and names that start with a digit or an underscore get icon_ in front;
    // capitals become small; a run of other bytes becomes one underscore, so "a - b" gives a_b and
    // the two bytes of an accented letter give caf_. A 200-letter name is not shortened.
    const struct {
        std::string file, identifier;
    } cases[] = {
        {"settings", "settings"},
        {"mouse_ptr", "mouse_ptr"},
        {"static", "icon_static"},
        {"while", "icon_while"},
        {"int", "icon_int"},
        {"1icon", "icon_1icon"},
        {"abcdefghij", "abcdefghij"},
        {"Mouse Ptr", "mouse_ptr"},
        {"main", "icon_main"},
        {"exit", "icon_exit"},
        {"index", "icon_index"},
        {"__x", "icon___x"},
        {"_x", "icon__x"},
        {"+", "icon__"},
        {"caf\xc3\xa9", "caf_"},
        {"a - b", "a_b"},
        {std::string(200, 'w'), std::string(200, 'w')},
    };
    tempdir dir;
    bytes file = encodeicon(makeicon(19, 4, pattern, {7, 8, 9}));
    writebytes(dir.file("IN.ICO"), file);
    const std::string cc = "cc -std=c99 -pedantic -Wall -Wextra -Werror ";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string &id = c.identifier;
        ASSERT_EQ(runconvert(dir.path, {"--force", "IN.ICO", c.file + ".c"}).status, 0);
        ASSERT_EQ(runconvert(dir.path, {"--force", "IN.ICO", c.file + ".h"}).status, 0);
        // The program declares the names itself and includes no header, so the .c file must define
        // them with external linkage and with exactly these types.
        writetext(dir.file("use.c"),
                  "#include <stdio.h>\n"
                  "extern const unsigned int " +
                      id + "_width, " + id + "_height, " + id +
                      "_size;\n"
                      "extern const unsigned char " +
                      id +
                      "[];\n"
                      "int main(void) {\n"
                      "    fprintf(stderr, \"%u %u\", " +
                      id + "_width, " + id +
                      "_height);\n"
                      "    fwrite(" +
                      id + ", 1, " + id +
                      "_size, stdout);\n"
                      "    return 0;\n}\n");
        // The generated file is quoted because names such as "Mouse Ptr.c" hold a space.
        ASSERT_EQ(shell(dir.path, cc + "use.c " + quoted(c.file + ".c") + " -o use"), 0);
        ASSERT_EQ(shell(dir.path, "./use > out.bin 2> out.txt"), 0);
        EXPECT_EQ(readbytes(dir.file("out.bin")), file);
        EXPECT_EQ(slurp(dir.file("out.txt")), "19 4");
        // The header twice in one file and once in each of two files of one program.
        std::string include = "#include \"" + c.file + ".h\"\n";
        // Including the header twice fails to compile unless it guards itself. The function uses
        // the first byte and the size, so the data is really referenced from this file.
        writetext(dir.file("one.c"), include + include + "unsigned one(void) { return " + id +
                                         "[0] + " + id + "_size; }\n");
        // Here sizeof is applied to the array, so the header must give its full type with its
        // length. The program then compares the sum from the other file with its own and exits
        // with 1 if they differ.
        writetext(dir.file("two.c"), "#include <stdio.h>\n" + include +
                                         "unsigned one(void);\n"
                                         "int main(void) {\n"
                                         "    fwrite(" +
                                         id + ", 1, sizeof " + id +
                                         ", stdout);\n"
                                         "    return one() == " +
                                         id + "[0] + " + id + "_size ? 0 : 1;\n}\n");
        // The generated .c file is left out of this link: the header alone must supply the data,
        // without duplicate symbols between the two files.
        ASSERT_EQ(shell(dir.path, cc + "one.c two.c -o both"), 0);
        ASSERT_EQ(shell(dir.path, "./both > both.bin"), 0);
        EXPECT_EQ(readbytes(dir.file("both.bin")), file);
    }
}

// ---- layouts, element types and assembler ----

// Two pixels a byte, the left one in the high nibble, each row starting a byte.
bytes packed(const iconpicture &icon) {
    bytes out;
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; x += 2) {
            int left = icon.pixels[static_cast<size_t>(y) * icon.width + x];
            // In an odd width the last byte of a row has no right pixel, and its low nibble is 0.
            // Row 0 of the 13-wide test icon starts 3, 10, which gives 0x3A, and ends with a lone
            // 7, which gives 0x70; each row takes 7 bytes.
            int right =
                x + 1 < icon.width ? icon.pixels[static_cast<size_t>(y) * icon.width + x + 1] : 0;
            out.push_back(static_cast<uint8_t>(left * 16 + right));
        }
    return out;
}

// Low byte first, as the assembled words are stored: 13 becomes 0D 00. Bits above the sixteenth
// are dropped.
bytes littleword(unsigned value) {
    return {static_cast<uint8_t>(value & 255), static_cast<uint8_t>(value >> 8)};
}

// For every pair of layout and element type the icon is written as C, nasm and as source. All
// three are built, and their bytes are compared with data made here from the icon.
TEST(converttargets, everyLayoutAndTypeCompilesAndAssemblesToItsBytes) {
    tempdir dir;
    iconpicture icon = makeicon(13, 5, pattern, {1, 2});
    writebytes(dir.file("IN.ICO"), encodeicon(icon));
    // For 13 x 5 pixels the linear data is 65 bytes and the packed data 5 * 7 = 35. Both lengths
    // are odd, which exercises the filling up to whole words.
    const struct {
        const char *layout;
        bytes data;
    } layouts[] = {{"planar", encodeicon(icon)}, {"linear", icon.pixels}, {"packed", packed(icon)}};
    const struct {
        const char *type;
        bool words;
    } types[] = {{"unsigned-char", false}, {"uint8_t", false}, {"uint16_t", true}};
    for (const auto &l : layouts)
        for (const auto &t : types) {
            SCOPED_TRACE(std::string(l.layout) + " " + t.type);
            bytes expected = l.data;
            // A 16-bit element cannot hold half a pair, so odd data gains a zero byte: 65 becomes
            // 66. The size reported by the outputs stays the unpadded 65, which is why later
            // checks use l.data.size() and not the length of expected.
            if (t.words && expected.size() % 2) expected.push_back(0);
            std::vector<std::string> options = {"--force", "--layout", l.layout, "--type", t.type};
            // The extension of the output name picks the format; everything else on the command
            // line is the same.
            for (const char *out : {"sprite.h", "sprite.asm", "sprite.s"}) {
                std::vector<std::string> args = options;
                args.insert(args.end(), {"IN.ICO", out});
                runresult r = runconvert(dir.path, args);
                ASSERT_EQ(r.status, 0) << r.err;
            }
            // One program serves all element types. It writes the low byte of each element and, if
            // the element has two bytes, the high byte after it, so the dump is in little-endian
            // order whatever the machine's own order is.
            writetext(
                dir.file("show.c"),
                "#include <stdio.h>\n#include \"sprite.h\"\n"
                "int main(void) {\n"
                "    unsigned i;\n"
                "    fprintf(stderr, \"%u %u %u\", sprite_width, sprite_height, sprite_size);\n"
                "    for (i = 0; i < sizeof sprite / sizeof sprite[0]; ++i) {\n"
                "        putchar(sprite[i] & 255);\n"
                "        if (sizeof sprite[0] == 2) putchar(sprite[i] >> 8);\n"
                "    }\n"
                "    return 0;\n}\n");
            ASSERT_EQ(shell(dir.path, "cc -std=c99 -pedantic -Wall -Wextra -Werror show.c -o show"),
                      0);
            ASSERT_EQ(shell(dir.path, "./show > c.bin 2> c.txt"), 0);
            EXPECT_EQ(readbytes(dir.file("c.bin")), expected);
            EXPECT_EQ(slurp(dir.file("c.txt")), "13 5 " + std::to_string(l.data.size()));
            // The assemblers' output: three words (width, height, length), then the data.
            bytes assembled = littleword(13);
            // The height and then the length of the data before padding complete the three words;
            // the length has to fit in 16 bits.
            for (unsigned w : {5u, static_cast<unsigned>(l.data.size())}) {
                bytes b = littleword(w);
                assembled.insert(assembled.end(), b.begin(), b.end());
            }
            assembled.insert(assembled.end(), expected.begin(), expected.end());
            // The flat format writes just the assembled bytes, with no object header to strip, so
            // the file can be compared directly.
            ASSERT_EQ(shell(dir.path, "nasm -Werror -f bin -o nasm.bin sprite.asm"), 0);
            EXPECT_EQ(readbytes(dir.file("nasm.bin")), assembled);
            // as makes an object file, so objcopy takes the bytes of its read-only data section
            // out of it. The result must equal nasm's, which also shows that the data lies in that
            // section and nothing else does.
            ASSERT_EQ(shell(dir.path,
                            "as --fatal-warnings -o gas.o sprite.s && objcopy -O binary -j "
                            ".rodata gas.o gas.bin"),
                      0);
            EXPECT_EQ(readbytes(dir.file("gas.bin")), assembled);
        }
}

// A file name that the assembler would read as a register or a directive must get the icon_
// prefix, while one that only looks similar must keep its name.
TEST(converttargets, assemblerLabelsStayClearOfRegistersAndDirectives) {
    tempdir dir;
    writebytes(dir.file("IN.ICO"), encodeicon(makeicon(3, 2, pattern)));
    // r8d is a register and changes; r8x is not one and stays. db and times are words of the
    // assembler itself.
    const struct {
        const char *name, *label;
    } cases[] = {{"ax", "icon_ax"},       {"r8d", "icon_r8d"},     {"db", "icon_db"},
                 {"xmm12", "icon_xmm12"}, {"times", "icon_times"}, {"arrow", "arrow"},
                 {"r8x", "r8x"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string label = c.label;
        ASSERT_EQ(runconvert(dir.path, {"--force", "IN.ICO", std::string(c.name) + ".asm"}).status,
                  0);
        ASSERT_EQ(runconvert(dir.path, {"--force", "IN.ICO", std::string(c.name) + ".s"}).status,
                  0);
        // The labels are used as operands, one of them inside brackets, before the file that
        // defines them is included. A label that was still called ax would be read as the register
        // here and not as an address.
        writetext(dir.file("use.asm"), "bits 16\n\tmov ax, [" + label + "_width]\n\tmov si, " +
                                           label + "\n%include \"" + c.name + ".asm\"\n");
        EXPECT_EQ(shell(dir.path, "nasm -Werror -f bin -o use.bin use.asm"), 0);
        // The same check in the syntax of as, with a 64-bit register for the address.
        writetext(dir.file("use.s"), "\tmovw " + label + "_width, %ax\n\tmov $" + label +
                                         ", %rsi\n.include \"" + c.name + ".s\"\n");
        EXPECT_EQ(shell(dir.path, "as --fatal-warnings -o use.o use.s"), 0);
    }
}

// ---- enlarged pictures ----

// The icon's colours as an indexed PNG enlarged n times, without the icon's chunk; the pixel
// (oddx, oddy) of the picture, when inside it, gets another colour.
bytes enlargedpng(const iconpicture &icon, int n, int oddx = -1, int oddy = -1) {
    int w = icon.width * n, h = icon.height * n;
    bytes big(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t c = icon.pixels[static_cast<size_t>(y / n) * icon.width + x / n];
            // Adding 1 and masking gives a colour that differs from c and is still one of the 16:
            // 15 turns into 0. The default position (-1, -1) matches no pixel, so the picture is
            // then a plain enlargement.
            big[static_cast<size_t>(y) * w + x] = x == oddx && y == oddy ? (c + 1) & 15 : c;
        }
    bytes out;
    std::string reason;
    EXPECT_TRUE(encodeindexedpng(w, h, big.data(), static_cast<size_t>(w), egapalette, EGA_COLOURS,
                                 4, {}, out, reason))
        << reason;
    return out;
}

// Each case converts a PNG without the icon's size chunk and compares the status, the exact
// message and the size of the resulting icon. The messages cover the hint, a picture not made of
// whole blocks, a block of mixed colours, and a size over the limit.
TEST(converttargets, scaleShrinksWholeBlocksOnInputAndAPlainEnlargementGetsAHint) {
    tempdir dir;
    iconpicture icon = makeicon(8, 5, pattern);
    writebytes(dir.file("big.png"), enlargedpng(icon, 3));
    // Pixel (7, 4) lies in the 3 x 3 block of icon pixel (7 / 3, 4 / 3) = (2, 1), whose corner is
    // at (6, 3). These are the two positions the error message has to give.
    writebytes(dir.file("odd.png"), enlargedpng(icon, 3, 7, 4));
    // Enlarged twice, the 100 x 90 icon is 200 x 180, over the limit of 192 x 174, and fits again
    // only when --scale 2 shrinks it.
    writebytes(dir.file("huge.png"), enlargedpng(makeicon(100, 90, pattern), 2));
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
        int width, height;  // of the icon written, 0 when none is
    } cases[] = {
        {{"big.png", "A.ICO"},
         0,
         "pixomat-convert: big.png: every 3 x 3 block is one colour, as in an icon enlarged 3 "
         "times without its size chunk (--scale 3 reads it as the 8 x 5 icon)\n",
         24,
         15},
        {{"--scale", "3", "big.png", "A.ICO"}, 0, "", 8, 5},
        {{"--scale", "2", "big.png", "A.ICO"},
         1,
         "pixomat-convert: big.png: --scale 2: the picture is 24 x 15, not made of whole 2 x 2 "
         "blocks\n",
         0,
         0},
        {{"--scale", "3", "odd.png", "A.ICO"},
         1,
         "pixomat-convert: odd.png: --scale 3: the 3 x 3 block at picture pixel (6, 3) (icon "
         "pixel (2, 1)) is not one colour\n",
         0,
         0},
        {{"huge.png", "A.ICO"},
         1,
         "pixomat-convert: huge.png: the picture is 200 x 180: Size too large. Width <= 192, "
         "Height <= 174.; every 2 x 2 block is one colour, as in an icon enlarged 2 times "
         "without its size chunk (--scale 2 reads it as the 100 x 90 icon)\n",
         0,
         0},
        {{"--scale", "2", "huge.png", "A.ICO"}, 0, "", 100, 90},
    };
    for (const auto &c : cases) {
        std::string shown;
        for (const std::string &a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        // The cases share one output name and most run without --force, so the icon of the case
        // before has to go. Its absence after a refusal then also proves that nothing was written.
        std::remove(dir.file("A.ICO").c_str());
        runresult r = runconvert(dir.path, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        // A width of 0 marks a refusal, and there is no icon to decode.
        if (!c.width) {
            EXPECT_FALSE(fileexists(dir.file("A.ICO")));
            continue;
        }
        bytes data = readbytes(dir.file("A.ICO"));
        iconpicture back;
        std::string reason;
        ASSERT_TRUE(decodeicon(data.data(), data.size(), back, reason)) << reason;
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        // Only the case read with --scale 3 yields the 8 x 5 icon itself; its pixels must equal
        // the source. The 24 x 15 and 100 x 90 results are checked by size.
        if (c.width == 8) {
            EXPECT_EQ(back.pixels, icon.pixels);
        }
    }
    // A PNG made by the converter carries its size and comes back without a word.
    ASSERT_EQ(runconvert(dir.path, {"--force", "--scale", "3", "A.ICO", "ours.png"}).status, 0);
    // A.ICO is still the 100 x 90 icon of the last case, so the last row of the table has to be
    // one that writes an icon. No --scale is given on the way back, and the enlarged picture must
    // not draw the hint.
    runresult r = runconvert(dir.path, {"--force", "ours.png", "B.ICO"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// ---- masks for transparent sprites ----

bool holes(int x, int y) {
    // The whole first column is open, and in each row every fifth pixel, moved by two from row to
    // row. Both the edge and the inside of the sprite are therefore see-through in places: (0, 0),
    // (5, 0) and (3, 1) are holes.
    return (x + 2 * y) % 5 == 0 || x == 0;
}

int background(int x, int y) {
    return (x * 3 + y * 5 + 1) & 15;
}

// The sprite is followed through every form its mask can take: two icons, a batch of PCX files, C
// and assembler arrays, and back into one PNG with alpha.
TEST(converttargets, aMaskPutWithAndThenThePictureWithOrShowTheSpriteOverAnyBackground) {
    tempdir dir;
    // Neither the width 21 nor the position 37 is a multiple of 8, so the pictures start and end
    // inside a screen byte.
    const int w = 21, h = 9, left = 37, top = 11;
    writenetpbm(dir.file("sprite.pam"), w, h, pattern, holes);
    ASSERT_EQ(shell(dir.path, "convert sprite.pam sprite.png"), 0);
    runresult r = runconvert(dir.path, {"--mask", "sprite.png", "SPRITE.ICO"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The mask goes to a second file whose name is that of the picture with -mask before the
    // extension.
    bytes picture = readbytes(dir.file("SPRITE.ICO")),
          mask = readbytes(dir.file("SPRITE-mask.ICO"));
    startheadless();
    // The background is painted on all sides of the sprite's place as well as under it, and it
    // must be complete before the two putimage calls combine with it.
    for (int y = 0; y < h + 2 * top; ++y)
        for (int x = 0; x < w + 2 * left; ++x) putpixel(x, y, background(x, y));
    // The mask is 15 in a hole and 0 elsewhere. AND keeps the background b in holes and blackens
    // the rest; OR then adds the picture, which is 0 in holes: b | 0 = b and 0 | c = c. In the
    // opposite order the mask would wipe the sprite out again.
    putimage(left, top, mask.data(), AND_PUT);
    putimage(left, top, picture.data(), OR_PUT);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int expected = holes(x, y) ? background(left + x, top + y) : pattern(x, y);
            // Mismatches are counted over the 189 pixels, so a failure prints one number, and the
            // headless screen is closed before the check.
            wrong += getpixel(left + x, top + y) != expected;
        }
    stopheadless();
    EXPECT_EQ(wrong, 0);

    // A BMP with alpha gives the same two icons.
    ASSERT_EQ(shell(dir.path, "convert sprite.pam -type TrueColorAlpha BMP:sprite.bmp"), 0);
    r = runconvert(dir.path, {"--mask", "sprite.bmp", "FROMBMP.ICO"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readbytes(dir.file("FROMBMP.ICO")), picture);
    EXPECT_EQ(readbytes(dir.file("FROMBMP-mask.ICO")), mask);

    // A batch writes each mask beside its picture, here as PCX files, read back as the same.
    ASSERT_EQ(shell(dir.path, "cp sprite.png a.png && cp sprite.bmp b.bmp"), 0);
    // The inputs have different stems, a and b, so their outputs do not collide in the folder; -j
    // 2 lets both be converted at once.
    r = runconvert(dir.path, {"--mask", "--to", "pcx", "-j", "2", "-o", "out", "a.png", "b.bmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *name : {"out/a", "out/b"}) {
        SCOPED_TRACE(name);
        // Writing std::pair out in the first element fixes the type of the list, so that the
        // second can be a plain pair of braces. Each suffix goes with the icon its file must turn
        // back into.
        for (const auto &[suffix, icon] : {std::pair{".pcx", &picture}, {"-mask.pcx", &mask}}) {
            std::remove(dir.file("BACK.ICO").c_str());
            ASSERT_EQ(runconvert(dir.path, {std::string(name) + suffix, "BACK.ICO"}).status, 0);
            EXPECT_EQ(readbytes(dir.file("BACK.ICO")), *icon) << suffix;
        }
    }
    // Again: a picture or its mask already there skips the input.
    std::remove(dir.file("out/a.pcx").c_str());
    // Only out/a.pcx was removed. For a the mask is therefore what stands in the way, for b the
    // picture; neither input is converted, and out/a.pcx is not written again. Skipping is not an
    // error in a batch, so the status is 0.
    r = runconvert(dir.path, {"--mask", "--to", "pcx", "-o", "out", "a.png", "b.bmp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "pixomat-convert: out/a-mask.pcx: exists already, skipped (--force replaces it)\n"
              "pixomat-convert: out/b.pcx: exists already, skipped (--force replaces it)\n"
              "pixomat-convert: 0 files converted, 2 skipped (existing)\n");

    // Both arrays in C and in assembler, the same bytes as the two icon files.
    ASSERT_EQ(runconvert(dir.path, {"--mask", "sprite.png", "sprite.h"}).status, 0);
    ASSERT_EQ(runconvert(dir.path, {"--mask", "sprite.png", "sprite.asm"}).status, 0);
    // The picture goes to stdout and the mask to stderr, so a single run fills two files. sizeof
    // needs the complete array types from the header.
    writetext(dir.file("dump.c"),
              "#include <stdio.h>\n#include \"sprite.h\"\n"
              "int main(void) {\n"
              "    fwrite(sprite, 1, sizeof sprite, stdout);\n"
              "    fwrite(sprite_mask, 1, sizeof sprite_mask, stderr);\n"
              "    return 0;\n}\n");
    ASSERT_EQ(shell(dir.path,
                    "cc -std=c99 -Wall -Wextra -Werror dump.c -o dump && ./dump > "
                    "c.bin 2> cmask.bin"),
              0);
    EXPECT_EQ(readbytes(dir.file("c.bin")), picture);
    EXPECT_EQ(readbytes(dir.file("cmask.bin")), mask);
    ASSERT_EQ(shell(dir.path, "nasm -Werror -f bin -o nasm.bin sprite.asm"), 0);
    // Six zero bytes hold the place of the three leading words, which are not compared here. The
    // equal total length shows that the mask follows the picture directly, without words of its
    // own, and it keeps std::equal within both buffers.
    bytes both(6, 0);
    both.insert(both.end(), picture.begin(), picture.end());
    both.insert(both.end(), mask.begin(), mask.end());
    bytes assembled = readbytes(dir.file("nasm.bin"));
    ASSERT_EQ(assembled.size(), both.size());
    EXPECT_TRUE(std::equal(both.begin() + 6, both.end(), assembled.begin() + 6));

    // Back: picture and mask make a PNG whose alpha ImageMagick reads where the holes were.
    r = runconvert(dir.path, {"--mask-in", "SPRITE-mask.ICO", "SPRITE.ICO", "back.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(shell(dir.path, "convert back.png -depth 8 rgba:back.rgba"), 0);
    bytes rgba = readbytes(dir.file("back.rgba"));
    ASSERT_EQ(rgba.size(), static_cast<size_t>(w) * h * 4);
    wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t *p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            int c = pattern(x, y);
            // In a hole only the alpha counts, since the colour of an invisible pixel may be
            // anything. Elsewhere alpha must be 255 and all three channels must match.
            wrong += holes(x, y) ? p[3] != 0
                                 : p[3] != 255 || p[0] != egared(c) || p[1] != egagreen(c) ||
                                       p[2] != egablue(c);
        }
    EXPECT_EQ(wrong, 0);
    // A mask must say one thing or the other of every pixel.
    writebytes(dir.file("BAD.ICO"), encodeicon(makeicon(w, h, pattern)));
    // BAD.ICO has the right size but ordinary colours. Its first pixel is pattern(0, 0) = 3, so
    // the message stops at (0, 0).
    r = runconvert(dir.path, {"--mask-in", "BAD.ICO", "SPRITE.ICO", "bad.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "pixomat-convert: SPRITE.ICO: mask pixel (0, 0) is 3, not 0 (the picture shows) or "
              "15 (the background shows)\n");
}

// ---- BMP and PCX ----

int blackwhite(int x, int y) {
    // Only colours 0 and 15, so the picture fits in one bit a pixel. A row repeats two black and
    // four white pixels; a period of 6 does not line up with bytes, so swapped bits or a shifted
    // row show up.
    return (x / 2 + y) % 3 ? 15 : 0;
}

// The pixels of a picture as ImageMagick reads them, as EGA colour numbers (-1 for another).
std::vector<int> magickcolours(const std::string &dir, const std::string &file) {
    // An empty list on failure cannot equal the pixels of a real icon, so the comparison in the
    // caller fails too.
    if (shell(dir, "convert " + quoted(file) + " -depth 8 rgb:magick.rgb") != 0) return {};
    bytes rgb = readbytes(dir + "/magick.rgb");
    std::vector<int> colours;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        int found = -1;
        for (int c = 0; c < EGA_COLOURS; ++c)
            if (rgb[i] == egared(c) && rgb[i + 1] == egagreen(c) && rgb[i + 2] == egablue(c))
                found = c;
        colours.push_back(found);
    }
    return colours;
}

std::vector<int> colournumbers(const iconpicture &icon) {
    // Widens the bytes to int, the type magickcolours returns, so that the two lists can be
    // compared and -1 stays distinct.
    return std::vector<int>(icon.pixels.begin(), icon.pixels.end());
}

// Goes both ways: files made by ImageMagick in several depths are read by the converter, and files
// of the converter are read by ImageMagick. Last comes a PCX variant put together here by hand.
TEST(converttargets, bmpAndPcxInEveryDepthReadFromImageMagickAndReadByIt) {
    tempdir dir;
    // At 19 pixels a row ends inside a byte with 1 and with 4 bits a pixel, so the reader has to
    // handle the unused bits and the padding after them.
    const int w = 19, h = 5;
    iconpicture colour = makeicon(w, h, pattern), bilevel = makeicon(w, h, blackwhite);
    writebytes(dir.file("COLOUR.ICO"), encodeicon(colour));
    writebytes(dir.file("BILEVEL.ICO"), encodeicon(bilevel));
    ASSERT_EQ(runconvert(dir.path, {"COLOUR.ICO", "colour.png"}).status, 0);
    ASSERT_EQ(runconvert(dir.path, {"BILEVEL.ICO", "bilevel.png"}).status, 0);
    const struct {
        const char *from, *options, *to;
    } cases[] = {
        {"colour.png", "", "BMP2:c2.bmp"},
        {"colour.png", "", "BMP3:c3.bmp"},
        {"colour.png", "", "BMP:c5.bmp"},
        {"colour.png", "-type Palette", "BMP3:p8.bmp"},
        {"colour.png", "-type TrueColor", "BMP3:t24.bmp"},
        {"colour.png", "-type TrueColorAlpha", "BMP:t32.bmp"},
        {"bilevel.png", "-type Bilevel", "BMP3:b1.bmp"},
        {"colour.png", "", "p8.pcx"},
        {"colour.png", "-type TrueColor", "t24.pcx"},
        {"bilevel.png", "-type Bilevel", "b1.pcx"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.to);
        // ImageMagick takes the part before the colon as the format, and the file is named by the
        // rest: BMP2:c2.bmp writes c2.bmp. Where there is no colon, npos + 1 wraps to 0 and the
        // whole text is the file name.
        std::string to = c.to, file = to.substr(to.find(':') + 1);
        ASSERT_EQ(shell(dir.path, std::string("convert ") + c.from + " " + c.options + " " + to),
                  0);
        runresult r = runconvert(dir.path, {"--force", file, "BACK.ICO"});
        ASSERT_EQ(r.status, 0) << r.err;
        bytes data = readbytes(dir.file("BACK.ICO"));
        iconpicture back;
        std::string reason;
        ASSERT_TRUE(decodeicon(data.data(), data.size(), back, reason)) << reason;
        // The expected icon follows from the source picture; the depth chosen by the options must
        // not change any pixel.
        const iconpicture &expected = std::string(c.from) == "colour.png" ? colour : bilevel;
        EXPECT_EQ(back.width, w);
        EXPECT_EQ(back.height, h);
        EXPECT_EQ(back.pixels, expected.pixels);
    }
    // Ours, read by ImageMagick: a 4-bit BMP and a 16-colour PCX of four planes.
    for (const char *file : {"ours.bmp", "ours.pcx"}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(runconvert(dir.path, {"COLOUR.ICO", file}).status, 0);
        EXPECT_EQ(magickcolours(dir.path, file), colournumbers(colour));
    }
    // One plane of four bits, written here, each byte a literal unless a run is needed.
    bytes pcx(128, 0);
    // The PCX header: its signature 10, version 5, run-length encoding and 4 bits a pixel. The
    // sizes are stored as the last column and row, 18 and 4. There is one plane of 11 bytes a
    // line: ten hold the 19 pixels and the eleventh is padding, which a reader has to skip.
    pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 4;
    pcx[8] = w - 1, pcx[10] = h - 1, pcx[65] = 1, pcx[66] = (w + 1) / 2 + 1;
    for (int i = 0; i < EGA_COLOURS; ++i) {
        // The 16 colours sit in the header from byte 16, three bytes each.
        pcx[16 + 3 * i] = egared(i), pcx[17 + 3 * i] = egagreen(i), pcx[18 + 3 * i] = egablue(i);
    }
    for (int y = 0; y < h; ++y)
        for (int b = 0; b < pcx[66]; ++b) {
            int left = 2 * b < w ? pattern(2 * b, y) : 0,
                right = 2 * b + 1 < w ? pattern(2 * b + 1, y) : 0;
            uint8_t v = static_cast<uint8_t>(left << 4 | right);
            // A byte with its two top bits set would be read as a run count, so such a value is
            // written as a run of one. Row 0 starts 3A 18 F6 and is stored as 3A 18 C1 F6.
            if (v >= 0xC0) pcx.push_back(0xC1);
            pcx.push_back(v);
        }
    writebytes(dir.file("nibbles.pcx"), pcx);
    ASSERT_EQ(runconvert(dir.path, {"--force", "nibbles.pcx", "BACK.ICO"}).status, 0);
    iconpicture back;
    bytes data = readbytes(dir.file("BACK.ICO"));
    std::string reason;
    ASSERT_TRUE(decodeicon(data.data(), data.size(), back, reason)) << reason;
    EXPECT_EQ(back.pixels, colour.pixels);
    // ImageMagick reads the same file, which checks the header and data written here independently
    // of the converter.
    EXPECT_EQ(magickcolours(dir.path, "nibbles.pcx"), colournumbers(colour));
    // Cut short, each is refused with the place where it ends.
    bytes cut(pcx.begin(), pcx.begin() + 133);
    // 133 bytes are the header and 5 more: 3A 18 C1 F6 C1. The file therefore ends in the first
    // line, between a run count and its value.
    writebytes(dir.file("cut.pcx"), cut);
    runresult r = runconvert(dir.path, {"--force", "cut.pcx", "BACK.ICO"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "pixomat-convert: cut.pcx: not a PCX that can be read: its pixels are cut "
              "off at line 1\n");
}

// ---- palettes ----

// The colours of a palette file, parsed as each program reads its own format.
std::vector<uint32_t> palettecolours(const std::string &path) {
    std::string text = slurp(path);
    std::vector<uint32_t> colours;
    // The extension decides how the file is parsed, so the path needs one. A wrong header or
    // length returns an empty list, which cannot equal the 16 colours.
    std::string ext = path.substr(path.rfind('.'));
    if (ext == ".act") {
        // An .act file is a fixed table of 256 * 3 = 768 bytes followed by 4 more. The first two
        // of these are the number of colours in use, high byte first.
        if (text.size() != 772) return {};
        int count = static_cast<uint8_t>(text[768]) << 8 | static_cast<uint8_t>(text[769]);
        // Each char is made unsigned before it is shifted; where char is signed, a channel of 170
        // would otherwise be negative and spoil the bits above it.
        for (int i = 0; i < count; ++i)
            colours.push_back(static_cast<uint32_t>(static_cast<uint8_t>(text[3 * i]) << 16 |
                                                    static_cast<uint8_t>(text[3 * i + 1]) << 8 |
                                                    static_cast<uint8_t>(text[3 * i + 2])));
        return colours;
    }
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) {
        // Drops the carriage return, so files with CR LF and with plain LF line ends parse alike.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    size_t first = 0;
    if (ext == ".gpl") {
        if (lines.empty() || lines[0] != "GIMP Palette") return {};
        // The header lines (Name:, Columns:, comments) go before the first colour line.
        auto colourline = [](const std::string &l) {
            // A colour line is one whose first character after any spaces is a digit, which sets
            // it apart from the header lines.
            size_t at = l.find_first_not_of(' ');
            return at != std::string::npos && std::isdigit(static_cast<unsigned char>(l[at]));
        };
        while (first < lines.size() && !colourline(lines[first])) ++first;
    } else if (ext == ".pal") {
        if (lines.size() < 3 || lines[0] != "JASC-PAL" || lines[1] != "0100") return {};
        // The third line states the number of colours, and it must equal the lines that follow: 16
        // colours make a file of 19 lines.
        if (std::stoul(lines[2]) != lines.size() - 3) return {};
        first = 3;
    }
    for (size_t i = first; i < lines.size(); ++i) {
        if (ext == ".hex") {
            // The line is one hexadecimal number, already in the order red, green, blue.
            colours.push_back(static_cast<uint32_t>(std::stoul(lines[i], nullptr, 16)));
            continue;
        }
        std::istringstream fields(lines[i]);
        unsigned r, g, b;
        // Reads three decimal numbers and ignores what follows on the line, such as a colour's
        // name. They are packed as 0xRRGGBB, so 170 85 0 becomes 0xAA5500, the form compared with
        // egapalette.
        if (!(fields >> r >> g >> b)) return {};
        colours.push_back(r << 16 | g << 8 | b);
    }
    return colours;
}

TEST(converttargets, palettesHoldTheSixteenColoursInEachProgramsFormat) {
    tempdir dir;
    std::vector<uint32_t> ega(egapalette, egapalette + EGA_COLOURS);
    for (const char *file : {"ega.gpl", "ega.pal", "ega.act", "ega.hex"}) {
        SCOPED_TRACE(file);
        runresult r = runconvert(dir.path, {"--palette", file});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(palettecolours(dir.file(file)), ega);
        // Kept unless forced, as every output is.
        r = runconvert(dir.path, {"--palette", file});
        // A single output that exists already is an error with status 1, unlike in a batch, where
        // it is skipped and the status stays 0.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("pixomat-convert: ") + file +
                             ": exists already (--force replaces it)\n");
    }
    EXPECT_NE(slurp(dir.file("ega.gpl")).find("\nName: "), std::string::npos);
    // The format comes from the extension alone, so a name that ends in .png is refused although
    // the converter can write PNG pictures.
    runresult r = runconvert(dir.path, {"--palette", "ega.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "pixomat-convert: ega.png: a palette is .gpl (GIMP), .pal (JASC), .act "
              "(Adobe) or .hex, not .png\n");
}

// ---- sprite sheets ----

TEST(converttargets, aSheetJoinedFromIconsCutsBackIntoThemByteForByte) {
    // Five icons are joined into a sheet, the sheet is cut into tiles, and the tiles are joined
    // again; the icons and the sheet must both come back byte for byte.
    tempdir dir;
    std::vector<std::string> names;
    std::vector<bytes> files;
    for (int k = 0; k < 5; ++k) {
        names.push_back(std::string("I") + std::to_string(k) + ".ICO");
        // The number k is part of the colour, so no two icons are equal and a tile written under
        // the wrong number is noticed.
        files.push_back(encodeicon(makeicon(7, 4, [k](int x, int y) { return (x * y + k) & 15; })));
        writebytes(dir.file(names.back()), files.back());
    }
    // Kept apart from the file names because the second join has to use the same layout for the
    // sheets to be equal.
    std::vector<std::string> join = {"--join", "3", "--gap", "2", "--margin", "1"};
    std::vector<std::string> args = join;
    args.insert(args.end(), names.begin(), names.end());
    args.push_back("sheet.png");
    runresult r = runconvert(dir.path, args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Columns start 7 + 2 = 9 pixels apart from the margin: 1, 10 and 19. The second row starts at
    // 1 + 4 + 2 = 7.
    EXPECT_EQ(slurp(dir.file("sheet-index.txt")),
              "# name x y width height\nI0.ICO 1 1 7 4\nI1.ICO 10 1 7 4\nI2.ICO 19 1 7 4\n"
              "I3.ICO 1 7 7 4\nI4.ICO 10 7 7 4\n");
    picture sheet = readpicture(dir.file("sheet.png"));
    // Margin, three icons, two gaps and margin make 27; in height, two rows and one gap make 12.
    // Gaps lie only between icons, not at the edge.
    EXPECT_EQ(sheet.width, 1 + 3 * 7 + 2 * 2 + 1);
    EXPECT_EQ(sheet.height, 1 + 2 * 4 + 2 + 1);
    r = runconvert(dir.path,
                   {"--tile", "7x4", "--gap", "2", "--margin", "1", "sheet.png", "T.ICO"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The sheet has 3 * 2 = 6 cells for five icons, and the empty one is cut out like the rest.
    EXPECT_EQ(r.err, "pixomat-convert: sheet.png: 6 tiles of 7 x 4\n");
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(readbytes(dir.file(tileoutput("T.ICO", k))), files[k]) << k;
    // The sixth cell is empty: a black tile.
    EXPECT_EQ(readbytes(dir.file("T-005.ICO")),
              encodeicon(makeicon(7, 4, [](int, int) { return 0; })));
    args = join;
    // Only the first five tiles are joined; the empty sixth would add an entry the first sheet did
    // not have.
    for (int k = 0; k < 5; ++k) args.push_back(tileoutput("T.ICO", k));
    args.push_back("again.png");
    ASSERT_EQ(runconvert(dir.path, args).status, 0);
    EXPECT_EQ(readbytes(dir.file("again.png")), readbytes(dir.file("sheet.png")));
}

TEST(converttargets, aSheetWithTransparencyBecomesMaskedSpritesInOneCommand) {
    tempdir dir;
    // Two 8 x 6 sprites side by side, see-through where holes() says.
    writenetpbm(dir.file("sheet.pam"), 16, 6, pattern, holes);
    ASSERT_EQ(shell(dir.path, "convert sheet.pam sheet.png"), 0);
    // The output name gets the tile's number, as in sprite-000.h, and the identifiers inside carry
    // it with an underscore, as in sprite_000_mask.
    runresult r = runconvert(dir.path, {"--tile", "8x6", "--mask", "sheet.png", "sprite.h"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The loops leave out the 4 header bytes and the last 2 bytes, so that only plane data is
    // printed. An 8 x 6 sprite has 6 * 4 = 24 such bytes, one for each plane of each row.
    writetext(dir.file("both.c"),
              "#include <stdio.h>\n#include \"sprite-000.h\"\n#include \"sprite-001.h\"\n"
              "int main(void) {\n"
              "    unsigned i;\n"
              "    for (i = 4; i < sprite_000_size - 2; ++i) putchar(sprite_000_mask[i]);\n"
              "    for (i = 4; i < sprite_001_size - 2; ++i) putchar(sprite_001_mask[i]);\n"
              "    return 0;\n}\n");
    ASSERT_EQ(shell(dir.path, "cc -std=c99 -Wall -Wextra -Werror both.c -o both && ./both > m.bin"),
              0);
    // The masks' planes as the icon layout holds them: bit 7 - x of each plane byte is set
    // where the background shows.
    bytes expected;
    for (int s = 0; s < 2; ++s)
        for (int y = 0; y < 6; ++y) {
            uint8_t bits = 0;
            // The holes are defined in sheet coordinates, so the second sprite asks for x + 8 and
            // does not get the open first column. Row 0 gives 0x84 for sprite 0, from x = 0 and 5,
            // and 0x21 for sprite 1, from sheet columns 10 and 15.
            for (int x = 0; x < 8; ++x)
                if (holes(8 * s + x, y)) bits |= static_cast<uint8_t>(0x80 >> x);
            // A mask pixel is 0 or 15, so all four planes of a row hold the same byte.
            for (int plane = 0; plane < 4; ++plane) expected.push_back(bits);
        }
    EXPECT_EQ(readbytes(dir.file("m.bin")), expected);
}

// ---- Windows icon directories ----

// A Windows icon (type 1) or cursor (type 2) file with one image of size bytes at offset.
bytes windowsicon(int type, int count, uint32_t offset, uint32_t size, size_t length) {
    // A header with the type and count, then count equal entries that all point to the same image.
    // The offset and size are written as given, so a caller can describe an image that does not
    // fit the file.
    bytes b = {0, 0, static_cast<uint8_t>(type), 0, static_cast<uint8_t>(count), 0};
    for (int i = 0; i < count; ++i) {
        bytes entry = {16, 16, 0, 0, 1, 0, 32, 0};
        // The size comes before the offset in an entry, each as four bytes, low byte first.
        for (uint32_t v : {size, offset})
            for (int k = 0; k < 4; ++k) entry.push_back(static_cast<uint8_t>(v >> (8 * k)));
        b.insert(b.end(), entry.begin(), entry.end());
    }
    // Brings the file to exactly length bytes; the filler does not look like the start of a
    // bitmap.
    b.resize(length, 0x5A);
    // A 32-bit bitmap's header where an image begins after the directory.
    size_t directory = 6 + 16 * static_cast<size_t>(count);
    // A bitmap header is written only where it neither overwrites the directory nor runs past the
    // end; the cases with a bad offset keep theirs as it is. It holds the header length 40 and, 14
    // bytes in, the depth 32.
    if (offset >= directory && offset + 16 <= length) {
        std::fill(b.begin() + offset, b.begin() + offset + 16, 0);
        b[offset] = 40;
        b[offset + 14] = 32;
    }
    return b;
}

TEST(converttargets, windowsIconDirectoriesAreNamedInInfoConversionAndTheEditor) {
    // In the first case 22 + 1114 = 1136 ends exactly at the end of the file; one byte more makes
    // the third case a refusal. In the last, a directory of no images counts as an ordinary icon.
    // The size follows from the first two words plus one: 0 and 1 give 1 x 2, and the 2 of a
    // cursor gives 1 x 3.
    const struct {
        const char *what;
        bytes file;
        std::string warning;  // empty: none
        const char *size;     // as the icon layout reads the first words
        std::string refusal;  // of --info, which lists the images; empty: none
    } cases[] = {
        {"icon", windowsicon(1, 1, 22, 1114, 1136),
         "it begins as a Windows icon file's directory of 1 image, not a Pixomat icon; it is "
         "read as the icon its first bytes give",
         "1 x 2", ""},
        {"cursor of two", windowsicon(2, 2, 38, 100, 238),
         "it begins as a Windows cursor file's directory of 2 images, not a Pixomat icon; it is "
         "read as the icon its first bytes give",
         "1 x 3", ""},
        {"image past the end", windowsicon(1, 1, 22, 1115, 1136), "", "1 x 2",
         "image 1 of its Windows icon (1115 bytes at byte 22) lies past the end of the file"},
        {"image inside the directory", windowsicon(1, 1, 6, 100, 1136), "", "1 x 2",
         "image 1 of its Windows icon (100 bytes at byte 6) lies in its directory"},
        {"no images", windowsicon(1, 0, 0, 0, 40), "", "1 x 2", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so x.png does not exist yet and no --force is needed.
        tempdir dir;
        writebytes(dir.file("X.ico"), c.file);
        // The converter names the option that writes a Windows icon.
        std::string converter =
            c.warning.empty() ? ""
                              : c.warning + " (this program writes Windows icons with --to winico)";
        runresult info = runconvert(dir.path, {"--info", "X.ico"});
        if (!c.refusal.empty()) {
            EXPECT_EQ(info.status, 1);
            // The length is fixed in this text, so each case with a refusal has to be 1136 bytes
            // long.
            EXPECT_EQ(info.out,
                      "X.ico: icon file, 1136 bytes\n  valid icon: no, " + c.refusal + "\n");
        } else {
            EXPECT_EQ(info.status, 0);
            EXPECT_NE(info.out.find(std::string("  size: ") + c.size + "\n"), std::string::npos)
                << info.out;
            // The newline is part of the searched text, so a warning after "yes" fails the cases
            // that expect none.
            EXPECT_NE(
                info.out.find("  valid icon: yes" +
                              (c.warning.empty() ? std::string("\n") : ", " + converter + "\n")),
                std::string::npos)
                << info.out;
        }
        runresult convert = runconvert(dir.path, {"X.ico", "x.png"});
        // Conversion is more lenient than --info: the files whose directory --info refuses are
        // still read here as plain icons, without a warning.
        EXPECT_EQ(convert.status, 0);
        EXPECT_EQ(convert.err,
                  c.warning.empty() ? "" : "pixomat-convert: X.ico: " + converter + "\n");
        runresult editor = runpixomat(dir.path, {"X.ico"}, "key alt+x\n");
        EXPECT_EQ(editor.status, 0);
        // The editor gives the bare warning, without the converter's hint about --to winico, which
        // is why the table holds the text without it.
        EXPECT_EQ(editor.err, c.warning.empty() ? "" : "Warning: X.ico: " + c.warning + ".\n");
    }
    // A 1 x 2 or 1 x 3 icon begins with a directory's words, whatever its pixels: it stays
    // that icon, with no images listed.
    for (int height : {2, 3}) {
        // Sizes are stored less one, so these icons begin with the words 0, 1 and 0, 2, exactly as
        // a Windows icon and a cursor do. What follows is pixel data and not a directory, and that
        // has to decide.
        SCOPED_TRACE(height);
        tempdir dir;
        writebytes(dir.file("T.ICO"),
                   encodeicon(makeicon(1, height, [](int, int y) { return 15 - y; })));
        runresult info = runconvert(dir.path, {"--info", "T.ICO"});
        EXPECT_EQ(info.status, 0);
        EXPECT_EQ(info.out.find("Windows"), std::string::npos) << info.out;
    }
}

}  // namespace
