// A PNG dropped on the window, through the real binary under the event-script host: the icon it
// becomes (NAME.ICO beside it, unsaved until saved) equals what the converter makes of the same
// picture; a picture with a colour outside the 16 asks, and is brought in mapped only when the
// user takes the nearest colours; one too large is refused with the reason; an icon file of
// that name is replaced only after the question.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

std::string quoted(const std::string &s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

int shell(const std::string &dir, const std::string &command) {
    return std::system(("cd " + quoted(dir) + " && " + command + " >/dev/null 2>&1").c_str());
}

std::string converter() {
    const char *p = std::getenv("PIXOMAT_CONVERT");
    return quoted(p ? p : PIXOMAT_CONVERT_DEFAULT);
}

// Pixels of the colour in the rectangle.
int count(const picture &p, int colour, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) n += p.at(x, y) == colour;
    return n;
}

TEST(pngdrop, aPictureBecomesTheIconTheConverterMakes) {
    // ImageMagick's drawing: EGA red and yellow on black; an off-palette blue; too wide.
    const std::string exact =
        "-size 8x6 xc:black -fill '#AA0000' -draw 'point 2,3' -fill "
        "'#FFFF55' -draw 'point 5,1'";
    const std::string offpalette = "-size 8x6 xc:black -fill '#123456' -draw 'point 2,3'";
    const struct {
        const char *name;
        std::string picture;  // ImageMagick's arguments making pic.png
        std::string answers;  // the keys after the drop, up to the save
        bool asked;           // a question or a refusal was shown
        const char *nearest;  // the converter's option for the same icon, or null: none made
    } cases[] = {
        {"16 colours", exact, "", false, ""},
        {"off the palette, nearest taken", offpalette, "key enter\n", true, "--nearest"},
        {"off the palette, cancelled", offpalette, "key esc\n", true, nullptr},
        {"too large", "-size 200x10 xc:black", "key enter\n", true, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tempdir dir;
        ASSERT_EQ(shell(dir.path, "convert " + c.picture + " pic.png"), 0);
        runresult r = runpixomat(dir.path, {"T.ICO", "8", "8"},
                                 ("drop pic.png\nshot asked.png\n" + c.answers +
                                  "shot after.png\nkey alt+s\nkey alt+x\n")
                                     .c_str());
        ASSERT_EQ(r.status, 0) << r.err;
        picture asked = readpicture(dir.file("asked.png"));
        ASSERT_EQ(asked.width, 640);
        // The box's blue band across the middle of the screen.
        EXPECT_EQ(count(asked, 1, 100, 130, 540, 200) > 1500, c.asked);
        if (!c.nearest) {
            EXPECT_FALSE(fileexists(dir.file("PIC.ICO")));
            EXPECT_TRUE(fileexists(dir.file("T.ICO"))) << "Alt+S saved the icon that stayed";
            continue;
        }
        ASSERT_EQ(shell(dir.path, converter() + " " + c.nearest + " pic.png WANT.ICO"), 0);
        EXPECT_EQ(readbytes(dir.file("PIC.ICO")), readbytes(dir.file("WANT.ICO")));
        EXPECT_FALSE(fileexists(dir.file("T.ICO"))) << "Alt+S saved the brought-in icon";
    }
}

// An icon file of the name the picture takes is replaced only after the question.
TEST(pngdrop, anExistingIconIsReplacedOnlyAfterTheQuestion) {
    const struct {
        const char *name;
        const char *answer;
        bool replaced;
    } cases[] = {{"Replace", "key r\n", true}, {"Cancel", "key esc\n", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tempdir dir;
        ASSERT_EQ(shell(dir.path, "convert -size 5x5 xc:'#AA0000' pic.png"), 0);
        ASSERT_EQ(shell(dir.path, converter() + " pic.png WANT.ICO"), 0);
        const std::vector<uint8_t> old = {'o', 'l', 'd'};
        writebytes(dir.file("PIC.ICO"), old);
        runresult r = runpixomat(
            dir.path, {"T.ICO", "8", "8"},
            (std::string("drop pic.png\nshot asked.png\n") + c.answer + "key alt+s\nkey alt+x\n")
                .c_str());
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_GT(count(readpicture(dir.file("asked.png")), 1, 100, 130, 540, 200), 1500);
        EXPECT_EQ(readbytes(dir.file("PIC.ICO")),
                  c.replaced ? readbytes(dir.file("WANT.ICO")) : old);
        EXPECT_EQ(fileexists(dir.file("T.ICO")), !c.replaced);
    }
}

// The brought-in icon is unsaved even when its pixels are all black: the close request asks
// first, and nothing is written without a save.
TEST(pngdrop, theIconIsUnsavedUntilSaved) {
    tempdir dir;
    ASSERT_EQ(shell(dir.path, "convert -size 4x4 xc:black black.png"), 0);
    runresult r = runpixomat(dir.path, {"T.ICO", "8", "8"},
                             "drop black.png\nclose ask\nshot asked.png\nkey esc\nkey alt+x\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fileexists(dir.file("BLACK.ICO")));
    EXPECT_GT(count(readpicture(dir.file("asked.png")), 1, 100, 130, 540, 200), 1500);
}

}  // namespace

// Every other way of opening brings a picture in as the drop does: the command line (known by
// its signature whatever its name), --open, and the folder browser after Ctrl+O, which lists it
// with its size. A picture that cannot be brought in is refused with the converter's reason.
TEST(pngopen, everyWayOfOpeningBringsAPictureIn) {
    const std::string exact =
        "-size 8x6 xc:black -fill '#AA0000' -draw 'point 2,3' -fill '#FFFF55' -draw 'point 5,1'";
    const struct {
        const char *name, *file;
        std::vector<std::string> args;
        std::string keys;
    } cases[] = {
        {"command line", "pic.png", {"pic.png"}, ""},
        {"command line, another name", "pic.dat", {"pic.dat"}, ""},
        {"--open", "pic.png", {"--open", "pic.png"}, ""},
        // Entries: .., pic.png, script.txt; the click is on Browse folders.
        {"Ctrl+O and the folder browser",
         "pic.png",
         {"T.ICO", "4", "4"},
         "key ctrl+o\nmove 40 305\nclick left\nkey down\nshot browser.png\nkey enter\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tempdir dir;
        ASSERT_EQ(shell(dir.path, "convert " + exact + " png:" + c.file), 0);
        runresult r = runpixomat(dir.path, c.args, (c.keys + "key alt+s\nkey alt+x\n").c_str());
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(shell(dir.path, converter() + " " + c.file + " WANT.ICO"), 0);
        EXPECT_EQ(readbytes(dir.file("PIC.ICO")), readbytes(dir.file("WANT.ICO")));
        if (!c.keys.empty()) {
            // Its note, "PNG 8 x 6", in the green of a file that can be taken.
            picture browser = readpicture(dir.file("browser.png"));
            EXPECT_GT(count(browser, 10, 396, 40, 623, 49), 20);
        }
    }

    const struct {
        const char *name;
        std::string picture, keys, reason;
    } refused[] = {
        {"too large", "-size 200x10 xc:black", "", "Size too large"},
        {"not mapped", "-size 8x6 xc:black -fill '#123456' -draw 'point 2,3'", "key esc\n",
         "its colours were not mapped"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        tempdir dir;
        ASSERT_EQ(shell(dir.path, "convert " + c.picture + " pic.png"), 0);
        runresult r = runpixomat(dir.path, {"pic.png"}, (c.keys + "key alt+x\n").c_str());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
        EXPECT_FALSE(fileexists(dir.file("PIC.ICO")));
    }
}

// Ctrl+Q writes the PNG the converter makes with the same pixel size and rows, beside the icon;
// an existing picture is replaced only after the question.
TEST(pngexport, ctrlQWritesTheConvertersPictureBesideTheIcon) {
    tempdir dir;
    ASSERT_EQ(shell(dir.path,
                    "convert -size 7x5 xc:black -fill '#AA0000' -draw 'point 2,3' "
                    "png:pic.png && " +
                        converter() + " pic.png T.ICO"),
              0);
    const struct {
        const char *name, *keys, *options;
    } cases[] = {
        {"as it is", "key enter\n", ""},
        {"three times, 4:3 rows", "key right\nkey right\nkey a\nkey e\n", "--scale 3 --aspect 4:3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(dir.file("T.png").c_str());
        runresult r = runpixomat(dir.path, {"T.ICO"},
                                 (std::string("key ctrl+q\n") + c.keys + "key alt+x\n").c_str());
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(shell(dir.path, converter() + " --force " + c.options + " T.ICO WANT.png"), 0);
        EXPECT_EQ(readbytes(dir.file("T.png")), readbytes(dir.file("WANT.png")));
    }
    // Esc leaves; an existing picture is kept when the question is cancelled.
    writebytes(dir.file("T.png"), {'o', 'l', 'd'});
    runresult r = runpixomat(dir.path, {"T.ICO"},
                             "key ctrl+q\nkey esc\nkey ctrl+q\nkey enter\nkey esc\nkey alt+x\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readbytes(dir.file("T.png")), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// An export into a folder that cannot be written says so in a box and on standard error and
// leaves the folder as it was: run as another account when the tests run as root, whom the
// permission bits do not stop.
TEST(pngexport, aFolderThatCannotBeWrittenIsToldOnScreenAndOnStandardError) {
    tempdir dir;
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("locked").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("out").c_str(), 01777), 0);
    ASSERT_EQ(chmod(dir.file("out").c_str(), 01777), 0);
    ASSERT_EQ(shell(dir.path,
                    "convert -size 7x5 xc:black -fill '#AA0000' -draw 'point 2,3' "
                    "png:pic.png && " +
                        converter() + " pic.png locked/T.ICO"),
              0);
    const std::vector<uint8_t> icon = readbytes(dir.file("locked/T.ICO"));
    ASSERT_EQ(chmod(dir.file("locked").c_str(), 0555), 0);
    const std::string script =
        "key ctrl+q\nkey enter\nshot out/told.png\nkey enter\n"
        "shot out/after.png\nkey alt+x\n";
    writebytes(dir.file("script.txt"), std::vector<uint8_t>(script.begin(), script.end()));
    const std::string asother =
        geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const std::string command = "cd " + shellquoted(dir.path) + " && PIXOMAT_SCRIPT=script.txt " +
                                asother + shellquoted(pixomatbinary()) +
                                " locked/T.ICO >out/out.txt 2>out/err.txt";
    const int status = std::system(command.c_str());
    ASSERT_EQ(chmod(dir.file("locked").c_str(), 0755), 0);
    const std::string err = slurp(dir.file("out/err.txt"));
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    const std::string told = "Unable to write locked/T.png.";
    EXPECT_NE(err.find(told), std::string::npos) << err;
    picture shot = readpicture(dir.file("out/told.png"));
    ASSERT_EQ(shot.width, 640) << err;
    EXPECT_TRUE(showstext(shot, "Not exported")) << "the box's title";
    EXPECT_TRUE(showstext(shot, told)) << "the reason in the box";
    picture after = readpicture(dir.file("out/after.png"));
    ASSERT_EQ(after.width, 640);
    EXPECT_FALSE(showstext(after, told)) << "Enter closes the box";
    EXPECT_EQ(readbytes(dir.file("locked/T.ICO")), icon);
    EXPECT_FALSE(fileexists(dir.file("locked/T.png")));
    EXPECT_EQ(shell(dir.path, "test \"$(ls -A locked)\" = T.ICO"), 0) << "nothing left beside";
}
