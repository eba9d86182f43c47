// pixomat-convert for whole sets and builds, through the real binary and the real tools: a set
// of icons drawn by a C program from the header and from the objects nasm and as make of the
// assembler output, linked; the pre-shifted copies drawn at every x by the README's routine on
// a planar screen against the icon drawn pixel by pixel; GIF frames, XPM and Windows icons read
// back by ImageMagick pixel for pixel; and the refusals of sets and their outputs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "image/iconfile.h"
#include "platform/files.h"
#include "platform/palette.h"
#include "testutil.h"

namespace {

using bytes = std::vector<uint8_t>;

std::string quoted(const std::string &s) {
    return shellquoted(s);
}

// Callers take 0 as success and check it before they read what the command should have left in
// dir, because files of an earlier round may still lie there under the same names.
int shell(const std::string &dir, const std::string &command) {
    return shellin(dir, command);
}

// Runs the converter with dir as the place its relative file names refer to. The result carries
// the exit status and both output streams, so a test can compare messages word for word.
runresult runconvert(const std::string &dir, const std::vector<std::string> &args) {
    return runconverter(dir, args, PIXOMAT_CONVERT_DEFAULT);
}

// Binary mode keeps each newline a single byte. The stream is a temporary that closes at the end
// of the statement, so the text is on disk before the next shell command reads it.
void writetext(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Stays within the 16 colours through the & 15. The factor 7 is odd, so neighbours in a row differ
// and 16 in a row use every colour: row 0 begins 3, 10, 1, 8, 15, 6, 13, 4. Pixel (1, 1) is 7 + 11
// + 3 = 21, which gives 5, the see-through colour of the set test.
int pattern(int x, int y) {
    return (x * 7 + y * 11 + 3) & 15;
}

// The icons of the set test, by file name, in the order the set takes them.
struct namedicon {
    // The file is a path below the test's folder; the id is the identifier the converter is
    // expected to derive from it, and the text expected in the table's name field.
    std::string file, id;
    iconpicture icon;
};

// The list must follow the order in which the command line yields the icons, since the table index
// k decides where each is drawn. The last three come from the folder "more", in number order: 2
// before 10, then Int. The names cover a leading digit, C keywords, and a clash between int and
// Int that is settled by the suffix _2.
std::vector<namedicon> seticons() {
    auto shade = [](int seed) {
        // The seed is captured by value, so the returned function outlives the call to shade. With
        // seed 3, pixel (1, 0) is 3 + 0 + 3 = 6.
        return [seed](int x, int y) { return (x * seed + y * 5 + seed) & 15; };
    };
    // The widths 13, 8, 3, 5, 17 and 9 give rows of one, two and three bytes a plane, with the
    // last byte both full and partly used.
    return {{"12345678.ICO", "icon_12345678", makeicon(13, 5, pattern)},
            {"while.ICO", "icon_while", makeicon(8, 8, shade(3))},
            {"int.ICO", "icon_int", makeicon(3, 2, pattern)},
            {"more/2.ico", "icon_2", makeicon(5, 4, shade(1))},
            {"more/10.ico", "icon_10", makeicon(17, 3, shade(13))},
            {"more/Int.ICO", "icon_int_2", makeicon(9, 6, shade(11))}};
}

// Room for six icons: the last, k = 5, starts at x = 152 and is 9 wide, so it ends before 161, and
// the lowest reaches row 8. The widest is 17, so icons about 30 apart do not overlap. SEE_THROUGH
// must equal the number the set test passes with --transparent.
constexpr int SCREEN_W = 200, SCREEN_H = 12, SEE_THROUGH = 5;

// What the drawing program's screen holds: a background, then icon k drawn at (30 k + k % 3, k
// % 4) with its see-through colour left out.
bytes expectedscreen(const std::vector<namedicon> &icons) {
    bytes screen(SCREEN_W * SCREEN_H);
    // The same formula stands in the C text of drawbody; if one changes, the other must too, or
    // every background pixel compares unequal.
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x) screen[y * SCREEN_W + x] = (x / 3 + y) & 15;
    for (size_t k = 0; k < icons.size(); ++k) {
        const iconpicture &icon = icons[k].icon;
        // The added k % 3 and k % 4 vary the start, so an error that depends on position cannot
        // hide in a regular grid. The x positions are 0, 31, 62, 90, 121 and 152. drawbody repeats
        // this arithmetic.
        int ox = static_cast<int>(30 * k + k % 3), oy = static_cast<int>(k % 4);
        for (int y = 0; y < icon.height; ++y)
            for (int x = 0; x < icon.width; ++x) {
                int c = icon.pixels[y * icon.width + x];
                // A see-through pixel leaves the background as it was. Icon 0 has colour 5 at (1,
                // 1), so the screen there keeps (1 / 3 + 1) & 15 = 1.
                if (c != SEE_THROUGH)
                    screen[(oy + y) * SCREEN_W + ox + x] = static_cast<uint8_t>(c);
            }
    }
    return screen;
}

// The drawing program's body: every icon of the table drawn from its planar data and mask,
// AND then OR, pixel by pixel, then the screen and the names on standard output.
std::string drawbody(const std::string &table) {
    // The text relies on table being an array with name, width, height, data and mask, plus a
    // matching _count; the caller puts the includes and declarations in front. planepixel skips
    // four header bytes, then finds each row as four planes, the first worth 8. At width 13, plane
    // 2 of pixel (9, 1) is byte 4 + (1 * 4 + 2) * 2 + 1 = 17, bit 0x40, worth 2. The screen goes
    // to stdout and the names to stderr, so the shell can split them.
    return "static unsigned char screen[" + std::to_string(SCREEN_H) + "][" +
           std::to_string(SCREEN_W) +
           "];\n"
           "static int planepixel(const unsigned char *d, unsigned w, unsigned x, unsigned y) {\n"
           "    unsigned bytes = (w + 7) / 8, plane, c = 0;\n"
           "    for (plane = 0; plane < 4; ++plane)\n"
           "        if (d[4 + (y * 4 + plane) * bytes + x / 8] & (0x80 >> (x % 8)))\n"
           "            c |= 8u >> plane;\n"
           "    return (int)c;\n}\n"
           "int main(void) {\n"
           "    unsigned k, x, y;\n"
           "    for (y = 0; y < " +
           std::to_string(SCREEN_H) +
           "; ++y)\n"
           "        for (x = 0; x < " +
           std::to_string(SCREEN_W) +
           "; ++x)\n"
           "            screen[y][x] = (unsigned char)((x / 3 + y) & 15);\n"
           "    for (k = 0; k < " +
           table +
           "_count; ++k) {\n"
           "        unsigned ox = 30 * k + k % 3, oy = k % 4;\n"
           "        for (y = 0; y < " +
           table +
           "[k].height; ++y)\n"
           "            for (x = 0; x < " +
           table +
           "[k].width; ++x) {\n"
           "                unsigned char *s = &screen[oy + y][ox + x];\n"
           "                *s = (unsigned char)((*s & planepixel(" +
           table + "[k].mask, " + table + "[k].width, x, y)) | planepixel(" + table + "[k].data, " +
           table +
           "[k].width, x, y));\n"
           "            }\n"
           "    }\n"
           "    fwrite(screen, 1, sizeof screen, stdout);\n"
           "    for (k = 0; k < " +
           table + "_count; ++k) fprintf(stderr, \"%s \", " + table +
           "[k].name);\n"
           "    return 0;\n}\n";
}

}  // namespace

// One set is written three times, as a header, as nasm source and as as source. Each form is built
// into a program with the same drawing body, and each program must produce the screen that
// expectedscreen worked out without the converter.
TEST(convertsets, aSetDrawsFromItsHeaderAndFromLinkedAssemblerObjects) {
    tempdir dir;
    // The folder must exist before the loop below writes the icons named more/... into it.
    ASSERT_EQ(mkdir(dir.file("more").c_str(), 0777), 0);
    std::vector<namedicon> icons = seticons();
    std::string names;
    for (const namedicon &n : icons) {
        writebytes(dir.file(n.file), encodeicon(n.icon));
        // The drawing program prints a space after each name, the last one too, so the expected
        // text ends with one as well.
        names += n.id + " ";
    }
    bytes expected = expectedscreen(icons);
    // The three files come first and the folder last, matching the order of seticons. The "5" is
    // SEE_THROUGH written as text.
    std::vector<std::string> args = {"--set",        "--mask",    "--transparent", "5",
                                     "12345678.ICO", "while.ICO", "int.ICO",       "more"};
    for (const char *out : {"set.h", "set.asm", "set.s"}) {
        // A fresh copy each round, so that only one output name stands at the end of the
        // arguments.
        std::vector<std::string> a = args;
        a.push_back(out);
        runresult r = runconvert(dir.path, a);
        ASSERT_EQ(r.status, 0) << r.err;
        // The renaming is only a notice: the status stays 0, and this must be the whole of the
        // error output for each of the three formats.
        EXPECT_EQ(r.err,
                  "pixomat-convert: more/Int.ICO: its name icon_int is taken, written as "
                  "icon_int_2\n")
            << out;
    }

    // The header, included from two files, compiles warning-free as C99, C11 and C++.
    writetext(dir.file("draw.c"), "#include <stdio.h>\n#include \"set.h\"\n" + drawbody("set"));
    // A second source file that includes the same header makes the link fail if the header defines
    // symbols that clash between files. The function is not called; compiling and linking it is
    // the check.
    writetext(dir.file("other.c"),
              "#include \"set.h\"\nunsigned other(void);\n"
              "unsigned other(void) { return set_count + icon_while_width; }\n");
    // The option -x c++ makes the compiler treat the .c files as C++, where the rules for const
    // data and conversions differ from C.
    for (const char *cc : {"cc -std=c99", "cc -std=c11", "c++ -std=c++17 -x c++"}) {
        SCOPED_TRACE(cc);
        // The assertion stops the test here when a build fails; otherwise the draw program left by
        // the previous compiler would run and could pass in its place.
        ASSERT_EQ(shell(dir.path, std::string(cc) +
                                      " -pedantic -Wall -Wextra -Werror draw.c other.c -o draw"),
                  0);
        ASSERT_EQ(shell(dir.path, "./draw > screen.bin 2> names.txt"), 0);
        EXPECT_EQ(readbytes(dir.file("screen.bin")), expected);
        EXPECT_EQ(slurp(dir.file("names.txt")), names);
    }

    // The objects of nasm (ELF 64 and 32 bits) and as (64 and 32 bits) link into a program that
    // declares the table extern; OMF assembles.
    writetext(dir.file("drawext.c"),
              "#include <stdio.h>\n"
              "struct set_entry { const char *name; unsigned int width, height;\n"
              "    const unsigned char *data, *mask; };\n"
              "extern const struct set_entry set[];\nextern const unsigned int set_count;\n" +
                  drawbody("set"));
    // Each assembler command is paired with a compiler of the same word size, taking plain cc as a
    // 64-bit one. The table holds pointers, so its entries differ in size: 8 + 4 + 4 + 8 + 8 = 32
    // bytes for 64 bits and 5 * 4 = 20 for 32 bits. The same source text must give both.
    const struct {
        const char *assemble, *cc;
    } objects[] = {{"nasm -Werror -f elf64 -o set.o set.asm", "cc"},
                   {"nasm -Werror -f elf32 -o set.o set.asm", "cc -m32"},
                   {"as --fatal-warnings -o set.o set.s", "cc"},
                   {"as --32 --fatal-warnings -o set.o set.s", "cc -m32"}};
    for (const auto &o : objects) {
        SCOPED_TRACE(o.assemble);
        ASSERT_EQ(shell(dir.path, o.assemble), 0);
        // Here the program sees only its own struct declaration, so the fields of the assembled
        // table must agree with it in order, size and padding. Linker warnings fail the build too.
        ASSERT_EQ(shell(dir.path, std::string(o.cc) +
                                      " -std=c99 -Wall -Wextra -Werror -Wl,--fatal-warnings "
                                      "drawext.c set.o -o drawext"),
                  0);
        ASSERT_EQ(shell(dir.path, "./drawext > screen.bin 2> names.txt"), 0);
        EXPECT_EQ(readbytes(dir.file("screen.bin")), expected);
        EXPECT_EQ(slurp(dir.file("names.txt")), names);
        // Every label exported: the data of an icon with its size.
        ASSERT_EQ(shell(dir.path, "nm -S set.o > symbols.txt"), 0);
        // In the output of nm a capital R marks a global symbol in read-only data, and a small r a
        // local one. The spaces and the newline pin the whole name, so a longer label does not
        // match.
        EXPECT_NE(slurp(dir.file("symbols.txt")).find(" R icon_while_mask\n"), std::string::npos);
    }
    // The OMF object is only assembled; no program is linked from it.
    EXPECT_EQ(shell(dir.path, "nasm -Werror -f obj -o set.obj set.asm"), 0);

    // The include-only form names no section and exports nothing.
    ASSERT_EQ(runconvert(dir.path, {"--include-only", "--force", "int.ICO", "int.asm"}).status, 0);
    ASSERT_EQ(runconvert(dir.path, {"--include-only", "--force", "int.ICO", "int.s"}).status, 0);
    // Both spellings are searched, since nasm writes global and as writes .globl, and neither word
    // contains the other. The search covers the whole text, so a comment in the output that used
    // one of these words would fail as well.
    for (const char *f : {"int.asm", "int.s"}) {
        std::string text = slurp(dir.file(f));
        EXPECT_EQ(text.find("section"), std::string::npos) << f;
        EXPECT_EQ(text.find("global"), std::string::npos) << f;
        EXPECT_EQ(text.find("globl"), std::string::npos) << f;
    }
}

// For each number of shifts the converter writes a header, a C program draws the sprite with the
// README's routine at every x which that number allows, and the dumped planes are compared with a
// drawing made here pixel by pixel.
TEST(convertsets, preShiftedCopiesDrawnByTheReadmeRoutineMatchTheIconAtEveryX) {
    tempdir dir;
    // The routine as the README gives it.
    std::string readme = slurp(std::string(PIXOMAT_SOURCE_DIR) + "/README.md");
    // The two HTML comments and the code fence in the README are the anchors of this search, so
    // they must stay exactly as spelled here, newlines included.
    size_t from = readme.find("<!-- shifted-draw -->\n```c\n"),
           to = readme.find("```\n<!-- end shifted-draw -->");
    // Checked before from is moved on: adding to npos would wrap round to a small, valid-looking
    // position.
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    from += std::strlen("<!-- shifted-draw -->\n```c\n");
    std::string routine = readme.substr(from, to - from);

    iconpicture icon = makeicon(13, 5, pattern);  // colour 0 is see-through
    writebytes(dir.file("SPRITE.ICO"), encodeicon(icon));
    // A line of 8 bytes is 64 pixels. The icon's 5 rows go to y = 1 to 5, which leaves rows 0 and
    // 6 untouched, so a routine that writes a row too many shows up.
    const int pitch = 8, rows = 7;
    for (int shifts : {2, 4, 8}) {
        SCOPED_TRACE(shifts);
        runresult r = runconvert(dir.path, {"--force", "--shifts", std::to_string(shifts),
                                            "--transparent", "0", "SPRITE.ICO", "sprite.h"});
        ASSERT_EQ(r.status, 0) << r.err;
        // With 2, 4 or 8 copies the sprite can stand at every 4th, 2nd or single pixel. 13 pixels
        // moved by up to 7 span at most 20, which is three bytes; stopping 24 pixels before the
        // end, at 64 - 24 = 40, keeps these three bytes inside the line. 40 is a multiple of all
        // three steps.
        int step = 8 / shifts, last = 8 * pitch - 24;
        // The planes are filled anew before each draw, so one position leaves nothing behind for
        // the next. The fill varies from byte to byte and plane to plane, so that a byte wrongly
        // cleared, set or copied differs from what was there.
        writetext(dir.file("shifted.c"),
                  "#include <stdio.h>\n#include <string.h>\n#include \"sprite.h\"\n" + routine +
                      "int main(void) {\n"
                      "    static unsigned char plane[4][" +
                      std::to_string(pitch * rows) +
                      "];\n"
                      "    unsigned char *planes[4];\n"
                      "    int x, p, i;\n"
                      "    for (p = 0; p < 4; ++p) planes[p] = plane[p];\n"
                      "    for (x = 0; x <= " +
                      std::to_string(last) + "; x += " + std::to_string(step) +
                      ") {\n"
                      "        for (p = 0; p < 4; ++p)\n"
                      "            for (i = 0; i < (int)sizeof plane[p]; ++i)\n"
                      "                plane[p][i] = (unsigned char)(i * 37 + p * 11);\n"
                      "        drawshifted(planes, " +
                      std::to_string(pitch) +
                      ", x, 1, &sprite_shifted[0][0], &sprite_shifted_mask[0][0],\n"
                      "                    sprite_shifted_size, sprite_shifts);\n"
                      "        fwrite(plane, 1, sizeof plane, stdout);\n"
                      "    }\n"
                      "    return 0;\n}\n");
        ASSERT_EQ(shell(dir.path,
                        "cc -std=c99 -pedantic -Wall -Wextra -Werror shifted.c -o "
                        "shifted && ./shifted > planes.bin"),
                  0);
        bytes got = readbytes(dir.file("planes.bin"));
        // One draw dumps 4 * 8 * 7 = 224 bytes. The positions 0 to 40 make 11, 21 or 41 draws, so
        // 8 shifts give 41 * 224 = 9184 bytes. The size is checked first because the comparison
        // below indexes by draw.
        const size_t each = 4 * pitch * rows;
        size_t draws = static_cast<size_t>(last / step + 1);
        ASSERT_EQ(got.size(), draws * each);
        for (size_t d = 0; d < draws; ++d) {
            int x0 = static_cast<int>(d) * step;
            // The background, then the icon's opaque pixels, drawn one by one.
            bytes want(each);
            for (int p = 0; p < 4; ++p)
                for (int i = 0; i < pitch * rows; ++i)
                    want[p * pitch * rows + i] = static_cast<uint8_t>(i * 37 + p * 11);
            for (int y = 0; y < icon.height; ++y)
                for (int x = 0; x < icon.width; ++x) {
                    int c = icon.pixels[y * icon.width + x];
                    // Colour 0 is the one given with --transparent, so the fill must survive under
                    // it.
                    if (c == 0) continue;
                    int sx = x0 + x, sy = 1 + y;
                    // Plane p holds the bit worth 1 << p, the reverse of the icon file, whose
                    // first plane is worth 8. Colour 10 sets planes 1 and 3 and clears 0 and 2;
                    // the clearing matters because the fill may have that bit set. At x0 = 40,
                    // pixel (1, 0) lands on sx = 41: byte 8 + 5 = 13 of the plane, bit 0x40.
                    for (int p = 0; p < 4; ++p) {
                        uint8_t &b = want[p * pitch * rows + sy * pitch + sx / 8];
                        uint8_t bit = static_cast<uint8_t>(0x80 >> (sx % 8));
                        b = static_cast<uint8_t>(c >> p & 1 ? b | bit : b & ~bit);
                    }
                }
            ASSERT_TRUE(std::equal(want.begin(), want.end(), got.begin() + d * each))
                << "drawn at x = " << x0;
        }
    }
}

namespace {

// A picture as ImageMagick reads it, a pixel an EGA colour number, -1 for a transparent one
// and -2 for another colour.
std::vector<int> magickpixels(const std::string &dir, const std::string &picture, int &width,
                              int &height) {
    // On failure the caller gets 0 x 0 and an empty list, which cannot equal the expected pixels.
    width = height = 0;
    // The name is quoted because it may carry a frame number such as walk.gif[1], whose brackets
    // the shell would take for a pattern. The two scratch files are overwritten by each call.
    if (shell(dir, "convert " + quoted(picture) +
                       " -depth 8 rgba:magick.rgba && identify "
                       "-format '%w %h' " +
                       quoted(picture) + " > magick.size") != 0)
        return {};
    if (std::sscanf(slurp(dir + "/magick.size").c_str(), "%d %d", &width, &height) != 2) return {};
    bytes rgba = readbytes(dir + "/magick.rgba");
    std::vector<int> out;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        // Full transparency gives -1 whatever the red, green and blue are, and skips the search
        // below. Anything else starts as -2 and keeps it unless it is fully opaque and equals an
        // EGA colour, so partial alpha counts as a wrong colour.
        int found = rgba[i + 3] == 0 ? -1 : -2;
        for (int c = 0; c < EGA_COLOURS && found == -2; ++c)
            if (rgba[i + 3] == 255 && rgba[i] == egared(c) && rgba[i + 1] == egagreen(c) &&
                rgba[i + 2] == egablue(c))
                found = c;
        out.push_back(found);
    }
    return out;
}

// The icon's pixels as they should read back: the see-through colour transparent, the icon at
// the top left of a canvas of the given size, the room around it transparent too (or colour 0
// without a see-through colour).
std::vector<int> placed(const iconpicture &icon, int width, int height, int seethrough) {
    // The canvas must be at least as large as the icon, as the loops do not clip. On a 13 x 9
    // canvas a 13 x 5 icon leaves rows 5 to 8 at the fill value.
    std::vector<int> out(static_cast<size_t>(width) * height, seethrough >= 0 ? -1 : 0);
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) {
            int c = icon.pixels[y * icon.width + x];
            // With seethrough at -1 no colour number is equal to it, so every pixel keeps its
            // colour.
            out[y * width + x] = c == seethrough ? -1 : c;
        }
    return out;
}

}  // namespace

TEST(convertsets, gifXpmAndWindowsIconsReadBackByImageMagickPixelForPixel) {
    tempdir dir;
    // Neither size contains the other: one is wider, one is taller. The shared canvas therefore
    // has to be 13 x 9, the larger of each dimension, and not the size of either icon.
    iconpicture a = makeicon(13, 5, pattern),
                b = makeicon(8, 9, [](int x, int y) { return (x + 2 * y) & 15; });
    writebytes(dir.file("A.ICO"), encodeicon(a));
    writebytes(dir.file("B.ICO"), encodeicon(b));
    int w = 0, h = 0;

    // An animation of icons of two sizes, on the larger canvas, frame by frame.
    for (int seethrough : {-1, 4}) {
        SCOPED_TRACE(seethrough);
        std::vector<std::string> args = {"--force", "--frames", "--delay", "150", "--loop", "3"};
        // The value -1 stands for leaving the option out, so the loop covers an opaque and a
        // see-through animation.
        if (seethrough >= 0) args.insert(args.end(), {"--transparent", std::to_string(seethrough)});
        args.insert(args.end(), {"A.ICO", "B.ICO", "A.ICO", "walk.gif"});
        runresult r = runconvert(dir.path, args);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(shell(dir.path, "identify -format '%T %w %h\\n' walk.gif > frames.txt"), 0);
        // GIF counts delays in hundredths of a second, so 150 milliseconds come back as 15. Each
        // frame reports the full 13 x 9 canvas, the small ones too.
        EXPECT_EQ(slurp(dir.file("frames.txt")), "15 13 9\n15 13 9\n15 13 9\n");
        ASSERT_EQ(shell(dir.path, "identify -verbose walk.gif | grep -m1 Iterations > loop.txt"),
                  0);
        EXPECT_NE(slurp(dir.file("loop.txt")).find("Iterations: 3"), std::string::npos);
        const iconpicture *frames[] = {&a, &b, &a};
        for (int k = 0; k < 3; ++k) {
            std::vector<int> got =
                magickpixels(dir.path, "walk.gif[" + std::to_string(k) + "]", w, h);
            EXPECT_EQ(w, 13);
            EXPECT_EQ(h, 9);
            EXPECT_EQ(got, placed(*frames[k], 13, 9, seethrough)) << "frame " << k;
        }
    }
    // A still GIF of one icon.
    ASSERT_EQ(runconvert(dir.path, {"B.ICO", "still.gif"}).status, 0);
    EXPECT_EQ(magickpixels(dir.path, "still.gif", w, h), placed(b, 8, 9, -1));

    // XPM out, read by ImageMagick, and back in: by ours, and ImageMagick's own XPM by ours.
    ASSERT_EQ(runconvert(dir.path, {"--transparent", "4", "A.ICO", "a.xpm"}).status, 0);
    EXPECT_EQ(magickpixels(dir.path, "a.xpm", w, h), placed(a, 13, 5, 4));
    // The see-through pixels carry no colour in the XPM; --background 4 gives them back the colour
    // they had, so the result can equal the original icon byte for byte.
    runresult r = runconvert(dir.path, {"--background", "4", "a.xpm", "BACK.ICO"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readbytes(dir.file("BACK.ICO")), encodeicon(a));
    ASSERT_EQ(runconvert(dir.path, {"B.ICO", "b.png"}).status, 0);
    ASSERT_EQ(shell(dir.path, "convert b.png magick.xpm"), 0);
    r = runconvert(dir.path, {"magick.xpm", "FROMXPM.ICO"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readbytes(dir.file("FROMXPM.ICO")), encodeicon(b));
    // ImageMagick names the colours it has names for ("navy", "LightSlateGray"): read by
    // name as the same picture's PNG is read by its pixels.
    ASSERT_EQ(shell(dir.path,
                    "convert -size 4x1 xc:gray50 -fill navy -draw 'point 0,0' -fill "
                    "DarkOrange -draw 'point 1,0' -fill LightSlateGrey -draw 'point "
                    "3,0' named.xpm && convert named.xpm named.png"),
              0);
    // Makes sure that ImageMagick really wrote names and not hex values; without this the
    // comparison below could pass with no name ever looked up.
    EXPECT_NE(slurp(dir.file("named.xpm")).find("c navy\""), std::string::npos);
    EXPECT_NE(slurp(dir.file("named.xpm")).find("c LightSlateGray\""), std::string::npos);
    // Colours such as navy and DarkOrange are not among the 16, so both conversions need
    // --nearest, and both must choose the same neighbours.
    ASSERT_EQ(runconvert(dir.path, {"--nearest", "named.xpm", "NAMEDXPM.ICO"}).status, 0);
    ASSERT_EQ(runconvert(dir.path, {"--nearest", "named.png", "NAMEDPNG.ICO"}).status, 0);
    EXPECT_EQ(readbytes(dir.file("NAMEDXPM.ICO")), readbytes(dir.file("NAMEDPNG.ICO")));

    // Windows icons: one image, several sizes, a cursor with its hot spot.
    ASSERT_EQ(
        runconvert(dir.path, {"--to", "winico", "--transparent", "4", "A.ICO", "a.ico"}).status, 0);
    // A.ICO and a.ico are two files here, which takes a file system that tells capitals from small
    // letters.
    EXPECT_EQ(magickpixels(dir.path, "a.ico", w, h), placed(a, 13, 5, 4));
    r = runconvert(dir.path, {"--to", "winico", "--set", "A.ICO", "B.ICO", "both.ico"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(magickpixels(dir.path, "both.ico[0]", w, h), placed(a, 13, 5, -1));
    EXPECT_EQ(magickpixels(dir.path, "both.ico[1]", w, h), placed(b, 8, 9, -1));
    r = runconvert(dir.path, {"--hotspot", "7,3", "--transparent", "0", "B.ICO", "b.cur"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(magickpixels(dir.path, "b.cur", w, h), placed(b, 8, 9, 0));
    bytes cur = readbytes(dir.file("b.cur"));
    // Guards the fixed offsets below. The first directory entry starts at byte 6, and a cursor
    // keeps its hot spot 4 and 6 bytes into it, at 10 and 12, low byte first.
    ASSERT_GE(cur.size(), 14u);
    EXPECT_EQ(cur[2], 2);                  // a cursor
    EXPECT_EQ(cur[10] | cur[11] << 8, 7);  // its hot spot
    EXPECT_EQ(cur[12] | cur[13] << 8, 3);
    // --info tells a Windows icon given as input, lists its images and names the option that
    // writes one; so for ImageMagick's, of BMP and PNG images, and for a cursor.
    r = runconvert(dir.path, {"--info", "both.ico", "b.cur"});
    EXPECT_EQ(r.status, 0);
    // The lengths add up: the directory is 6 + 2 * 16 = 38 bytes. Image 1 has a 40-byte header, 64
    // of palette, 5 rows of 8 and 5 mask rows of 4, which is 164; image 2 has 40 + 64 + 36 + 36 =
    // 176. Together that is 378. The cursor is 22 + 176 = 198.
    EXPECT_NE(r.out.find("both.ico: icon file, 378 bytes\n"
                         "  Windows icon: 2 images\n"
                         "  image 1: 13 x 5, 4 bits a pixel, BMP\n"
                         "  image 2: 8 x 9, 4 bits a pixel, BMP\n"
                         "  size: 1 x 2\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Windows icon file's directory of 2 images"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--to winico"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("b.cur: icon file, 198 bytes\n"
                         "  Windows cursor: 1 image\n"
                         "  image 1: 8 x 9, 4 bits a pixel, BMP, hot spot 7,3\n"),
              std::string::npos)
        << r.out;
    // ImageMagick's, larger than an icon file may be, and one holding a PNG.
    ASSERT_EQ(shell(dir.path,
                    "convert b.png -resize '16x16!' -type palette -colors 16 p16.bmp && "
                    "convert b.png -resize '256x256!' -type truecolormatte p256.png && "
                    "convert p16.bmp p256.png magick.ico"),
              0);
    // A directory built by hand: type 1, one image, 8 x 9, followed by the PNG's length in four
    // bytes and its offset 22 = 6 + 16. The entry claims 32 bits a pixel, while the listing
    // expected below says 4, so the depth shown has to come from the PNG itself.
    bytes png = readbytes(dir.file("b.png")), withpng = {0, 0, 1, 0, 1, 0, 8, 9, 0, 0, 1, 0, 32, 0};
    for (int k = 0; k < 4; ++k) withpng.push_back(static_cast<uint8_t>(png.size() >> (8 * k)));
    withpng.insert(withpng.end(), {22, 0, 0, 0});
    withpng.insert(withpng.end(), png.begin(), png.end());
    writebytes(dir.file("png.ico"), withpng);
    r = runconvert(dir.path, {"--info", "magick.ico", "png.ico"});
    // One refused file makes the status 1, though the other file is still listed in full.
    EXPECT_EQ(r.status, 1) << "ImageMagick's is too long to read as an icon";
    EXPECT_NE(r.out.find("  Windows icon: 2 images\n"
                         "  image 1: 16 x 16, 4 bits a pixel, BMP\n"
                         "  image 2: 256 x 256, 32 bits a pixel, BMP\n"
                         "  valid icon: no, not a PNG, and not a valid icon file: it holds 65536 "
                         "bytes or more\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  Windows icon: 1 image\n  image 1: 8 x 9, 4 bits a pixel, PNG\n"),
              std::string::npos)
        << r.out;
    // Cut short or pointing elsewhere, the directory is refused by the file's name and why.
    bytes both = readbytes(dir.file("both.ico"));
    // 30 bytes end inside the second entry, as the directory needs 38. The next cut, at 100, keeps
    // the directory whole but ends within image 1, which runs to 38 + 164 = 202.
    writebytes(dir.file("entries.ico"), bytes(both.begin(), both.begin() + 30));
    writebytes(dir.file("images.ico"), bytes(both.begin(), both.begin() + 100));
    bytes inside = both;
    // The offset is the last field of an entry, 12 bytes in, so that of image 1 lies at 6 + 12 =
    // 18. All four bytes are set, to make the number exactly 10.
    inside[18] = 10;  // image 1 at byte 10
    inside[19] = inside[20] = inside[21] = 0;
    writebytes(dir.file("inside.ico"), inside);
    bytes notimage = both;
    // Byte 38 is the low byte of the header length that opens image 1; it was 40.
    notimage[38] = 7;  // a header length no bitmap has
    writebytes(dir.file("notimage.ico"), notimage);
    r = runconvert(dir.path, {"--info", "entries.ico", "images.ico", "inside.ico", "notimage.ico"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "entries.ico: icon file, 30 bytes\n"
              "  valid icon: no, its Windows icon directory lists 2 images, whose entries end at "
              "byte 38, past the end of the file\n"
              "images.ico: icon file, 100 bytes\n"
              "  valid icon: no, image 1 of its Windows icon (164 bytes at byte 38) lies past the "
              "end of the file\n"
              "inside.ico: icon file, 378 bytes\n"
              "  valid icon: no, image 1 of its Windows icon (164 bytes at byte 10) lies in its "
              "directory\n"
              "notimage.ico: icon file, 378 bytes\n"
              "  valid icon: no, image 1 of its Windows icon is neither a bitmap (its header's "
              "length is 7) nor a PNG\n");
}

// Each case must fail with status 1, print exactly the given text and leave no output file. As no
// case writes its file, several can share the name set.h.
TEST(convertsets, badSetsAndHotSpotsAreRefusedByNameWithNothingWritten) {
    tempdir dir;
    writebytes(dir.file("A.ICO"), encodeicon(makeicon(13, 5, pattern)));
    // At 40 x 30 it contains the hot spot 20,2, so that case fails only because of the smaller
    // second icon, and the message has to name that one.
    writebytes(dir.file("BIG.ICO"), encodeicon(makeicon(40, 30, pattern)));
    ASSERT_EQ(mkdir(dir.file("icons").c_str(), 0777), 0);
    writebytes(dir.file("icons/1.ico"), encodeicon(makeicon(3, 2, pattern)));
    // Two bytes cannot hold a header. The good icon 1.ico lies beside it, so the case shows that a
    // single bad member stops the whole set.
    writebytes(dir.file("icons/2.ico"), {1, 2});
    ASSERT_EQ(mkdir(dir.file("empty").c_str(), 0777), 0);
    // The output is the file that must not exist afterwards; err is the complete error output. The
    // hot spot 13,0 is the first one past the edge, as the columns of a 13-wide icon run from 0 to
    // 12.
    const struct {
        std::vector<std::string> args;
        const char *output, *err;
    } cases[] = {
        {{"--set", "icons", "A.ICO", "set.h"},
         "set.h",
         "pixomat-convert: icons/2.ico: not a PNG, and not a valid icon file: it is too short to "
         "hold a header\npixomat-convert: set.h: not written\n"},
        {{"--set", "empty", "set.h"},
         "set.h",
         "pixomat-convert: empty: no files in the folder\npixomat-convert: set.h: not written\n"},
        {{"--set", "nosuch", "A.ICO", "set.h"},
         "set.h",
         "pixomat-convert: nosuch: cannot read: No such file or directory\n"
         "pixomat-convert: set.h: not written\n"},
        {{"--to", "wincur", "--hotspot", "20,2", "--set", "BIG.ICO", "A.ICO", "x.cur"},
         "x.cur",
         "pixomat-convert: x.cur: cannot convert: the hot spot 20,2 lies outside the 13 x 5 icon "
         "a\n"},
        {{"--hotspot", "13,0", "A.ICO", "y.cur"},
         "y.cur",
         "pixomat-convert: A.ICO: cannot convert: the hot spot 13,0 lies outside the 13 x 5 "
         "icon\n"},
        {{"--shifts", "4", "A.ICO", "a.png"},
         "a.png",
         "pixomat-convert: A.ICO: cannot convert: --shifts writes C and assembler data only\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.err);
        runresult r = runconvert(dir.path, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(fileexists(dir.file(c.output)));
    }
    // More icons than one file takes.
    ASSERT_EQ(mkdir(dir.file("many").c_str(), 0777), 0);
    bytes tiny = encodeicon(makeicon(1, 1, pattern));
    // The loop includes 10000 itself, so it writes 10001 files, one more than the limit named in
    // the message.
    for (size_t k = 0; k <= 10000; ++k) writebytes(dir.file("many/" + std::to_string(k)), tiny);
    runresult r = runconvert(dir.path, {"--set", "many", "many.h"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "pixomat-convert: many.h: 10001 icons given, more than the 10000 one file "
              "takes\n");
    EXPECT_FALSE(fileexists(dir.file("many.h")));
}

// Digits are compared by value, so a9c comes before a10b although '9' is greater than '1', and a
// name that is the start of another, such as icon, goes first.
TEST(convertsets, naturalOrderSortsNumbersAsNumbers) {
    std::vector<std::string> names = {"icon10", "icon2", "b", "icon02", "a10b",
                                      "a9c",    "icon1", "A", "icon"};
    std::sort(names.begin(), names.end(), namebefore);
    // Names that read the same ("icon02", "icon2") go in byte order.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "a9c", "a10b", "b", "icon", "icon1", "icon02",
                                               "icon2", "icon10"}));
}
