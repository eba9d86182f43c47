// pixomat-convert through the real binary: icons to PNG and back byte for byte, PNGs that
// ImageMagick makes in every colour type and depth read pixel by pixel, the text form and the C
// array (compiled by the system's compiler), the refusals with their messages and statuses, and
// batches. Icons are built with the icon codec, whose own layout the image tests check.
#include "convert/convert.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "image/iconfile.h"
#include "image/imagestore.h"
#include "platform/palette.h"
#include "png/pngfile.h"
#include "screen/layout.h"
#include "testutil.h"

namespace {

using bytes = std::vector<uint8_t>;
using colourrule = std::function<int(int, int)>;

// The environment variable picks another binary without a rebuild; the path compiled in is used
// only when the variable is not set at all. The children change folder before execv, so a relative
// path would be looked up from the test's folder, not from where the tests started.
std::string convertbinary() {
    const char *p = std::getenv("PIXOMAT_CONVERT");
    return p ? p : PIXOMAT_CONVERT_DEFAULT;
}

// Runs pixomat-convert in dir with the arguments, standard input from the file stdinfile
// (relative to dir) or empty.
runresult runconvert(const std::string &dir, const std::vector<std::string> &args,
                     const std::string &stdinfile = "") {
    // The child's two streams go to files instead of pipes, so it can write any amount while the
    // parent just waits. Both paths start with dir and are opened after the chdir, so dir has to
    // be absolute.
    std::string outpath = dir + "/.stdout", errpath = dir + "/.stderr";
    std::string binary = convertbinary();
    pid_t pid = fork();
    if (pid == 0) {
        // _exit leaves at once, without flushing the stdio buffers copied from the parent by fork,
        // which would print the test log twice. Status 127 is what a shell gives for a command it
        // cannot run, and no test expects it.
        if (chdir(dir.c_str()) != 0) _exit(127);
        // The reopened streams keep their descriptors over execv, so the converter starts with
        // them as its standard streams. The input is opened after chdir, which is what makes
        // stdinfile relative to dir.
        std::freopen(stdinfile.empty() ? "/dev/null" : stdinfile.c_str(), "rb", stdin);
        std::freopen(outpath.c_str(), "wb", stdout);
        std::freopen(errpath.c_str(), "wb", stderr);
        // execv wants pointers to non-const char but does not write through them, hence the casts.
        // The strings stay owned by binary and args, and the list has to end with a null pointer.
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(binary.c_str()));
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    runresult r;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives 128 plus the signal's number, as in a shell: a segmentation
    // fault, 11, reads as 139. A crash can therefore not pass for the statuses 0, 1 and 2 that the
    // tests expect.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(outpath);
    r.err = slurp(errpath);
    // The capture files are taken away again, so the folder holds only what the test and the
    // converter put there.
    std::remove(outpath.c_str());
    std::remove(errpath.c_str());
    return r;
}

// Runs a shell command in dir; its exit status.
int shell(const std::string &dir, const std::string &command) {
    // The single quotes let dir hold spaces, but dir itself must hold no single quote. The result
    // is -1 when the shell was ended by a signal or could not be started, so a check against 0
    // fails then too.
    int status = std::system(("cd '" + dir + "' && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Both factors are odd, so any 16 neighbours in a row or a column show all 16 colours, and a
// shifted or swapped row is noticed. The first pixels of row 0 are 3, 10, 1 and those of row 1 are
// 14, 5, 12. Coordinates are expected to be 0 or more.
int pattern(int x, int y) {
    return (x * 7 + y * 11 + 3) & 15;
}

// The default tail of two zero bytes is what an icon gets when its source has none, so tests of
// foreign pictures can compare with this function's result directly.
bytes iconfilebytes(int w, int h, const colourrule &colour, const bytes &tail = {0, 0}) {
    return encodeicon(makeicon(w, h, colour, tail));
}

// The icon in a file, decoded; a failure names the reason.
::testing::AssertionResult readicon(const std::string &path, iconpicture &icon) {
    bytes data = readbytes(path);
    std::string reason;
    // decodeicon fills either icon or reason. Callers wrap this in ASSERT_TRUE, as the icon is of
    // no use after a failure.
    if (!decodeicon(data.data(), data.size(), icon, reason))
        return ::testing::AssertionFailure() << path << ": " << reason;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult iconshows(const iconpicture &icon, int w, int h,
                                     const colourrule &colour) {
    // The size is compared first because the loop below indexes pixels by the expected w and h;
    // with another size it would read the wrong pixels or run past the end.
    if (icon.width != w || icon.height != h)
        return ::testing::AssertionFailure() << "the icon is " << icon.width << " x " << icon.height
                                             << ", not " << w << " x " << h;
    // The search stops at the first wrong pixel, row by row, so a broken picture gives one message
    // and not thousands. The stored value is turned into an int for the message, since a uint8_t
    // would be printed as a character.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (icon.pixels[static_cast<size_t>(y) * w + x] != colour(x, y))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is "
                       << int(icon.pixels[static_cast<size_t>(y) * w + x]) << ", not "
                       << colour(x, y);
    return ::testing::AssertionSuccess();
}

// The RGB pixels of a binary PPM as ImageMagick writes it (one space or newline apart).
bool readppm(const std::string &path, int &w, int &h, std::string &rgb) {
    std::string data = slurp(path);
    std::istringstream in(data);
    std::string magic;
    int maxval = 0;
    in >> magic >> w >> h >> maxval;
    // A maximum of 255 means one byte a sample, which the size check and the callers' arithmetic
    // rely on; a larger maximum would mean two.
    if (magic != "P6" || maxval != 255) return false;
    // After maxval the stream stands on the single separator, so the pixels begin one byte
    // further. Skipping white space in general would be wrong here, as a first sample of 10 or 32
    // looks like a newline or a space.
    rgb = data.substr(static_cast<size_t>(in.tellg()) + 1);
    // Three bytes a pixel and nothing more: a cut file and one with surplus bytes both count as
    // unreadable.
    return rgb.size() == static_cast<size_t>(w) * h * 3;
}

// The defaults are values that no PNG has, so a file too short to read fails the comparisons. The
// colour type starts at -1 because 0 is a real one, grey.
struct pngheaderfields {
    int bitdepth = 0, colourtype = -1, interlace = -1;
};
pngheaderfields pngfields(const std::string &path) {
    bytes d = readbytes(path);
    // The signature takes 8 bytes, the first chunk's length and type 8 more, and width and height
    // another 8, which puts the depth at offset 24 and the interlace byte at 28. Reading them
    // needs at least 29 bytes.
    if (d.size() < 29) return {};
    return {d[24], d[25], d[28]};
}

// ---- icon to PNG and back ----

TEST(convert, iconToPngAndBackIsByteIdenticalForEverySizeClassAndTail) {
    // The widths lie on, just above and below multiples of 8, where the rows of an icon file fill
    // their last byte or leave bits over. The tails run from none over half a trailer to a trailer
    // with extra bytes, and each must come back at its own length.
    const struct {
        const char *what;
        int w, h;
        bytes tail;
    } cases[] = {
        {"1 x 1", 1, 1, {0, 0}},
        {"1 x N", 1, 37, {0, 0}},
        {"N x 1", 45, 1, {0, 0}},
        {"7 x 7", 7, 7, {0, 0}},
        {"192 x 174", 192, 174, {0, 0}},
        {"width 8k", 16, 5, {0, 0}},
        {"width 8k + 1", 17, 5, {0, 0}},
        {"a trailer that is not zero", 9, 2, {0x12, 0x34}},
        {"extra bytes", 9, 2, {0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF, 0x00}},
        {"no trailer", 13, 3, {}},
        {"half a trailer", 13, 3, {0x77}},
    };
    // Each way out and back: PNG, enlarged PNG, PNG with 4:3 rows, the text form.
    const struct {
        // The name's ending picks the format to write. scale and aspect repeat in numbers what
        // options asks for, so that the checks below can work out the PNG's size; the two must be
        // changed together.
        const char *name;
        std::vector<std::string> options;
        int scale;
        bool aspect;
    } ways[] = {
        {"a.png", {}, 1, false},
        {"big.png", {"--scale", "3"}, 3, false},
        {"tall.png", {"--scale=2", "--aspect", "4:3"}, 2, true},
        {"a.txt", {}, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a folder of its own, while the four ways of one case share it and leave
        // their files side by side.
        tempdir dir;
        bytes file = iconfilebytes(c.w, c.h, pattern, c.tail);
        writebytes(dir.file("A.ICO"), file);
        for (const auto &way : ways) {
            SCOPED_TRACE(way.name);
            std::vector<std::string> args = {"A.ICO", way.name};
            args.insert(args.end(), way.options.begin(), way.options.end());
            runresult r = runconvert(dir.path, args);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            // No scale or aspect is given on the way back, so the enlarged PNG itself has to lead
            // to the icon's own size and tail. --force is needed from the second way on, as B.ICO
            // is still there from the way before.
            r = runconvert(dir.path, {way.name, "B.ICO", "--force"});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(readbytes(dir.file("B.ICO")), file);
            // The third letter tells the text form from the PNGs: it is t in a.txt, but p, g and l
            // in the three other names. A new PNG way must not have a t there, or its checks are
            // skipped.
            if (way.name[2] == 't') continue;
            // The PNG itself: 4-bit indexed, the EGA palette, colour numbers as pixel values,
            // each icon pixel a block of whole pixels.
            pngheaderfields f = pngfields(dir.file(way.name));
            EXPECT_EQ(f.bitdepth, 4);
            EXPECT_EQ(f.colourtype, 3);
            bytes png = readbytes(dir.file(way.name));
            pngimage image;
            std::string reason;
            // Read as stored, the pixels are palette indices and not colours, so they can be
            // compared with the icon's colour numbers.
            ASSERT_TRUE(decodepng(png.data(), png.size(), PNG_AS_STORED, image, reason)) << reason;
            EXPECT_EQ(image.palette,
                      std::vector<uint32_t>(std::begin(egapalette), std::end(egapalette)));
            // With 4:3 rows the height grows by 480/350, and the 175 added is half the divisor,
            // which rounds to the nearest row. A height of 5 at scale 2 gives (10 * 480 + 175) /
            // 350 = 14 rows.
            int rows = way.aspect ? (c.h * way.scale * 480 + 175) / 350 : c.h * way.scale;
            ASSERT_EQ(image.width, c.w * way.scale);
            ASSERT_EQ(image.height, rows);
            // Wrong pixels are counted, because a check for each would run 300672 times for the
            // largest icon at scale 3. An output row y belongs to icon row y * c.h / rows: with 5
            // rows stretched to 14, the icon's rows are repeated 3, 3, 3, 3 and 2 times. Without
            // the stretch this is simply y / scale.
            int wrong = 0;
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x)
                    wrong += image.pixels[static_cast<size_t>(y) * image.width + x] !=
                             pattern(x / way.scale, y * c.h / rows);
            EXPECT_EQ(wrong, 0);
        }
    }
}

// The round trip above would not notice an encoder and a decoder that share a mistake, so here
// another program reads the PNG and tells the colours it sees. The tail of three bytes is there to
// show that what carries it does not disturb that reader.
TEST(convert, imageMagickSeesTheEgaColoursOfAConvertedIcon) {
    tempdir dir;
    writebytes(dir.file("A.ICO"), iconfilebytes(19, 6, pattern, {1, 2, 3}));
    ASSERT_EQ(runconvert(dir.path, {"A.ICO", "a.png"}).status, 0);
    // -depth 8 forces one byte a sample, the only form of PPM that readppm takes.
    ASSERT_EQ(shell(dir.path, "convert a.png -depth 8 seen.ppm"), 0);
    int w = 0, h = 0;
    std::string rgb;
    ASSERT_TRUE(readppm(dir.file("seen.ppm"), w, h, rgb));
    ASSERT_EQ(w, 19);
    ASSERT_EQ(h, 6);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each sample passes through uint8_t first, since char may be signed: 0xAA would
            // otherwise become a negative number whose sign bits overwrite the channels above it.
            // The sum has red on top, as the palette's entries do.
            size_t at = 3 * (static_cast<size_t>(y) * w + x);
            uint32_t seen = static_cast<uint32_t>(static_cast<uint8_t>(rgb[at]) << 16 |
                                                  static_cast<uint8_t>(rgb[at + 1]) << 8 |
                                                  static_cast<uint8_t>(rgb[at + 2]));
            ASSERT_EQ(seen, egapalette[pattern(x, y)]) << x << "," << y;
        }
}

// ---- PNGs from elsewhere ----

int greys(int x, int y) {
    // The four levels are 85 apart, so they fit a depth of 2 bits exactly and every larger depth
    // as well; one picture serves all the grey cases but the 1-bit one. Row 0 begins black, dark
    // grey, light grey, white, and row 1 begins two steps further on, with light grey.
    const int levels[] = {0, 8, 7, 15};  // black, dark grey, light grey, white: 0, 85, 170, 255
    return levels[(x + 2 * y) % 4];
}
// Only the two ends of the grey scale occur, which one bit a pixel can hold, as grey or as a
// palette index. Row 0 begins white, black, white, black, black.
int blackwhite(int x, int y) {
    return (x * 3 + y) % 5 < 2 ? 15 : 0;
}
// Three colours are one too many for a 1-bit palette, so this picture needs the 2-bit one.
int threecolours(int x, int y) {
    const int c[] = {4, 10, 14};
    return c[(x * 5 + y * 3) % 3];
}

TEST(convert, pngsOfEveryColourTypeAndDepthFromImageMagickArePixelForPixel) {
    // Light magenta (13) is made transparent where a case asks.
    auto withmagenta = [](const colourrule &base) {
        // base is captured by value, because the rule returned here outlives the argument it was
        // made from. The diagonals where x + y is a multiple of 6 become colour 13.
        return [base](int x, int y) { return (x + y) % 6 == 0 ? 13 : base(x, y); };
    };
    // This gives the picture expected once colour 13 has become transparent. It replaces every 13,
    // also those that the base picture has by itself, such as pattern(9, 1), since ImageMagick
    // goes by the colour and not by the place.
    auto unless = [](const colourrule &base, int background) {
        return [base, background](int x, int y) {
            int c = base(x, y);
            return c == 13 ? background : c;
        };
    };
    // picture is what goes into ImageMagick and magick the options for it; colourtype and bitdepth
    // are what the PNG's header must then say. options go to the converter, and expected is the
    // icon that has to come out. Where a transparent colour meets no --background, colour 0 is
    // expected in its place.
    const struct {
        const char *what;
        colourrule picture;
        std::string magick;
        int colourtype, bitdepth;
        std::vector<std::string> options;
        colourrule expected;
    } cases[] = {
        {"palette, 1 bit",
         blackwhite,
         "-define png:color-type=3 -define png:bit-depth=1",
         3,
         1,
         {},
         blackwhite},
        {"palette, 2 bits",
         threecolours,
         "-define png:color-type=3 -define png:bit-depth=2",
         3,
         2,
         {},
         threecolours},
        {"palette, 4 bits",
         pattern,
         "-define png:color-type=3 -define png:bit-depth=4",
         3,
         4,
         {},
         pattern},
        {"palette, 8 bits",
         pattern,
         "-define png:color-type=3 -define png:bit-depth=8",
         3,
         8,
         {},
         pattern},
        {"palette, interlaced",
         pattern,
         "-interlace PNG -define png:color-type=3",
         3,
         4,
         {},
         pattern},
        {"palette with a transparent entry",
         withmagenta(pattern),
         "-transparent '#FF55FF' -type PaletteAlpha PNG8:",
         3,
         8,
         {},
         unless(withmagenta(pattern), 0)},
        {"grey, 1 bit",
         blackwhite,
         "-define png:color-type=0 -define png:bit-depth=1",
         0,
         1,
         {},
         blackwhite},
        {"grey, 2 bits",
         greys,
         "-define png:color-type=0 -define png:bit-depth=2",
         0,
         2,
         {},
         greys},
        {"grey, 4 bits",
         greys,
         "-define png:color-type=0 -define png:bit-depth=4",
         0,
         4,
         {},
         greys},
        {"grey, 8 bits",
         greys,
         "-define png:color-type=0 -define png:bit-depth=8",
         0,
         8,
         {},
         greys},
        {"grey, 16 bits",
         greys,
         "-define png:color-type=0 -define png:bit-depth=16",
         0,
         16,
         {},
         greys},
        {"grey and alpha, 8 bits",
         greys,
         "-transparent '#555555' -define png:color-type=4 -define png:bit-depth=8",
         4,
         8,
         {"--background", "2"},
         [](int x, int y) { return greys(x, y) == 8 ? 2 : greys(x, y); }},
        {"grey and alpha, 16 bits",
         greys,
         "-alpha on -define png:color-type=4 -define png:bit-depth=16",
         4,
         16,
         {},
         greys},
        {"RGB, 8 bits",
         pattern,
         "-define png:color-type=2 -define png:bit-depth=8",
         2,
         8,
         {},
         pattern},
        {"RGB, 16 bits",
         pattern,
         "-define png:color-type=2 -define png:bit-depth=16",
         2,
         16,
         {},
         pattern},
        {"RGB, interlaced", pattern, "-interlace PNG -define png:color-type=2", 2, 8, {}, pattern},
        {"RGBA, 8 bits, transparent to colour 0",
         withmagenta(pattern),
         "-transparent '#FF55FF' -define png:color-type=6 -define png:bit-depth=8",
         6,
         8,
         {},
         unless(withmagenta(pattern), 0)},
        {"RGBA, 16 bits, transparent to the background",
         withmagenta(pattern),
         "-transparent '#FF55FF' -define png:color-type=6 -define png:bit-depth=16",
         6,
         16,
         {"--background", "14"},
         unless(withmagenta(pattern), 14)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        tempdir dir;
        // A width of 21 is no multiple of 8, 4 or 2, so at 1, 2 and 4 bits a pixel each row ends
        // inside a byte: at one bit it takes three bytes and leaves three bits over.
        const int w = 21, h = 9;
        writenetpbm(dir.file("in.ppm"), w, h, c.picture);
        // A format prefix such as PNG8: must touch the file name, while plain options need a space
        // before it.
        std::string to = c.magick.back() == ':' ? "in.png" : " in.png";
        ASSERT_EQ(shell(dir.path, "convert in.ppm " + c.magick + to), 0);
        pngheaderfields f = pngfields(dir.file("in.png"));
        // ImageMagick may choose a different encoding from the one asked for. The case would then
        // pass without testing what its name says, so the header is checked before the converter
        // runs.
        ASSERT_EQ(f.colourtype, c.colourtype) << "ImageMagick made another colour type";
        ASSERT_EQ(f.bitdepth, c.bitdepth) << "ImageMagick made another depth";
        std::vector<std::string> args = {"in.png", "OUT.ICO"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        runresult r = runconvert(dir.path, args);
        ASSERT_EQ(r.status, 0) << r.err;
        iconpicture icon;
        ASSERT_TRUE(readicon(dir.file("OUT.ICO"), icon));
        EXPECT_TRUE(iconshows(icon, w, h, c.expected));
        // These PNGs were not made from an icon and carry no tail, so the new icon gets two zero
        // bytes.
        EXPECT_EQ(icon.tail, bytes({0, 0}));
    }
}

TEST(convert, nearestMapsOtherColoursAndCountsThem) {
    tempdir dir;
    // Near red, near yellow, white; white at half opacity over the blue background (0, 0, 170),
    // which gives (128, 128, 213), nearest to light grey (170, 170, 170), not white; a fully
    // transparent pixel takes the background.
    const uint8_t rgba[5][4] = {{0xA8, 2, 3, 255},
                                {0xF0, 0xF0, 0x60, 255},
                                {255, 255, 255, 255},
                                {255, 255, 255, 128},
                                {40, 50, 60, 0}};
    std::string pam = "P7\nWIDTH 5\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    // The length is given because the samples contain a zero byte, the last alpha, where a plain C
    // string would end. The 20 bytes are the 5 pixels of 4 samples that the header announces.
    pam.append(reinterpret_cast<const char *>(rgba), sizeof rgba);
    std::ofstream(dir.file("in.pam"), std::ios::binary) << pam;
    ASSERT_EQ(shell(dir.path, "convert in.pam -define png:color-type=6 in.png"), 0);
    // Without --nearest the first colour outside the 16 ends the conversion, and no icon may be
    // written.
    runresult refused = runconvert(dir.path, {"in.png", "A.ICO"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "pixomat-convert: in.png: pixel (0, 0) is #A80203, not one of the 16 EGA colours "
              "(--nearest maps it to the nearest)\n");
    EXPECT_FALSE(fileexists(dir.file("A.ICO")));
    runresult r = runconvert(dir.path, {"in.png", "A.ICO", "--nearest", "--background", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The count is 3 of 5: near red, near yellow and the blended pixel. Opaque white is an EGA
    // colour already, and the fully transparent pixel becomes colour 1 exactly.
    EXPECT_EQ(r.err, "pixomat-convert: in.png: 3 pixels changed to the nearest EGA colour\n");
    iconpicture icon;
    ASSERT_TRUE(readicon(dir.file("A.ICO"), icon));
    // The blended pixel is a close call. By squared distance it lies 5377 from light grey and 5462
    // from light blue, so a blend one lower in each of its channels would already give 9 instead
    // of 7.
    EXPECT_EQ(icon.pixels, bytes({4, 14, 15, 7, 1}));
}

// ---- the text form and the C array ----

TEST(convert, textFormIsOneHexDigitAPixelAndReadsBackWithHandEdits) {
    tempdir dir;
    // The tail of one byte is neither empty nor a full trailer, so the text form has to write a
    // tail line for it.
    writebytes(dir.file("A.ICO"), iconfilebytes(3, 2, pattern, {0xAB}));
    ASSERT_EQ(runconvert(dir.path, {"A.ICO", "a.txt"}).status, 0);
    std::string expected;
    for (int y = 0; y < 2; ++y) {
        // The colour number indexes the digits, giving the rows 3A1 and E5C.
        for (int x = 0; x < 3; ++x) expected += "0123456789ABCDEF"[pattern(x, y)];
        expected += "\n";
    }
    EXPECT_EQ(slurp(dir.file("a.txt")), expected + "tail AB\n");
    // Comments, blank lines, lower case and a CRLF line end are taken; no tail is a new icon's.
    std::ofstream(dir.file("hand.txt")) << "# drawn by hand\n\n0f1\r\na9c\n";
    ASSERT_EQ(runconvert(dir.path, {"hand.txt", "H.ICO"}).status, 0);
    EXPECT_EQ(readbytes(dir.file("H.ICO")), iconfilebytes(3, 2, [](int x, int y) {
                  const int c[2][3] = {{0, 15, 1}, {10, 9, 12}};
                  return c[y][x];
              }));
}

// A text form pasted into the editor and converted by pixomat-convert: what one takes the other
// takes, as the same pixels, and what one refuses the other refuses in the same words.
TEST(convert, pasteTakesAndRefusesTheTextFormsTheConverterDoes) {
    // The table holds no verdicts: whether the converter takes a text decides what is expected of
    // the editor. The padding cases turn on the five bits that a row of 3 pixels leaves over in
    // its byte: 01 lies among them, while FF also covers the three pixels.
    const struct {
        const char *what, *text;
    } cases[] = {
        {"plain rows", "12a\nF00\n"},
        {"comments, blank lines and no last line end", "# a clip\n12a\n\n# between\nF00"},
        {"a tail, as the converter writes it", "12a\nF00\ntail 00 00 07\n"},
        {"no trailer at all", "12a\nF00\ntail\n"},
        {"padding bits past the width", "12a\nF00\npadding 01 00 00 00 00 00 00 00\n"},
        {"CR LF line ends, lower case and trailing spaces", "12A  \r\nf00\r\n"},
        {"rows of two lengths", "12a\nF0\n"},
        {"no hex digit", "12a\nF0g\n"},
        {"a space inside a row", "1 2\n"},
        {"a row after the tail", "12a\ntail 00 00\nF00\n"},
        {"a tail byte of one digit", "12a\ntail 0\n"},
        {"padding with bits inside the width", "12a\npadding FF 00 00 00\n"},
        {"only comments", "# nothing\n"},
        {"wider than an icon", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        tempdir dir;
        // A null text stands for one row of ICON_MAX_WIDTH + 1 digits, which can only be built at
        // run time.
        std::string text = c.text ? c.text : std::string(ICON_MAX_WIDTH + 1, '7') + "\n";
        writebytes(dir.file("in.txt"), bytes(text.begin(), text.end()));
        // A 7 x 5 icon of colour 5, the clip pasted at its top-left cell.
        iconpicture start;
        // Colour 5 fills all 7 * 5 = 35 cells, so anything the paste changes stands out. The clips
        // that are taken are at most 3 x 2 and fit inside.
        start.width = 7;
        start.height = 5;
        start.pixels.assign(35, 5);
        writebytes(dir.file("T.ICO"), encodeicon(start));
        // The layout code works from these globals, so they have to be set before computegeometry,
        // and that has to run before cellcentre gives a position. They must match the 7 x 5 of
        // T.ICO, or the script would point at another place than the editor's first cell.
        iconw = 7;
        iconh = 5;
        computegeometry();
        screenpos corner = cellcentre(0, 0);
        // The cursor goes to the first cell before the paste, so Space sets the clip down with its
        // corner there. After a refused paste the same Space plots a single cell. The last two
        // keys save the icon and leave, which the reading of T.ICO below depends on.
        std::string script = "clipboard in.txt\nmove " + std::to_string(corner.x) + " " +
                             std::to_string(corner.y) +
                             "\nkey ctrl+v\nkey space\nkey alt+s\nkey alt+x\n";
        runresult pasted = runpixomat(dir.path, {"T.ICO"}, script.c_str());
        // A refused paste is only a message to the user, so the editor must end with status 0 in
        // every case.
        ASSERT_EQ(pasted.status, 0) << pasted.err;
        runresult converted = runconvert(dir.path, {"in.txt", "C.ICO"});
        bytes saved = readbytes(dir.file("T.ICO"));
        iconpicture icon, clip;
        std::string reason;
        ASSERT_TRUE(decodeicon(saved.data(), saved.size(), icon, reason)) << reason;
        if (converted.status != 0) {
            // The converter's reason, after the file's name, is the editor's.
            const std::string prefix = "pixomat-convert: in.txt: ";
            // The prefix is checked before it is cut off, so that why holds nothing but the
            // reason. Its line end goes too, because the editor puts a full stop there.
            ASSERT_EQ(converted.err.compare(0, prefix.size(), prefix), 0) << converted.err;
            std::string why = converted.err.substr(prefix.size());
            why.pop_back();
            // The editor's message is searched for within its output. The pixel check after it
            // starts at the second pixel, as the first is the cell that Space has plotted.
            EXPECT_NE(pasted.err.find("The clipboard holds no icon picture: " + why + "."),
                      std::string::npos)
                << pasted.err << " against " << why;
            // Nothing pasted: Space only plots the cell under the cursor.
            EXPECT_TRUE(std::all_of(icon.pixels.begin() + 1, icon.pixels.end(),
                                    [](uint8_t p) { return p == 5; }));
            continue;
        }
        bytes made = readbytes(dir.file("C.ICO"));
        ASSERT_TRUE(decodeicon(made.data(), made.size(), clip, reason)) << reason;
        EXPECT_EQ(pasted.err, "");
        // The expected picture is the start with the clip laid over its top-left corner. The two
        // indices use different row lengths, 7 for the icon and the clip's own width for the clip.
        iconpicture expected = start;
        for (int y = 0; y < clip.height; ++y)
            for (int x = 0; x < clip.width; ++x)
                expected.pixels[static_cast<size_t>(y) * 7 + x] =
                    clip.pixels[static_cast<size_t>(y) * clip.width + x];
        EXPECT_EQ(icon.pixels, expected.pixels);
    }
}

// The array's name is made from the output's, not the input's: my-icon.c has to define my_icon,
// since a hyphen cannot stand in a C name. The programs below only compile if that holds.
TEST(convert, cArrayCompilesAndHoldsTheIconFileBytes) {
    tempdir dir;
    bytes file = iconfilebytes(17, 3, pattern, {0x01, 0x02, 0x03});
    writebytes(dir.file("My Icon.ICO"), file);
    ASSERT_EQ(runconvert(dir.path, {"My Icon.ICO", "my-icon.c"}).status, 0);
    ASSERT_EQ(runconvert(dir.path, {"My Icon.ICO", "my-icon.h"}).status, 0);
    // The declarations are written out here, so linking proves that the .c file defines these
    // names with external linkage and these types. The numbers go to stderr, which keeps stdout to
    // the array's bytes alone.
    std::ofstream(dir.file("main.c"))
        << "#include <stdio.h>\n"
           "extern const unsigned int my_icon_width, my_icon_height, my_icon_size;\n"
           "extern const unsigned char my_icon[];\n"
           "int main(void) {\n"
           "    fprintf(stderr, \"%u %u %u\", my_icon_width, my_icon_height, my_icon_size);\n"
           "    fwrite(my_icon, 1, my_icon_size, stdout);\n"
           "    return 0;\n"
           "}\n";
    // Including the header twice would define the array twice if it did not guard against that.
    // sizeof also needs the full array type, and it yields the file's length only if the array
    // holds nothing more.
    std::ofstream(dir.file("include.c"))
        << "#include <stdio.h>\n#include \"my-icon.h\"\n#include \"my-icon.h\"\n"
           "int main(void) { fwrite(my_icon, 1, sizeof my_icon, stdout); return 0; }\n";
    // With -Werror a mere warning in the written source fails the test, so the C file and the
    // header must suit strict C99 projects too.
    const char *flags = "-std=c99 -pedantic -Wall -Wextra -Werror";
    ASSERT_EQ(shell(dir.path, std::string("cc ") + flags + " main.c my-icon.c -o fromc"), 0);
    ASSERT_EQ(shell(dir.path, std::string("cc ") + flags + " include.c -o fromh"), 0);
    ASSERT_EQ(shell(dir.path, "./fromc > c.bin 2> c.txt && ./fromh > h.bin"), 0);
    EXPECT_EQ(readbytes(dir.file("c.bin")), file);
    EXPECT_EQ(readbytes(dir.file("h.bin")), file);
    EXPECT_EQ(slurp(dir.file("c.txt")), "17 3 " + std::to_string(file.size()));
}

// ---- refusals ----

TEST(convert, refusalsNameTheFileAndTheReason) {
    tempdir dir;
    writebytes(dir.file("tiny"), {'a', 'b', 'c'});
    // 193 is one more than the widest picture allowed, so this file is well formed and refused for
    // its size alone.
    writebytes(dir.file("wide.ICO"), iconfilebytes(193, 2, pattern));
    bytes shortfile = iconfilebytes(9, 9, pattern);
    // The header still describes 9 x 9 pixels, but the image data ends early.
    shortfile.resize(30);
    writebytes(dir.file("short.ICO"), shortfile);
    // The commands are joined by &&, so one failure makes the whole setup fail. cut.png keeps 60
    // bytes, enough for the whole header chunk, and breaks off somewhere after it.
    ASSERT_EQ(shell(dir.path,
                    "convert -size 200x10 xc:black big.png && "
                    "convert -size 4000x3 xc:black huge.png && "
                    "convert -size 3x2 xc:'#123456' odd.png && "
                    "convert -size 40x40 xc:'#AA0000' -fill '#0000AA' "
                    "-draw 'rectangle 5,5 30,30' whole.png && head -c 60 whole.png > "
                    "cut.png"),
              0);
    std::ofstream(dir.file("bad.txt")) << "012\n01x\n";
    std::ofstream(dir.file("ragged.txt")) << "012\n01\n";
    std::ofstream(dir.file("wide.txt"))
        << std::string(193, '7') + "\n" + std::string(193, '8') + "\n";
    // A 1 x 1 icon takes 8 bytes before its tail, so 65530 tail bytes make a file of 65538, just
    // past the limit that the message names.
    std::string longtail = "5\ntail";
    for (int i = 0; i < 65530; ++i) longtail += " 00";
    std::ofstream(dir.file("long.txt")) << longtail << "\n";
    // A picture of 154 bytes whose tEXt chunk says it holds 1.6 GB.
    bytes longchunk = readbytes(dir.file("odd.png"));
    // 33 bytes are the signature and the header chunk, so what follows is read as the next chunk.
    longchunk.resize(33);
    // The length is stored with its high byte first: 0x60000025 is 1610612773, while only 113
    // bytes follow the chunk's type. A reader has to compare the length with what is left of the
    // file before it reserves or skips that much.
    for (uint8_t b : bytes{0x60, 0, 0, 0x25, 't', 'E', 'X', 't'}) longchunk.push_back(b);
    longchunk.resize(154, 'x');
    writebytes(dir.file("longchunk.png"), longchunk);
    // This is not a real PNG; its three bytes only serve to show whether the file was touched.
    writebytes(dir.file("taken.png"), {1, 2, 3});
    writebytes(dir.file("A.ICO"), iconfilebytes(3, 2, pattern));
    // All the size refusals must end in these same words, whichever format the picture came in.
    const std::string SIZE = "Size too large. Width <= 192, Height <= 174.";
    // Each message is compared as a beginning only. The one for cut.png stops before the reason,
    // which depends on how ImageMagick laid out the chunks.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"tiny", "out.png"},
         "tiny: not a PNG, and not a valid icon file: it is too short to hold a header"},
        {{"short.ICO", "out.png"},
         "short.ICO: not a PNG, and not a valid icon file: it is shorter than the image its "
         "header describes"},
        {{"wide.ICO", "out.png"}, "wide.ICO: the picture is 193 x 2: " + SIZE},
        {{"big.png", "OUT.ICO"}, "big.png: the picture is 200 x 10: " + SIZE},
        {{"huge.png", "OUT.ICO"}, "huge.png: the picture is 4000 x 3: " + SIZE},
        {{"odd.png", "OUT.ICO"},
         "odd.png: pixel (0, 0) is #123456, not one of the 16 EGA colours (--nearest maps it "
         "to "
         "the nearest)"},
        {{"cut.png", "OUT.ICO"}, "cut.png: not a PNG that can be read: "},
        {{"longchunk.png", "OUT.ICO"},
         "longchunk.png: not a PNG that can be read: a chunk runs past the end of the file"},
        {{"bad.txt", "OUT.ICO"},
         "bad.txt: line 2: column 3 is not a hex digit (one digit a "
         "pixel, 0 to F)"},
        {{"ragged.txt", "OUT.ICO"},
         "ragged.txt: line 2: a row of 2 pixels in an icon 3 pixels "
         "wide"},
        {{"wide.txt", "OUT.ICO"}, "wide.txt: the picture is 193 x 2: " + SIZE},
        {{"long.txt", "OUT.ICO"},
         "long.txt: its icon file would hold 65538 bytes, 65536 or more (the trailer and extra "
         "bytes are too long)"},
        {{"missing.ICO", "out.png"}, "missing.ICO: cannot read: No such file or directory"},
        {{"A.ICO", "taken.png"}, "taken.png: exists already (--force replaces it)"},
        {{"A.ICO", "nofolder/out.png"}, "nofolder/out.png: cannot write: No such folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        runresult r = runconvert(dir.path, c.args);
        EXPECT_EQ(r.status, 1);
        // rfind with position 0 looks only at the start of the string, so this is a test for a
        // prefix.
        EXPECT_EQ(r.err.rfind("pixomat-convert: " + c.message, 0), 0u) << r.err;
        EXPECT_EQ(r.err.back(), '\n');
        EXPECT_EQ(r.out, "");
        // No refusal may leave an output behind. As every case is refused, neither name can exist
        // from an earlier one.
        EXPECT_FALSE(fileexists(dir.file("out.png")));
        EXPECT_FALSE(fileexists(dir.file("OUT.ICO")));
    }
    EXPECT_EQ(readbytes(dir.file("taken.png")), bytes({1, 2, 3})) << "kept without --force";
    // This run has to come after the check above, since it replaces the file that the check reads.
    ASSERT_EQ(runconvert(dir.path, {"A.ICO", "taken.png", "--force"}).status, 0);
    // Eight bytes are the length of a PNG signature. The vector is a temporary, but it lives until
    // the end of the statement and so outlasts the call.
    EXPECT_TRUE(ispng(readbytes(dir.file("taken.png")).data(), 8));
}

// Status 2 means that the command line is wrong, and 1 that a conversion failed. A.ICO is a valid
// icon, so the arguments alone are at fault in these cases.
TEST(convert, wrongCommandLinesEndWithStatusTwoBeforeAnyFile) {
    tempdir dir;
    writebytes(dir.file("A.ICO"), iconfilebytes(3, 2, pattern));
    // The bad numbers lie right outside their ranges: 0 and 17 for a scale of 1 to 16, and 16 for
    // a colour of 0 to 15.
    const struct {
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {{}, "give an input and an output"},
        {{"A.ICO"}, "give one input and one output, or -o DIR for many files"},
        {{"A.ICO", "a.png", "b.png"}, "give one input and one output, or -o DIR for many files"},
        {{"A.ICO", "a.png", "--scale", "0"}, "--scale takes 1 to 16, not 0"},
        {{"A.ICO", "a.png", "--scale", "17"}, "--scale takes 1 to 16, not 17"},
        {{"A.ICO", "a.png", "--scale"}, "--scale needs a value"},
        {{"A.ICO", "a.png", "--aspect", "16:9"}, "--aspect takes 4:3 or 1:1, not 16:9"},
        {{"A.ICO", "a.png", "--background", "16"}, "--background takes a colour 0 to 15, not 16"},
        {{"A.ICO", "a.png", "--colour"}, "unknown option --colour"},
        {{"A.ICO", "-"}, "standard output needs --to FORMAT"},
        {{"-o", "out", "A.ICO"}, "a batch into a folder needs --to FORMAT"},
        {{"--to", "png", "-o", "out"}, "a batch needs files to convert"},
        {{"--to", "png", "-j", "0", "-o", "out", "A.ICO"}, "-j takes 1 to 64 threads, not 0"},
        {{"--info"}, "--info needs a file"},
    };
    for (const auto &c : cases) {
        std::string shown;
        for (const std::string &a : c.args) shown += a + " ";
        runresult r = runconvert(dir.path, c.args);
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.err, "pixomat-convert: " + c.problem + "\nTry 'pixomat-convert --help'.\n")
            << shown;
        // Neither the output nor the batch folder may exist, so the arguments are checked in full
        // before anything is created.
        EXPECT_FALSE(fileexists(dir.file("a.png"))) << shown;
        EXPECT_FALSE(fileexists(dir.file("out"))) << shown;
    }
    runresult version = runconvert(dir.path, {"--version"});
    EXPECT_EQ(version.status, 0);
    // The version is compared in full and has to be changed here with each new one.
    EXPECT_EQ(version.out, "pixomat-convert 1.10\n");
    runresult help = runconvert(dir.path, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: pixomat-convert [OPTIONS] INPUT OUTPUT\n", 0), 0u);
    for (const char *option : {"--to", "--from", "-o DIR", "-j N", "--force", "--scale N",
                               "--aspect 4:3", "--nearest", "--background N", "--info"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// The formats --to and --from take are the table's, which differs where a library is missing
// (the page's converter has no GIF).
TEST(convert, formatChoicesAreTheFormatTablesAndOtherPictureNamesAreRefused) {
    tempdir dir;
    writebytes(dir.file("A.ICO"), iconfilebytes(3, 2, pattern));
    // The expected texts are built by formatnames at run time, with false for the formats that can
    // be written and true for those that can be read. The C array is only written, so --from
    // refuses c.
    const struct {
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {{"A.ICO", "a.png", "--to", "jpeg"}, "--to takes " + formatnames(false) + ", not jpeg"},
        {{"A.ICO", "a.png", "--from", "c"}, "--from takes " + formatnames(true) + ", not c"},
        {{"A.ICO", "y.jpg"},
         "y.jpg: .jpg is not a format written here; the formats are " + formatnames(false) +
             " (--to FORMAT writes one under any name)"},
    };
    for (const auto &c : cases) {
        runresult r = runconvert(dir.path, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "pixomat-convert: " + c.problem + "\nTry 'pixomat-convert --help'.\n");
        EXPECT_FALSE(fileexists(dir.file("a.png")));
    }
}

// A BMP header (40 bytes, 4 bits a pixel) or a PCX header of the given sizes, and no pixels.
std::vector<uint8_t> bmpheader(int32_t width, int32_t height) {
    // 54 bytes are the file header of 14 and the picture header of 40.
    std::vector<uint8_t> b(54, 0);
    // Numbers are stored with their low byte first, four bytes each, starting at offset at.
    auto put = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    b[0] = 'B', b[1] = 'M';
    // The pixels are said to begin at 118, after the headers and 16 palette entries of 4 bytes,
    // though neither palette nor pixels follow. A negative height is stored as its two's
    // complement.
    put(10, 54 + 64), put(14, 40), put(18, static_cast<uint32_t>(width));
    put(22, static_cast<uint32_t>(height)), b[26] = 1, b[28] = 4;
    return b;
}

// The corners are inclusive, so the width is xmax - xmin + 1: 0 to 65535 gives 65536, and 10 to
// 210 gives 201. The plane count and the bytes a line stay the same for any width, so the corners
// alone tell the size.
std::vector<uint8_t> pcxheader(unsigned xmin, unsigned ymin, unsigned xmax, unsigned ymax) {
    std::vector<uint8_t> b(128, 0);
    b[0] = 10, b[1] = 5, b[2] = 1, b[3] = 1;
    unsigned v[] = {xmin, ymin, xmax, ymax};
    // The four corners are 16-bit numbers with the low byte first, at offsets 4, 6, 8 and 10.
    for (int k = 0; k < 4; ++k) b[4 + 2 * k] = v[k] & 255, b[5 + 2 * k] = v[k] >> 8 & 255;
    b[65] = 4, b[66] = 2;
    return b;
}

// The files end with their headers, so the size has to be refused from the header alone, before
// any pixel is looked for. The message shows the true numbers, not ones that have wrapped or been
// cut to the limit.
TEST(convert, sizesTooLargeAreToldAsTheFileGivesThem) {
    tempdir dir;
    const char *limit = ": Size too large. Width <= 192, Height <= 174.";
    // The second case has the lowest 32-bit height, whose positive value 2147483648 does not fit
    // the same type. In the third the height of 174 is allowed, and the width is one too large.
    const struct {
        std::vector<uint8_t> file;
        std::string size;
    } cases[] = {
        {bmpheader(2147483647, 1), "2147483647 x 1"},
        {bmpheader(8, INT32_MIN), "8 x 2147483648"},  // top down, as a negative height says
        {bmpheader(193, -174), "193 x 174"},
        {pcxheader(0, 0, 65535, 0), "65536 x 1"},
        {pcxheader(10, 0, 210, 65534), "201 x 65535"},
    };
    for (const auto &c : cases) {
        // BMP and PCX files go under the same name in turn, so only the content can tell them
        // apart.
        writebytes(dir.file("big.pic"), c.file);
        runresult r = runconvert(dir.path, {"big.pic", "BIG.ICO"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "pixomat-convert: big.pic: the picture is " + c.size + limit + "\n");
        EXPECT_FALSE(fileexists(dir.file("BIG.ICO")));
    }
}

TEST(convert, otherProgramsPictureNamesAreRefusedAndAnIconFileStaysUnderAnyOtherName) {
    tempdir dir;
    writebytes(dir.file("A.ICO"), iconfilebytes(3, 2, pattern));
    for (const char *name : {"y.jpg", "y.JPEG", "y.webp", "y.tga", "y.tif", "y.tiff", "y.psd"}) {
        runresult r = runconvert(dir.path, {"A.ICO", name});
        EXPECT_EQ(r.status, 2) << name;
        // Every name here begins with the one letter y, so the ending starts at index 1. The
        // message shows it in lower case, also for y.JPEG.
        std::string ending = std::string(name).substr(1);
        for (char &ch : ending)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // The check stops after png because the rest of the list depends on the formats this build
        // can write.
        EXPECT_EQ(r.err.rfind(std::string("pixomat-convert: ") + name + ": " + ending +
                                  " is not a format written here; the formats are png, ",
                              0),
                  0u)
            << r.err;
        EXPECT_FALSE(fileexists(dir.file(name))) << name;
    }
    // Asked for by name, an icon file goes under any name; other names stay icon files.
    for (const char *name : {"y.jpg", "icon.dat", "NOEXT"}) {
        std::vector<std::string> args = {"A.ICO", name};
        // Only y.jpg needs --to icon, as its ending belongs to another kind of picture. The other
        // two names say nothing and lead to an icon file by themselves.
        if (std::string(name) == "y.jpg") args.insert(args.begin(), {"--to", "icon"});
        ASSERT_EQ(runconvert(dir.path, args).status, 0) << name;
        EXPECT_EQ(readbytes(dir.file(name)), iconfilebytes(3, 2, pattern)) << name;
    }
    // A mask with nothing see-through is still written, with a word.
    runresult r = runconvert(dir.path, {"--mask", "A.ICO", "a.bmp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "pixomat-convert: A.ICO: --mask: no pixel is see-through (no alpha, "
              "--transparent colour or --mask-in), so the mask is all opaque\n");
    // The mask goes into a second file, named by putting -mask before the ending.
    EXPECT_TRUE(fileexists(dir.file("a-mask.bmp")));
}

// ---- standard streams, --to, --info ----

TEST(convert, standardInputAndOutputWithAChosenFormat) {
    tempdir dir;
    bytes file = iconfilebytes(10, 4, pattern, {9, 8, 7});
    writebytes(dir.file("A.ICO"), file);
    ASSERT_EQ(runconvert(dir.path, {"A.ICO", "a.png"}).status, 0);
    // Standard output must match the PNG written to a file byte for byte, so nothing else may be
    // printed there, and the same icon has to give the same PNG each time.
    runresult r = runconvert(dir.path, {"-", "-", "--to", "png"}, "A.ICO");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bytes(r.out.begin(), r.out.end()), readbytes(dir.file("a.png")));
    // The input has no name here, so the converter must tell from the bytes that it is a PNG. --to
    // is also tried in its form with an equals sign.
    r = runconvert(dir.path, {"-", "-", "--to=icon"}, "a.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bytes(r.out.begin(), r.out.end()), file);
    // --to wins over the name; --from over the content and the name.
    ASSERT_EQ(runconvert(dir.path, {"A.ICO", "picture.dat", "--to", "png"}).status, 0);
    EXPECT_EQ(readbytes(dir.file("picture.dat")), readbytes(dir.file("a.png")));
    ASSERT_EQ(runconvert(dir.path, {"A.ICO", "rows", "--to", "txt"}).status, 0);
    // Neither standard input nor the name rows gives a format, so --from has to say it. The tail 9
    // 8 7 must survive the text form as well.
    r = runconvert(dir.path, {"--from", "txt", "-", "B.ICO"}, "rows");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readbytes(dir.file("B.ICO")), file);
}

// The 16 bytes are 12 for header and pixels and 4 of tail, of which the first two are the trailer
// and the rest the extra bytes. Of the 8 pixels only the one at (0, 0) has colour 14.
TEST(convert, infoTellsSizeBytesColoursTailAndValidity) {
    tempdir dir;
    writebytes(dir.file("A.ICO"),
               iconfilebytes(4, 2, [](int x, int y) { return x + y == 0 ? 14 : 1; },
                             {0x00, 0x07, 0xDE, 0xAD}));
    writebytes(dir.file("tiny"), {1, 2});
    // A bad file among several spoils the status but not the report: both files are described, and
    // the reason goes to standard output with the rest.
    runresult r = runconvert(dir.path, {"--info", "A.ICO", "tiny"});
    EXPECT_EQ(r.status, 1) << "one file is not a valid icon";
    EXPECT_EQ(r.out,
              "A.ICO: icon file, 16 bytes\n"
              "  size: 4 x 2\n"
              "  colours: 7 x 1 blue, 1 x 14 yellow\n"
              "  trailer: 00 07\n"
              "  extra bytes: 2: DE AD\n"
              "  valid icon: yes\n"
              "tiny: icon file, 2 bytes\n"
              "  valid icon: no, not a PNG, and not a valid icon file: it is too short to hold a "
              "header\n");
    ASSERT_EQ(runconvert(dir.path, {"A.ICO", "a.png"}).status, 0);
    r = runconvert(dir.path, {"--info", "a.png"});
    EXPECT_EQ(r.status, 0);
    // Only this part is looked for, as the lines before it describe the PNG itself. The 16 bytes
    // are the size of the icon file it would turn back into, tail included.
    EXPECT_NE(r.out.find("  extra bytes: 2: DE AD\n  valid icon: yes, as an icon file 16 bytes\n"),
              std::string::npos)
        << r.out;
}

TEST(convert, xpmColoursAreReadByTheirX11NamesWithCaseAndSpacesAside) {
    tempdir dir;
    auto writetext = [](const std::string &path, const std::string &text) {
        writebytes(path, bytes(text.begin(), text.end()));
    };
    // A name's value shows in the refusal of a colour outside the 16; "" where it is one of them.
    const struct {
        const char *colour, *value;
    } cases[] = {
        {"light slate grey", "#778899"},
        {"LightSlateGray", "#778899"},
        {"lightslategrey", "#778899"},
        {"NAVY Blue", "#000080"},
        {"gray", "#BEBEBE"},
        {"Grey", "#BEBEBE"},
        {"gray50", "#7F7F7F"},
        {"green", "#00FF00"},
        {"DarkOrange", "#FF8C00"},
        {"dark slate gray m white", "#2F4F4F"},
        {"#abc", "#AABBCC"},
        {"Black", ""},
        {"WHITE", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.colour);
        // The picture is 2 x 1 with two colours of one character each. The first pixel has the
        // colour under test, and the second is always blue, colour 1.
        writetext(dir.file("c.xpm"), std::string("/* XPM */\nstatic char *c[] = {\n\"2 1 2 1\",\n"
                                                 "\"a c ") +
                                         c.colour + "\",\n\"b c #0000AA\",\n\"ab\"};\n");
        runresult r = runconvert(dir.path, {"--force", "c.xpm", "C.ICO"});
        if (*c.value) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, std::string("pixomat-convert: c.xpm: pixel (0, 0) is ") + c.value +
                                 ", not one of the 16 EGA colours (--nearest maps it to the "
                                 "nearest)\n");
        } else {
            ASSERT_EQ(r.status, 0) << r.err;
            iconpicture icon;
            std::string reason;
            bytes file = readbytes(dir.file("C.ICO"));
            ASSERT_TRUE(decodeicon(file.data(), file.size(), icon, reason)) << reason;
            // Only Black and WHITE have an empty value, so the first letter is enough to choose
            // between 0 and 15. Another such case would need its own rule here.
            EXPECT_EQ(icon.pixels,
                      (std::vector<uint8_t>{c.colour[0] == 'B' ? uint8_t{0} : uint8_t{15}, 1}));
        }
    }
    for (const char *unknown : {"notacolour", "gray101", "dark", "#12 34 56"}) {
        SCOPED_TRACE(unknown);
        writetext(dir.file("u.xpm"),
                  std::string("/* XPM */\n\"1 1 1 1\",\n\"a c ") + unknown + "\",\n\"a\"\n");
        // --nearest would accept any colour that could be read, so a refusal here can only come
        // from the colour's text. gray101 is one past the last numbered grey, and dark is only the
        // beginning of longer names.
        runresult r = runconvert(dir.path, {"--nearest", "u.xpm", "U.ICO"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("pixomat-convert: u.xpm: colour 1 \"") + unknown +
                             "\" is neither #RGB, #RRGGBB, #RRRRGGGGBBBB, an X11 colour name nor "
                             "None\n");
    }
}

// ---- batches ----

TEST(convert, batchGoesOnAfterABadFileAndCountsTheFailures) {
    // One thread and three must give the same files and, as the exact comparison below asks, the
    // same messages in the same order.
    for (const char *jobs : {"1", "3"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        tempdir dir;
        mkdir(dir.file("in").c_str(), 0777);
        // The third size is never used, as I2.ICO gets a broken header instead. It keeps the
        // indices of sizes in step with the file names.
        const int sizes[][2] = {{1, 1}, {8, 3}, {9, 5}, {192, 174}, {33, 2}, {5, 40}};
        std::vector<std::string> args = {"--to", "png", "-j", jobs, "-o", "out"};
        for (int i = 0; i < 6; ++i) {
            std::string name = "in/I" + std::to_string(i) + ".ICO";
            if (i == 2)
                writebytes(dir.file(name), {0xFF, 0xFF, 0, 0, 0, 0});
            else
                writebytes(dir.file(name), iconfilebytes(sizes[i][0], sizes[i][1], pattern));
            args.push_back(name);
        }
        runresult r = runconvert(dir.path, args);
        // The status tells of the one failure even though five files were written.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
                  "pixomat-convert: in/I2.ICO: not a PNG, and not a valid icon file: its header "
                  "gives a width or height below 1\n"
                  "pixomat-convert: 5 files converted, 1 failed\n");
        for (int i = 0; i < 6; ++i) {
            // The output keeps the input's base name, loses its folder and takes the format's
            // ending: in/I0.ICO becomes out/I0.png. The converter has to create out itself.
            std::string png = dir.file("out/I" + std::to_string(i) + ".png");
            if (i == 2) {
                EXPECT_FALSE(fileexists(png));
                continue;
            }
            bytes data = readbytes(png);
            ASSERT_TRUE(ispng(data.data(), data.size())) << png;
            runresult back = runconvert(dir.path, {png, dir.file("B.ICO"), "--force"});
            ASSERT_EQ(back.status, 0) << back.err;
            EXPECT_EQ(readbytes(dir.file("B.ICO")),
                      iconfilebytes(sizes[i][0], sizes[i][1], pattern));
        }
        // Again: every output exists, so each is skipped without --force and kept; only the
        // bad file fails again.
        bytes before = readbytes(dir.file("out/I0.png"));
        // The arguments are the same as before, so only the files already present make a
        // difference. Skipped files have a count of their own and are not failures; the status of
        // 1 comes from I2.ICO alone.
        r = runconvert(dir.path, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("pixomat-convert: out/I0.png: exists already, skipped (--force "
                             "replaces it)\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("pixomat-convert: 0 files converted, 1 failed, 5 skipped "
                             "(existing)\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(readbytes(dir.file("out/I0.png")), before);
        // The option is added after the file names, so options have to be taken there as well.
        args.push_back("--force");
        r = runconvert(dir.path, args);
        EXPECT_NE(r.err.find("5 files converted, 1 failed"), std::string::npos) << r.err;
    }
}

// Both inputs would become out/X.txt. The first one keeps the name, and the second is refused
// before it can overwrite that output.
TEST(convert, batchWritesEveryFormatAndRefusesTwoInputsOfOneName) {
    tempdir dir;
    mkdir(dir.file("a").c_str(), 0777);
    mkdir(dir.file("b").c_str(), 0777);
    bytes file = iconfilebytes(11, 3, pattern, {5, 6});
    writebytes(dir.file("a/X.ICO"), file);
    writebytes(dir.file("b/X.ICO"), iconfilebytes(2, 2, pattern));
    // The slash at the end of out/ must not be doubled in the paths the messages show.
    runresult r = runconvert(dir.path, {"--to", "txt", "-o", "out/", "a/X.ICO", "b/X.ICO"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "pixomat-convert: b/X.ICO: its output out/X.txt is also the output of a/X.ICO\n"
              "pixomat-convert: 1 file converted, 1 failed\n");
    const struct {
        const char *format, *extension;
    } formats[] = {{"png", "png"}, {"c", "c"}, {"icon", "ICO"}};
    // Each format is made from the text file that the first batch wrote. The icon made last can
    // equal a/X.ICO only if that text was the first input's and held its tail 5 6.
    for (const auto &f : formats) {
        r = runconvert(dir.path, {"--to", f.format, "-o", "out", "out/X.txt"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "pixomat-convert: 1 file converted\n");
        EXPECT_TRUE(fileexists(dir.file(std::string("out/X.") + f.extension))) << f.format;
    }
    EXPECT_EQ(readbytes(dir.file("out/X.ICO")), file);
}

TEST(convert, anInterruptedBatchLeavesOnlyWholeOutputs) {
    // Wherever the interrupt lands, each output is either absent or a whole PNG of its icon,
    // and no file written beside an output is left.
    tempdir dir;
    mkdir(dir.file("in").c_str(), 0777);
    // The list starts with the program's own path, since it is handed to execv as a whole, both as
    // the path to run and as the arguments.
    std::vector<std::string> args = {convertbinary(), "--to", "png", "-j", "2", "-o", "out"};
    // Many files of the largest size make the batch last long enough for an interrupt to land
    // inside it.
    const int count = 400;
    for (int i = 0; i < count; ++i) {
        std::string name = "in/I" + std::to_string(i) + ".ICO";
        // The factor i % 5 + 1 gives five different pictures, which can be worked out again from
        // the file's number when the outputs are checked.
        writebytes(dir.file(name), iconfilebytes(192, 174, [i](int x, int y) {
                       return (x * (i % 5 + 1) + y) & 15;
                   }));
        args.push_back(name);
    }
    // One run, interrupted after delayus microseconds (none: left to finish): whether the
    // interrupt stopped it, and how many outputs it left, each checked whole.
    struct outcome {
        bool interrupted;
        int whole;
        double seconds;
    };
    auto run = [&](long delayus) {
        SCOPED_TRACE(std::to_string(delayus) + " us");
        // The clock starts before the old outputs are removed, so a run's time includes that and
        // is a little longer than the batch itself.
        auto started = std::chrono::steady_clock::now();
        std::string out = dir.file("out");
        // The outputs of the run before must go, or the converter would skip them as existing and
        // finish early.
        std::filesystem::remove_all(out);
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.path.c_str()) != 0 || !std::freopen("/dev/null", "wb", stderr))
                _exit(127);
            std::vector<char *> argv;
            for (std::string &a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        if (delayus > 0) {
            usleep(static_cast<useconds_t>(delayus));
            // The child has not been waited for yet, so even if it has ended its number cannot
            // belong to another process, and the signal reaches nothing else.
            kill(pid, SIGINT);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        // The converter has to end by the signal itself, so that a calling shell sees the
        // interrupt. An exit with a status of its own would fail the next check unless it is 0.
        bool interrupted = WIFSIGNALED(status) && WTERMSIG(status) == SIGINT;
        EXPECT_TRUE(interrupted || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
        int whole = 0;
        // An interrupt that lands before the folder is made leaves nothing to open, which counts
        // as no outputs and is no failure.
        if (DIR *d = opendir(out.c_str())) {
            while (dirent *e = readdir(d)) {
                std::string name = e->d_name;
                if (name == "." || name == "..") continue;
                // A name that starts with a dot marks a file still being written beside its
                // output, and none may remain.
                EXPECT_NE(name[0], '.') << name << " was left behind";
                // The number follows the letter I, and atoi stops at the dot: I123.png gives 123.
                int i = std::atoi(name.c_str() + 1);
                bytes png = readbytes(out + "/" + name);
                iconpicture icon;
                long changed = 0;
                std::string reason;
                // Decoding the whole picture finds a file that was cut off, and the pixel check
                // after it finds one with another icon's content. An unreadable output is reported
                // but not counted as whole.
                if (!pngtoicon(png.data(), png.size(), false, 0, icon, changed, reason)) {
                    ADD_FAILURE() << name << ": " << reason;
                    continue;
                }
                EXPECT_TRUE(iconshows(icon, 192, 174, [i](int x, int y) {
                    return (x * (i % 5 + 1) + y) & 15;
                })) << name;
                ++whole;
            }
            closedir(d);
        }
        std::printf("interrupt after %ld us: %s, %d of %d outputs written\n", delayus,
                    interrupted ? "stopped" : "finished first", whole, count);
        return outcome{interrupted, whole, took.count()};
    };
    // A whole run gives the batch's time (the fastest one seen, as the load changes);
    // interrupts are drawn over its second half, so that each one that stops a run lands
    // while the batch is at work. Three such stops are required, within a time limit.
    outcome full = run(0);
    // Both checks must hold before the timing is used: a run that was stopped or left files out
    // would set too short a range.
    ASSERT_FALSE(full.interrupted);
    ASSERT_EQ(full.whole, count);
    long fullus = static_cast<long>(full.seconds * 1e6);
    const int STOPS = 3;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    // The seed is fixed, so runs of the test differ only through the timing of the machine.
    std::mt19937 chance(7);
    int stops = 0;
    while (stops < STOPS && std::chrono::steady_clock::now() < limit) {
        // With a whole run of 800000 us, the delay is drawn from 400000 to 800000. If such a run
        // then finishes in 600000, the next delay comes from 300000 to 600000, so the draws move
        // towards times when the batch is still running.
        long delayus = std::uniform_int_distribution<long>(fullus / 2, fullus)(chance);
        outcome o = run(delayus);
        if (o.interrupted)
            ++stops;
        else  // the machine got faster: the fastest whole run sets the range
            fullus = std::min(fullus, static_cast<long>(o.seconds * 1e6));
    }
    // Without enough stops the checks on partial output would have proved little, so running out
    // of time is a failure too.
    EXPECT_GE(stops, STOPS) << "too few runs were interrupted while at work, in the time limit";
}

}  // namespace
