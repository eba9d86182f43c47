// The editing commands: the image operations on pixel arrays, and the commands as a user meets
// them, through the real binary under the event-script host. Each command is checked against a
// model written here on plain pixel arrays (not the operations under test), on a selection and
// on the whole icon, at sizes that show faults at the edges (1 x 1, one row, one column, odd,
// the largest), and undo and redo must give back the exact bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/startup.h"
#include "editor/editcommands.h"
#include "editor/editstate.h"
#include "hosts/script/hostscript.h"
#include "image/iconfile.h"
#include "image/imageops.h"
#include "image/imagestore.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/palette.h"
#include "screen/layout.h"
#include "testutil.h"
#include "tools/modes.h"
#include "tools/patterns.h"

namespace {

// An icon's pixels, as the model sees them.
struct pixels {
    // Row by row from the top, w * h values from 0 to 15. The default comparison takes in w and h
    // as well, so a 1 x 9 and a 9 x 1 picture with the same values are different.
    int w = 0, h = 0;
    std::vector<int> p;
    // No bounds are checked here: x must lie in 0 to w - 1 and y in 0 to h - 1. The cast comes
    // before the product, so the index is computed as a size_t.
    int &at(int x, int y) { return p[static_cast<size_t>(y) * w + x]; }
    int at(int x, int y) const { return p[static_cast<size_t>(y) * w + x]; }
    bool operator==(const pixels &) const = default;
};

// The test picture, its colours worked out from the position so that a pixel in the wrong place
// tends to show. Row 0 begins 1, 4, 7 and row 1 begins 6, 9, 13; for (2, 1) the sum is 6 + 5 + 1 +
// 1 = 13. The product term makes the step along a row depend on the row, so rows are not mere
// shifts of one another.
pixels pattern(int w, int h) {
    pixels m{w, h, std::vector<int>(static_cast<size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m.at(x, y) = (x * 3 + y * 5 + x * y / 2 + 1) % 16;
    return m;
}

// The narrowing to uint8_t loses nothing, as the model's colours are 0 to 15.
pixelarea toarea(const pixels &m) {
    pixelarea a = makearea(m.w, m.h);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) a.at(x, y) = static_cast<uint8_t>(m.at(x, y));
    return a;
}

// Copies the values in the order they are stored and widens them to int, so that the model's
// arithmetic and comparisons need no casts.
pixels frompicture(const iconpicture &icon) {
    pixels m{icon.width, icon.height, {}};
    for (uint8_t v : icon.pixels) m.p.push_back(v);
    return m;
}

iconpicture topicture(const pixels &m) {
    return makeicon(m.w, m.h, [&](int x, int y) { return m.at(x, y); });
}

// Cut to 40 columns and 12 rows so that a failure at 192 x 174 stays readable; what is printed can
// therefore look alike although the pictures differ further out. The colour indexes the digit
// string, so it must be 0 to 15.
std::string describe(const pixels &m) {
    std::string s;
    for (int y = 0; y < m.h && y < 12; ++y) {
        for (int x = 0; x < m.w && x < 40; ++x) s += "0123456789ABCDEF"[m.at(x, y)];
        s += '\n';
    }
    return s;
}

// ---- the image operations on their own ----------------------------------------------------

TEST(imageops, flipsRotateAndShiftMoveEachPixelWhereTheModelSays) {
    // Width and height differ and are both odd, so a mix-up of the two shows, and the flips have a
    // middle column and row that must stay put.
    const pixels src = pattern(5, 3);
    const pixelarea a = toarea(src);
    struct opcase {
        const char *name;
        // Takes its area by value: the flips and shifts work in place, and the copy keeps the
        // shared source unchanged from one case to the next.
        std::function<pixelarea(pixelarea)> op;
        int w, h;
        std::function<int(int, int)> from;  // the source pixel of result pixel (x, y)
    };
    // The shifts back up by adding the size less one, because % gives a negative result for a
    // negative operand. For the shift right, result column 0 comes from (0 + 4) % 5 = 4, the
    // column that wrapped round. The rotation is clockwise: result (0, 0) comes from (0, 2), the
    // bottom-left corner, and the source's top-left pixel lands at (2, 0).
    const opcase cases[] = {
        {"left-right",
         [](pixelarea t) {
             flipleftright(t);
             return t;
         },
         5, 3, [&](int x, int y) { return src.at(4 - x, y); }},
        {"top-bottom",
         [](pixelarea t) {
             fliptopbottom(t);
             return t;
         },
         5, 3, [&](int x, int y) { return src.at(x, 2 - y); }},
        {"rotate", [](pixelarea t) { return rotate90(t); }, 3, 5,
         [&](int x, int y) { return src.at(y, 2 - x); }},
        {"shift right",
         [](pixelarea t) {
             shiftwrap(t, 1, 0);
             return t;
         },
         5, 3, [&](int x, int y) { return src.at((x + 4) % 5, y); }},
        {"shift left",
         [](pixelarea t) {
             shiftwrap(t, -1, 0);
             return t;
         },
         5, 3, [&](int x, int y) { return src.at((x + 1) % 5, y); }},
        {"shift down",
         [](pixelarea t) {
             shiftwrap(t, 0, 1);
             return t;
         },
         5, 3, [&](int x, int y) { return src.at(x, (y + 2) % 3); }},
        {"shift up",
         [](pixelarea t) {
             shiftwrap(t, 0, -1);
             return t;
         },
         5, 3, [&](int x, int y) { return src.at(x, (y + 1) % 3); }},
    };
    for (const opcase &c : cases) {
        pixelarea r = c.op(a);
        // The sizes are asserted before the loop, since the loop reads the result at the expected
        // size and would run past a smaller one.
        ASSERT_EQ(r.w, c.w) << c.name;
        ASSERT_EQ(r.h, c.h) << c.name;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                EXPECT_EQ(r.at(x, y), c.from(x, y)) << c.name << " at " << x << "," << y;
    }
}

TEST(imageops, fourTurnsAndTwoFlipsGiveTheOriginalBack) {
    // The first element is spelled out as a std::pair because the list's type is deduced from it;
    // the bare braces after it then convert to that type.
    for (auto [w, h] : {std::pair{1, 1}, {1, 6}, {6, 1}, {7, 4}}) {
        pixelarea a = toarea(pattern(w, h)), r = a;
        for (int i = 0; i < 4; ++i) r = rotate90(r);
        EXPECT_EQ(r.pixels, a.pixels) << w << "x" << h;
        // After four turns r equals a again, so the two flips start from the original. Flipping
        // both ways is a half turn, which is why the result is compared with two quarter turns of
        // a.
        flipleftright(r);
        fliptopbottom(r);
        EXPECT_EQ(r.pixels, rotate90(rotate90(a)).pixels) << w << "x" << h;
    }
}

TEST(imageops, replaceChangesOnlyThatColourAndCountsIt) {
    pixelarea a = toarea(pattern(6, 4));
    const pixelarea before = a;
    // In the 6 x 4 pattern colour 6 stands at (0, 1) and (5, 3), so two pixels are expected to
    // change. The count is taken before the call, and the assertion after it keeps the test from
    // passing on a picture without that colour.
    int expected = static_cast<int>(std::count(a.pixels.begin(), a.pixels.end(), 6));
    ASSERT_GT(expected, 0);
    EXPECT_EQ(replacecolour(a, 6, 2), expected);
    for (size_t i = 0; i < a.pixels.size(); ++i)
        EXPECT_EQ(a.pixels[i], before.pixels[i] == 6 ? 2 : before.pixels[i]);
    // Colour 2 is in the picture by now, so this is not a search that finds nothing: replacing a
    // colour by itself must count as no change.
    EXPECT_EQ(replacecolour(a, 2, 2), 0);
}

TEST(imageops, cropTakesTheRectangle) {
    const pixels src = pattern(7, 5);
    // The rectangle ends at row 1 + 4 = 5, the picture's last row, and leaves columns free on both
    // sides, so an error by one in either direction is seen.
    pixelarea c = croparea(toarea(src), 2, 1, 3, 4);
    ASSERT_EQ(c.w, 3);
    ASSERT_EQ(c.h, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(c.at(x, y), src.at(2 + x, 1 + y));
}

TEST(imageops, pasteIsClippedOnEverySide) {
    const pixels clipmodel = pattern(4, 3);
    const pixelarea clip = toarea(clipmodel);
    // Places partly or wholly off a 5 x 4 target, and a clip larger than it.
    for (auto [x, y] : {std::pair{0, 0}, {3, 2}, {-2, -1}, {4, 3}, {5, 0}, {0, -3}, {-4, 0}}) {
        // Filled with 9, so that a pixel the paste should not have touched can be told from one it
        // wrote, unless the clip holds 9 at that place.
        pixelarea dest = makearea(5, 4, 9);
        pastearea(dest, clip, x, y);
        for (int dy = 0; dy < 4; ++dy)
            for (int dx = 0; dx < 5; ++dx) {
                // Carries the target pixel back into the clip. For a paste at (-2, -1), target (0,
                // 0) is clip pixel (2, 1); for one at (5, 0), cx runs from -5 to -1, so the whole
                // target must keep its 9.
                int cx = dx - x, cy = dy - y;
                bool inside = cx >= 0 && cy >= 0 && cx < 4 && cy < 3;
                EXPECT_EQ(dest.at(dx, dy), inside ? clipmodel.at(cx, cy) : 9)
                    << "paste at " << x << "," << y << ", pixel " << dx << "," << dy;
            }
    }
    // The 4 x 3 clip overhangs the 2 x 2 target on the left, the top and the right at once. What
    // remains visible is its pixels (1, 1) to (2, 2), listed below row by row to match the storage
    // order.
    pixelarea small = makearea(2, 2, 9);
    pastearea(small, clip, -1, -1);
    std::vector<uint8_t> middle;
    for (auto [x, y] : {std::pair{1, 1}, {2, 1}, {1, 2}, {2, 2}})
        middle.push_back(static_cast<uint8_t>(clipmodel.at(x, y)));
    EXPECT_EQ(small.pixels, middle);
}

TEST(imageops, textFormRoundTripsAndRefusesWhatIsNoPicture) {
    pixelarea a = toarea(pattern(3, 2)), back;
    std::string reason;
    EXPECT_EQ(areatotext(a), "147\n69D\n");
    ASSERT_TRUE(textoarea(areatotext(a), 192, 174, back, reason)) << reason;
    EXPECT_EQ(back.pixels, a.pixels);
    ASSERT_TRUE(textoarea("0aF\r\n12b", 192, 174, back, reason)) << reason;
    EXPECT_EQ(back.pixels, (std::vector<uint8_t>{0, 10, 15, 1, 2, 11}));
    const struct {
        const char *text, *why;
    } refused[] = {{"", "no rows of pixels"},
                   {"012\n01\n", "line 2: a row of 2 pixels in an icon 3 pixels wide"},
                   {"0g1\n", "line 1: column 2 is not a hex digit"},
                   {"0 1\n", "line 1: column 2 is not a hex digit"},
                   {"00000\n", "the picture is 5 x 1: Size too large. Width <= 4, Height <= 2."},
                   {"0\n0\n0\n", "the picture is 1 x 3: Size too large. Width <= 4, Height <= 2."}};
    for (const auto &r : refused) {
        EXPECT_FALSE(textoarea(r.text, 4, 2, back, reason)) << r.text;
        EXPECT_NE(reason.find(r.why), std::string::npos) << r.text << ": " << reason;
    }
}

// ---- the commands through the event-script host -------------------------------------------

// The screen position of a cell's centre on an icon of w x h.
std::string moveto(int w, int h, int col, int row) {
    // Sets the geometry globals in the test's own process, so that the position comes from the
    // same layout functions the editor uses. The size must be the one the icon has at that point
    // of the script: after a crop or a turn the cells lie elsewhere, and the new size has to be
    // passed.
    iconw = static_cast<int16_t>(w);
    iconh = static_cast<int16_t>(h);
    computegeometry();
    screenpos p = cellcentre(static_cast<int16_t>(col), static_cast<int16_t>(row));
    return "move " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
}

struct rectangle {
    // In cells. The last column is x + w - 1 and the last row y + h - 1.
    int x, y, w, h;
};

// Runs the editor on an icon with the script's lines, then saves and quits; the saved icon.
pixels runon(const pixels &start, const std::string &lines, runresult *result = nullptr) {
    // The folder belongs to this one run, so the runs do not see one another's icon, and the file
    // has to be read back before the function returns.
    tempdir dir;
    writebytes(dir.file("T.ICO"), encodeicon(topicture(start)));
    std::string script = lines + "key alt+s\nkey alt+x\n";
    runresult r = runpixomat(dir.path, {"T.ICO"}, script.c_str());
    // Handed over before the checks, so that a caller can look at the error output even when the
    // run failed.
    if (result) *result = r;
    EXPECT_EQ(r.status, 0) << r.err;
    iconpicture icon;
    std::string reason;
    std::vector<uint8_t> bytes = readbytes(dir.file("T.ICO"));
    // The ASSERT macros return without a value and so cannot be used in a function that returns
    // one. The failure is recorded instead, and the 0 x 0 picture returned differs from any real
    // icon, so the caller's comparison fails too.
    if (!decodeicon(bytes.data(), bytes.size(), icon, reason)) {
        ADD_FAILURE() << reason;
        return {};
    }
    return frompicture(icon);
}

// The keys that choose r as the selection with the keyboard, the cursor ending at its
// bottom-right corner.
std::string selectkeys(int w, int h, rectangle r) {
    // Ctrl+B marks one corner and, pressed again at the opposite cell, completes the selection.
    // For {1, 2, 4, 3} the corners are (1, 2) and (4, 4). Tests rely on the cursor being left on
    // the second corner.
    return moveto(w, h, r.x, r.y) + "key ctrl+b\n" + moveto(w, h, r.x + r.w - 1, r.y + r.h - 1) +
           "key ctrl+b\n";
}

// A model of each command: what it makes of the pixels of r (the cursor at cx, cy, the drawing
// colour white).
struct commandcase {
    const char *name, *key;
    bool squareonly;  // rotating: a square selection, and the whole icon only when square
    // Gets the whole icon and must leave what lies outside the rectangle as it was, so that a
    // command that spills over the selection's edge is caught.
    std::function<void(pixels &, rectangle, int cx, int cy)> model;
};

// Sets each pixel of r to what from returns for it. The position passed is relative to the
// rectangle, while the picture passed is the whole icon, so from has to add r.x and r.y itself.
void mapinside(pixels &m, rectangle r, const std::function<int(const pixels &, int, int)> &from) {
    // The copy is needed because source and target overlap: read from m itself, a flip would fetch
    // pixels already overwritten in the first half and give a picture symmetrical about its
    // middle.
    pixels old = m;
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) m.at(r.x + x, r.y + y) = from(old, x, y);
}

// The first entry must stay the left-right flip: tests below take commandcases[0] both for its
// model and as a command that does not need a square.
const commandcase commandcases[] = {
    {"fliplr", "ctrl+f", false,
     [](pixels &m, rectangle r, int, int) {
         mapinside(m, r,
                   [r](const pixels &o, int x, int y) { return o.at(r.x + r.w - 1 - x, r.y + y); });
     }},
    {"fliptb", "ctrl+g", false,
     [](pixels &m, rectangle r, int, int) {
         mapinside(m, r,
                   [r](const pixels &o, int x, int y) { return o.at(r.x + x, r.y + r.h - 1 - y); });
     }},
    {"rotate", "ctrl+r", true,
     [](pixels &m, rectangle r, int, int) {
         // Clockwise, as for rotate90. The rectangle is square here, so r.w - 1 also stands for
         // the last row: on 7 x 7, result (0, 0) comes from (0, 6).
         mapinside(m, r,
                   [r](const pixels &o, int x, int y) { return o.at(r.x + y, r.y + r.w - 1 - x); });
     }},
    {"shiftleft", "ctrl+left", false,
     [](pixels &m, rectangle r, int, int) {
         mapinside(m, r, [r](const pixels &o, int x, int y) {
             // With a width of 1 the remainder is 0, so the column maps to itself and the icon
             // must come out unchanged.
             return o.at(r.x + (x + 1) % r.w, r.y + y);
         });
     }},
    {"shiftright", "ctrl+right", false,
     [](pixels &m, rectangle r, int, int) {
         mapinside(m, r, [r](const pixels &o, int x, int y) {
             return o.at(r.x + (x + r.w - 1) % r.w, r.y + y);
         });
     }},
    {"shiftup", "ctrl+up", false,
     [](pixels &m, rectangle r, int, int) {
         mapinside(m, r, [r](const pixels &o, int x, int y) {
             return o.at(r.x + x, r.y + (y + 1) % r.h);
         });
     }},
    {"shiftdown", "ctrl+down", false,
     [](pixels &m, rectangle r, int, int) {
         mapinside(m, r, [r](const pixels &o, int x, int y) {
             return o.at(r.x + x, r.y + (y + r.h - 1) % r.h);
         });
     }},
    {"replace", "ctrl+e", false,
     [](pixels &m, rectangle r, int cx, int cy) {
         // Read before any pixel changes. The cursor's cell lies inside the rectangle and is
         // itself replaced, so a later reading would give the new colour.
         int from = m.at(cx, cy);
         mapinside(m, r, [r, from](const pixels &o, int x, int y) {
             int v = o.at(r.x + x, r.y + y);
             return v == from ? 15 : v;
         });
     }},
    {"cut", "ctrl+x", false,
     [](pixels &m, rectangle r, int, int) {
         mapinside(m, r, [](const pixels &, int, int) { return 0; });
     }},
};

struct commandrun {
    // Points into commandcases, which lives as long as the program, so copies of a run may be kept
    // freely.
    const commandcase *command;
    int w, h;
    bool selected;
};

// GoogleTest finds this function by its name and argument type and uses it to show the parameter
// in messages, where it would otherwise print raw bytes.
void PrintTo(const commandrun &c, std::ostream *os) {
    *os << c.command->name << " " << c.w << "x" << c.h << (c.selected ? " selection" : " icon");
}

// Nine commands at five sizes, each with and without a selection, make 90 runs. The rotation of a
// whole icon drops out at 1 x 9, 9 x 1 and 192 x 174, which leaves 87.
std::vector<commandrun> commandruns() {
    std::vector<commandrun> runs;
    for (const commandcase &c : commandcases)
        for (auto [w, h] : {std::pair{1, 1}, {1, 9}, {9, 1}, {7, 7}, {192, 174}})
            for (bool selected : {false, true}) {
                // Turning a whole icon that is not square changes its size, which the models here
                // cannot express since they write into the same picture. A test of its own covers
                // that.
                if (c.squareonly && !selected && w != h) continue;
                runs.push_back({&c, w, h, selected});
            }
    return runs;
}

class command : public testing::TestWithParam<commandrun> {};

// The selection: an off-centre rectangle that is as large as the icon allows, square for the
// rotation.
rectangle selectionfor(const commandrun &c) {
    // Integer division keeps both sides at 1 or more. On 7 x 7 this gives x 1, y 2, 5 wide and 4
    // high; on 192 x 174 it gives x 48, y 58, 112 x 82; on 1 x 1 it is the single cell. For the
    // rotation the longer side is cut to the shorter, so 112 x 82 becomes 82 x 82.
    rectangle r{c.w / 4, c.h / 3, c.w - c.w / 4 - c.w / 6, c.h - c.h / 3 - c.h / 5};
    if (c.command->squareonly) r.w = r.h = std::min(r.w, r.h);
    return r;
}

TEST_P(command, givesTheModelsPixelsAndUndoAndRedoGiveTheExactBytes) {
    const commandrun &c = GetParam();
    const pixels start = pattern(c.w, c.h);
    rectangle r = c.selected ? selectionfor(c) : rectangle{0, 0, c.w, c.h};
    // The cursor ends at the selection's far corner; without one, it is put off-centre.
    int cx = c.selected ? r.x + r.w - 1 : c.w / 3, cy = c.selected ? r.y + r.h - 1 : c.h / 2;
    // The script has to put the cursor where cx and cy say, because the model of the replace
    // command takes its colour from that cell.
    std::string setup = c.selected ? selectkeys(c.w, c.h, r) : moveto(c.w, c.h, cx, cy);
    std::string key = std::string("key ") + c.command->key + "\n";

    pixels expected = start;
    c.command->model(expected, r, cx, cy);
    // Ends on the redo, so the saved picture is the command's result as redo restored it. This
    // alone would also pass if undo and redo both did nothing; the second run below, which stops
    // after the undo, rules that out.
    pixels done = runon(start, setup + key + "key ctrl+z\nkey ctrl+y\n");
    EXPECT_EQ(done, expected) << "got\n" << describe(done) << "expected\n" << describe(expected);

    tempdir dir;
    // Kept as the encoded file, because the undo is held to the exact bytes and not merely to
    // equal pixels after decoding.
    std::vector<uint8_t> original = encodeicon(topicture(start));
    writebytes(dir.file("T.ICO"), original);
    std::string script = setup + key + "key ctrl+z\nkey alt+s\nkey alt+x\n";
    runresult undone = runpixomat(dir.path, {"T.ICO"}, script.c_str());
    EXPECT_EQ(undone.status, 0) << undone.err;
    EXPECT_EQ(readbytes(dir.file("T.ICO")), original);
}

// The last argument builds each test's name, which must be unique and hold no spaces or
// punctuation marks. A selection run of the first command is named fliplr_7x7_sel, for example,
// and can be picked by a filter.
INSTANTIATE_TEST_SUITE_P(editing, command, testing::ValuesIn(commandruns()),
                         [](const testing::TestParamInfo<commandrun> &info) {
                             const commandrun &c = info.param;
                             return std::string(c.command->name) + "_" + std::to_string(c.w) + "x" +
                                    std::to_string(c.h) + (c.selected ? "_sel" : "_icon");
                         });

// The bytes of an icon of the model's pixels.
std::vector<uint8_t> bytesof(const pixels &m) {
    return encodeicon(topicture(m));
}

// The pixels are appended, so the row loop has to be the outer one for them to fall into storage
// order.
pixels croppedmodel(const pixels &m, rectangle r) {
    pixels c{r.w, r.h, {}};
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) c.p.push_back(m.at(r.x + x, r.y + y));
    return c;
}

// Pastes clip into m at (x, y), leaving out what falls outside.
void pastemodel(pixels &m, const pixels &clip, int x, int y) {
    // Only the right and bottom edges are tested, so x and y must not be negative. That holds for
    // the callers here, who pass a cell of the icon as the top-left corner.
    for (int cy = 0; cy < clip.h; ++cy)
        for (int cx = 0; cx < clip.w; ++cx)
            if (x + cx < m.w && y + cy < m.h) m.at(x + cx, y + cy) = clip.at(cx, cy);
}

TEST(editing, cropKeepsTheSelectionAndUndoAndRedoChangeTheSizeBack) {
    for (auto [w, h] : {std::pair{1, 9}, {9, 1}, {7, 7}, {192, 174}}) {
        const pixels start = pattern(w, h);
        rectangle r = selectionfor({&commandcases[0], w, h, true});
        std::string crop = selectkeys(w, h, r) + "key ctrl+t\n";
        pixels cropped = croppedmodel(start, r);
        EXPECT_EQ(runon(start, crop), cropped) << w << "x" << h;
        EXPECT_EQ(runon(start, crop + "key ctrl+z\n"), start) << w << "x" << h;
        EXPECT_EQ(runon(start, crop + "key ctrl+z\nkey ctrl+y\n"), cropped) << w << "x" << h;
        // Drawing after the crop is undone first; then the crop.
        pixels drawn = cropped;
        drawn.at(0, 0) = 15;
        std::string paint = moveto(r.w, r.h, 0, 0) + "key space\n";
        EXPECT_EQ(runon(start, crop + paint), drawn) << w << "x" << h;
        EXPECT_EQ(runon(start, crop + paint + "key ctrl+z\nkey ctrl+z\n"), start) << w << "x" << h;
        // And redo goes forward through both again.
        EXPECT_EQ(runon(start, crop + paint + "key ctrl+z\nkey ctrl+z\nkey ctrl+y\nkey ctrl+y\n"),
                  drawn)
            << w << "x" << h;
        // Changes made after the crop was undone leave it behind, even when they give the
        // picture back as it was (two flips each way).
        EXPECT_EQ(runon(start, crop + "key ctrl+z\nkey ctrl+f\nkey ctrl+f\nkey ctrl+g\nkey "
                                      "ctrl+g\nkey ctrl+y\n"),
                  start)
            << w << "x" << h;
    }
}

TEST(editing, afterACropTheScreenIsTheOneTheCroppedIconStartsWith) {
    // A wide strip, a crop that keeps the full width, and a narrow tall one from the largest icon,
    // so the grid's layout has to change in different ways. The script saves the cropped icon, and
    // the second run opens that same file.
    for (auto [w, h, r] : {std::tuple{40, 30, rectangle{3, 2, 31, 9}},
                           {9, 12, rectangle{0, 1, 9, 4}},
                           {192, 174, rectangle{50, 7, 3, 160}}}) {
        const pixels start = pattern(w, h);
        tempdir dir;
        writebytes(dir.file("T.ICO"), bytesof(start));
        std::string crop =
            selectkeys(w, h, r) + "key ctrl+t\nshot cropped.png\nkey alt+s\nkey alt+x\n";
        runresult a = runpixomat(dir.path, {"T.ICO"}, crop.c_str());
        ASSERT_EQ(a.status, 0) << a.err;
        // The crop leaves the cursor on the selection's far corner, which is (r.w - 1, r.h - 1) in
        // the new icon. The fresh run puts it there too, since the shots compare the whole screen,
        // the cursor included.
        std::string fresh = moveto(r.w, r.h, r.w - 1, r.h - 1) + "shot fresh.png\nkey alt+x\n";
        runresult b = runpixomat(dir.path, {"T.ICO"}, fresh.c_str());
        ASSERT_EQ(b.status, 0) << b.err;
        picture cropped = readpicture(dir.file("cropped.png")),
                started = readpicture(dir.file("fresh.png"));
        ASSERT_EQ(cropped.width, 640);
        // Differing pixels are counted and reported once; a check inside the loop could print a
        // message for each pixel of the screen.
        long differ = 0;
        for (size_t i = 0; i < cropped.pixels.size(); ++i)
            differ += cropped.pixels[i] != started.pixels[i];
        EXPECT_EQ(differ, 0) << w << "x" << h << " cropped to " << r.w << "x" << r.h;
    }
}

TEST(editing, undoGoesBackThroughACropToTheChangesBeforeIt) {
    const int w = 9, h = 6;
    pixels start = pattern(w, h), painted = start, filled = start;
    painted.at(7, 4) = 15;
    // Its last cell is (1 + 7 - 1, 1 + 4 - 1) = (7, 4), the painted one, so the stroke survives
    // the crop as pixel (6, 3). The cropped picture therefore depends on both changes, and a redo
    // that leaves out the stroke cannot pass for the right one.
    rectangle r{1, 1, 7, 4};
    std::string paint = moveto(w, h, 7, 4) + "key space\n";
    std::string crop = selectkeys(w, h, r) + "key ctrl+t\n";
    pixels cropped = croppedmodel(painted, r);
    EXPECT_EQ(runon(start, paint + crop), cropped);
    EXPECT_EQ(runon(start, paint + crop + "key ctrl+z\n"), painted);
    EXPECT_EQ(runon(start, paint + crop + "key ctrl+z\nkey ctrl+z\n"), start);
    EXPECT_EQ(runon(start, paint + crop + "key ctrl+z\nkey ctrl+z\nkey ctrl+y\n"), painted);
    EXPECT_EQ(runon(start, paint + crop + "key ctrl+z\nkey ctrl+z\nkey ctrl+y\nkey ctrl+y\n"),
              cropped);
    // A new change after undoing the crop leaves the crop out of redo.
    filled.at(0, 0) = 15;
    // The two undos lead back to the start, and the stroke at (0, 0) is then a new change. The two
    // redos after it must find nothing: neither the old stroke at (7, 4) nor the crop may come
    // back.
    EXPECT_EQ(runon(start, paint + crop + "key ctrl+z\nkey ctrl+z\n" + moveto(w, h, 0, 0) +
                               "key space\nkey ctrl+y\nkey ctrl+y\n"),
              filled);
}

TEST(editing, theWholeIconTurnsWhenTheSwappedSizeFitsElseANoticeSaysWhy) {
    // The largest icon is 192 wide and 174 high. 174 x 20 turns into 20 x 174, which just fits,
    // while 175 x 20 further down would need 175 rows and has to be refused.
    for (auto [w, h] : {std::pair{9, 1}, {1, 9}, {5, 3}, {174, 20}}) {
        const pixels start = pattern(w, h);
        pixels turned{h, w, std::vector<int>(static_cast<size_t>(w) * h)};
        // The loops run over the turned picture, which is h wide and w high. For 5 x 3, its pixel
        // (0, 0) comes from (0, 2) and its pixel (2, 4) from (4, 0).
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < h; ++x) turned.at(x, y) = start.at(y, h - 1 - x);
        std::string go = moveto(w, h, 0, 0) + "key ctrl+r\n";
        EXPECT_EQ(runon(start, go), turned) << w << "x" << h;
        EXPECT_EQ(runon(start, go + "key ctrl+z\n"), start) << w << "x" << h;
        EXPECT_EQ(runon(start, go + "key ctrl+z\nkey ctrl+y\n"), turned) << w << "x" << h;
    }
    const pixels wide = pattern(175, 20);
    runresult r;
    // A refused turn must leave the pixels alone as well as give the notice.
    EXPECT_EQ(runon(wide, moveto(175, 20, 0, 0) + "key ctrl+r\n", &r), wide);
    EXPECT_NE(r.err.find("cannot turn"), std::string::npos) << r.err;
}

TEST(editing, aPasteIsPlacedAtTheCursorClippedToTheIcon) {
    const int w = 11, h = 8;
    const pixels start = pattern(w, h);
    rectangle r{1, 2, 4, 3};
    pixels clip = croppedmodel(start, r);
    std::string copy = selectkeys(w, h, r) + "key ctrl+c\n";
    // Inside, at the far corner (most of it clipped), and placed with a click.
    for (auto [x, y, place] :
         {std::tuple{6, 4, "key space\n"}, {w - 1, h - 2, "key space\n"}, {5, 0, "click left\n"}}) {
        // The clip's top-left corner goes on the cursor's cell. At (10, 6) on the 11 x 8 icon only
        // the clip's first column and its first two rows fit, so two of its twelve pixels are
        // written; at (5, 0) all of it does.
        pixels expected = start;
        pastemodel(expected, clip, x, y);
        std::string paste = copy + moveto(w, h, x, y) + "key ctrl+v\n" + place;
        EXPECT_EQ(runon(start, paste), expected) << x << "," << y;
        EXPECT_EQ(runon(start, paste + "key ctrl+z\n"), start) << x << "," << y;
    }
    // The pointer moves a floating clip, and a click places it where the pointer is.
    pixels dragged = start;
    // The clip starts to float at (6, 4) and passes (4, 3) on the way, but the click places it at
    // (2, 1); a trace at either earlier place would fail the comparison with the whole icon.
    pastemodel(dragged, clip, 2, 1);
    EXPECT_EQ(runon(start, copy + moveto(w, h, 6, 4) + "key ctrl+v\n" + moveto(w, h, 4, 3) +
                               moveto(w, h, 2, 1) + "click left\n"),
              dragged);
    // The arrows move a floating clip; Esc cancels it.
    pixels moved = start;
    // One step right and one down from (6, 4). At (7, 5) the 4 x 3 clip covers columns 7 to 10 and
    // rows 5 to 7, exactly filling the icon's bottom-right corner.
    pastemodel(moved, clip, 7, 5);
    EXPECT_EQ(
        runon(start, copy + moveto(w, h, 6, 4) + "key ctrl+v\nkey right\nkey down\nkey space\n"),
        moved);
    EXPECT_EQ(runon(start, copy + moveto(w, h, 6, 4) + "key ctrl+v\nkey esc\nkey space\n"), [&] {
        pixels p = start;
        p.at(6, 4) = 15;  // Space after Esc plots again
        return p;
    }());
}

TEST(editing, theClipOutlivesAReload) {
    const int w = 9, h = 6;
    const pixels start = pattern(w, h);
    rectangle r{0, 0, 3, 2};
    pixels expected = start;
    // The clip is taken from the start picture, before the cut. It lands on columns 5 to 7 of rows
    // 3 and 4, clear of the cut rectangle, so cells left at 0 by a reload that did not work would
    // still be seen.
    pastemodel(expected, croppedmodel(start, r), 5, 3);
    // Cut clears the selection; the reload brings the file back, and the clip is still there.
    std::string script = selectkeys(w, h, r) + "key ctrl+x\nkey alt+l\n" + moveto(w, h, 5, 3) +
                         "key ctrl+v\nkey space\n";
    EXPECT_EQ(runon(start, script), expected);
}

// The clip is the run's, not the icon's: after Ctrl+N makes another icon (of the same size
// here), Ctrl+V and Space place it there.
TEST(editing, theClipOutlivesANewIcon) {
    const int w = 9, h = 6;
    const pixels start = pattern(w, h);
    rectangle r{1, 1, 3, 2};
    pixels expected{w, h, std::vector<int>(static_cast<size_t>(w) * h)};
    pastemodel(expected, croppedmodel(start, r), 4, 2);
    tempdir dir;
    writebytes(dir.file("T.ICO"), encodeicon(topicture(start)));
    std::string erase;
    for (int i = 0; i < 7; ++i) erase += "key backspace\n";
    std::string script = selectkeys(w, h, r) + "key ctrl+c\nkey ctrl+n\n" + erase +
                         "type B.ICO\nkey tab\n" + erase + "type 9\nkey tab\n" + erase +
                         "type 6\nkey enter\n" + moveto(w, h, 4, 2) +
                         "key ctrl+v\nkey space\nkey alt+s\nkey alt+x\n";
    runresult run = runpixomat(dir.path, {"T.ICO"}, script.c_str());
    ASSERT_EQ(run.status, 0) << run.err;
    iconpicture icon;
    std::string reason;
    std::vector<uint8_t> bytes = readbytes(dir.file("B.ICO"));
    ASSERT_TRUE(decodeicon(bytes.data(), bytes.size(), icon, reason)) << reason;
    EXPECT_EQ(frompicture(icon), expected);
    EXPECT_EQ(readbytes(dir.file("T.ICO")), encodeicon(topicture(start)));
}

TEST(editing, aDragAfterCtrlBChoosesTheSelection) {
    const int w = 10, h = 7;
    const pixels start = pattern(w, h);
    rectangle r{2, 1, 5, 4};
    pixels expected = start;
    commandcases[0].model(expected, r, 0, 0);
    // Ctrl+B is pressed once, and the button's press and release supply both corners. The stop at
    // (4, 2) is on purpose: the selection must follow the pointer on to (6, 4), where the button
    // is released, and not stay at the first move.
    std::string script = "key ctrl+b\n" + moveto(w, h, r.x, r.y) + "down left\n" +
                         moveto(w, h, r.x + 2, r.y + 1) +
                         moveto(w, h, r.x + r.w - 1, r.y + r.h - 1) + "up left\nkey ctrl+f\n";
    EXPECT_EQ(runon(start, script), expected);
}

TEST(editing, aSelectionThatIsNotSquareTurnsIntoAFloatingClip) {
    const int w = 9, h = 8;
    const pixels start = pattern(w, h);
    rectangle r{1, 1, 3, 2};
    pixels expected = start;
    // The command lifts the pixels out, so the place they came from must be left in colour 0.
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) expected.at(r.x + x, r.y + y) = 0;
    // The 3 x 2 selection becomes a clip 2 wide and 3 high. Its pixel (0, 0) comes from the
    // selection's bottom-left cell, (1, 2) on the icon.
    pixels turned{r.h, r.w, {}};
    for (int y = 0; y < r.w; ++y)
        for (int x = 0; x < r.h; ++x) turned.p.push_back(start.at(r.x + y, r.y + r.h - 1 - x));
    pastemodel(expected, turned, 5, 4);
    std::string script = selectkeys(w, h, r) + "key ctrl+r\n" + moveto(w, h, 5, 4) + "key space\n";
    EXPECT_EQ(runon(start, script), expected);
    // Lifting the pixels and placing the turned clip must count as one change: a single undo has
    // to bring back the start.
    EXPECT_EQ(runon(start, script + "key ctrl+z\n"), start);
}

TEST(editing, pickTakesTheColourUnderTheCursorAndShowsItInTheSwatch) {
    const int w = 6, h = 5;
    const pixels start = pattern(w, h);
    tempdir dir;
    writebytes(dir.file("T.ICO"), bytesof(start));
    // The shot is taken straight after the pick, before the cursor moves on, and the stroke at (0,
    // 4) then shows that the picked colour is the one drawn with. The pattern has 7 at (3, 2) and
    // 5 at (0, 4), so the stroke is visible.
    std::string script = moveto(w, h, 3, 2) + "key ctrl+p\nshot s.png\n" + moveto(w, h, 0, 4) +
                         "key space\nkey alt+s\nkey alt+x\n";
    runresult r = runpixomat(dir.path, {"T.ICO"}, script.c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    picture shot = readpicture(dir.file("s.png"));
    ASSERT_EQ(shot.width, 640);
    // The swatch is a solid character cell at (504, 96).
    for (int y = 96; y < 104; ++y)
        for (int x = 504; x < 512; ++x) EXPECT_EQ(shot.at(x, y), start.at(3, 2));
    pixels expected = start;
    expected.at(0, 4) = start.at(3, 2);
    iconpicture saved;
    std::string reason;
    std::vector<uint8_t> bytes = readbytes(dir.file("T.ICO"));
    ASSERT_TRUE(decodeicon(bytes.data(), bytes.size(), saved, reason));
    EXPECT_EQ(frompicture(saved), expected);
}

// The colour a shot shows in the middle of a cell.
int cellshown(const picture &shot, int w, int h, int col, int row) {
    // Needs the icon size the shot was taken at, and sets the geometry globals to it just as
    // moveto does.
    iconw = static_cast<int16_t>(w);
    iconh = static_cast<int16_t>(h);
    computegeometry();
    screenpos p = cellcentre(static_cast<int16_t>(col), static_cast<int16_t>(row));
    return shot.at(p.x, p.y);
}

int previewshown(const picture &shot, int w, int col, int row) {
    // The preview draws an icon pixel as one screen pixel and is centred across the panel, so its
    // left edge depends on the icon's width.
    return shot.at(PANEL_LEFT + (PANEL_WIDTH - w) / 2 + col, PREVIEW_TOP + row);
}

TEST(editing, theSelectionAndAFloatingClipShowOnTheGridOnly) {
    const int w = 8, h = 6;
    const pixels start = pattern(w, h);
    rectangle r{1, 1, 4, 3};
    tempdir dir;
    writebytes(dir.file("T.ICO"), bytesof(start));
    // The selection leaves the cursor at (4, 3). Esc drops it, and after the move the paste floats
    // at (4, 2). One step right puts it at (5, 2), and the last Esc takes the clip away while the
    // cursor stays there. The cursor columns of the table below follow these steps.
    std::string script = selectkeys(w, h, r) + "shot sel.png\nkey ctrl+c\nkey esc\n" +
                         moveto(w, h, 4, 2) + "shot none.png\nkey ctrl+v\nshot float.png\n" +
                         "key right\nshot moved.png\nkey esc\nshot gone.png\nkey alt+x\n";
    runresult res = runpixomat(dir.path, {"T.ICO"}, script.c_str());
    ASSERT_EQ(res.status, 0) << res.err;
    // True for the cells along the rectangle's edge. A width of 0 gives false for any cell, as no
    // x can be both at least q.x and less than q.x, which is how the table says that there is no
    // outline.
    auto onoutline = [](rectangle q, int x, int y) {
        return x >= q.x && y >= q.y && x < q.x + q.w && y < q.y + q.h &&
               (x == q.x || y == q.y || x == q.x + q.w - 1 || y == q.y + q.h - 1);
    };
    struct shotcase {
        const char *file;
        rectangle outline;   // w 0: none
        int floatx, floaty;  // -1: nothing floats
        int cursorx, cursory;
    } cases[] = {{"sel.png", r, -1, -1, 4, 3},
                 {"none.png", {0, 0, 0, 0}, -1, -1, 4, 2},
                 {"float.png", {4, 2, 4, 3}, 4, 2, 4, 2},
                 {"moved.png", {5, 2, 3, 3}, 5, 2, 5, 2},
                 {"gone.png", {0, 0, 0, 0}, -1, -1, 5, 2}};
    // The outline blinks as the cursor does, in colour 7 first; the cursor cell is left out.
    for (const shotcase &c : cases) {
        picture shot = readpicture(dir.file(c.file));
        ASSERT_EQ(shot.width, 640) << c.file;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Compared at the cursor's cell as well, and in all five shots: the preview must
                // go on showing the plain icon while a selection or a clip is drawn over the grid.
                EXPECT_EQ(previewshown(shot, w, x, y), start.at(x, y)) << c.file;
                if (x == c.cursorx && y == c.cursory) continue;
                int fx = x - c.floatx, fy = y - c.floaty;
                bool floated = c.floatx >= 0 && fx >= 0 && fy >= 0 && fx < 4 && fy < 3;
                // The outline covers the clip, and the clip covers the icon. In moved.png the
                // outline is 3 x 3, since the clip's fourth column lies off the 8-wide icon. Its
                // one inner cell is (6, 3), which shows clip pixel (1, 1), colour 3, where the
                // icon itself has 11.
                int want = onoutline(c.outline, x, y) ? 7
                           : floated                  ? start.at(r.x + fx, r.y + fy)
                                                      : start.at(x, y);
                EXPECT_EQ(cellshown(shot, w, h, x, y), want) << c.file << " cell " << x << "," << y;
            }
    }
}

TEST(editing, theClipboardTakesTheTextFormOutAndBack) {
    const int w = 7, h = 5;
    const pixels start = pattern(w, h);
    tempdir dir;
    writebytes(dir.file("T.ICO"), bytesof(start));
    // Two rows of three with a small letter among them, giving the colours 1, 2, 10 and 15, 0, 0.
    // The picture is the size of the copied selection but differs in content, so the result tells
    // which of the two was pasted.
    writebytes(dir.file("in.txt"), {'1', '2', 'a', '\n', 'F', '0', '0', '\n'});
    rectangle r{2, 1, 3, 2};
    std::string script = selectkeys(w, h, r) + "key ctrl+c\nclipsave out.txt\nclipboard in.txt\n" +
                         moveto(w, h, 0, 3) + "key ctrl+v\nkey space\nkey alt+s\nkey alt+x\n";
    runresult res = runpixomat(dir.path, {"T.ICO"}, script.c_str());
    ASSERT_EQ(res.status, 0) << res.err;
    std::string out;
    for (int y = 0; y < r.h; ++y) {
        for (int x = 0; x < r.w; ++x) out += "0123456789ABCDEF"[start.at(r.x + x, r.y + y)];
        out += '\n';
    }
    EXPECT_EQ(slurp(dir.file("out.txt")), out);
    pixels expected = start;
    // The text put on the clipboard after the copy must win over the editor's own clip.
    pastemodel(expected, pixels{3, 2, {1, 2, 10, 15, 0, 0}}, 0, 3);
    std::vector<uint8_t> bytes = readbytes(dir.file("T.ICO"));
    iconpicture saved;
    std::string reason;
    ASSERT_TRUE(decodeicon(bytes.data(), bytes.size(), saved, reason));
    EXPECT_EQ(frompicture(saved), expected);
}

TEST(editing, clipboardTextThatIsNoPictureIsRefusedAndTheOwnClipPasted) {
    const int w = 7, h = 5;
    const pixels start = pattern(w, h);
    rectangle r{0, 0, 2, 2};
    tempdir dir;
    writebytes(dir.file("T.ICO"), bytesof(start));
    writebytes(dir.file("bad.txt"), {'h', 'e', 'l', 'l', 'o', '\n'});
    std::string script = selectkeys(w, h, r) + "key ctrl+c\nclipboard missing.txt\n" +
                         "clipboard bad.txt\n" + moveto(w, h, 4, 2) +
                         "key ctrl+v\nkey space\nkey alt+s\nkey alt+x\n";
    runresult res = runpixomat(dir.path, {"T.ICO"}, script.c_str());
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.err.find("no icon picture: line 1: column 1 is not a hex digit"),
              std::string::npos)
        << res.err;
    EXPECT_NE(res.err.find("cannot read missing.txt"), std::string::npos) << res.err;
    pixels expected = start;
    pastemodel(expected, croppedmodel(start, r), 4, 2);
    std::vector<uint8_t> bytes = readbytes(dir.file("T.ICO"));
    iconpicture saved;
    std::string reason;
    ASSERT_TRUE(decodeicon(bytes.data(), bytes.size(), saved, reason));
    EXPECT_EQ(frompicture(saved), expected);
}

// A clipboard larger than a paste takes is refused with a notice on screen and the reason on
// standard error, and nothing is pasted; one of the largest size taken goes to the text reader.
TEST(editing, aClipboardTooLargeIsRefusedOnScreen) {
    const struct {
        size_t bytes;
        const char *said;
    } cases[] = {
        {CLIPBOARD_LIMIT + 1,
         "Not pasted: The clipboard holds 1048577 bytes or more, more than the 1048576 bytes a "
         "paste takes."},
        {CLIPBOARD_LIMIT, "The clipboard holds no icon picture"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        tempdir dir;
        writebytes(dir.file("T.ICO"), bytesof(pattern(7, 5)));
        writebytes(dir.file("big.txt"), std::vector<uint8_t>(c.bytes, '7'));
        runresult res = runpixomat(dir.path, {"T.ICO"},
                                   "clipboard big.txt\nkey ctrl+v\nshot pasted.png\nkey enter\n"
                                   "key esc\nshot after.png\nkey alt+x\n");
        ASSERT_EQ(res.status, 0) << res.err;
        EXPECT_NE(res.err.find(c.said), std::string::npos) << res.err;
        picture notice = readpicture(dir.file("pasted.png"));
        int blue = 0;
        for (int y = 130; y <= 175; ++y)
            for (int x = 160; x <= 480; ++x) blue += notice.at(x, y) == 9;
        EXPECT_EQ(blue > 2000, c.bytes > CLIPBOARD_LIMIT) << "the notice on screen";
    }
}

// Colour 0 throughout, which lets reflected take any other colour as drawn.
pixels blank(int w, int h) {
    return pixels{w, h, std::vector<int>(static_cast<size_t>(w) * h, 0)};
}

// The user's whole errand from the keyboard: the left half of an arrow copied, flipped and
// pasted on the right, its colour replaced, the icon cropped to the arrow, and every step
// undone back to the exact bytes.
TEST(editing, anArrowIsMadeWholeRecolouredAndCroppedFromTheKeyboardAndUndone) {
    const int w = 11, h = 8;
    pixels start = blank(w, h);
    // The left half of an arrow pointing up, in columns 1 to 4 of rows 1 to 6.
    const char *const half[] = {"...#", "..##", ".###", "####", "...#", "...#"};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            if (half[y][x] == '#') start.at(1 + x, 1 + y) = 4;
    auto keys = [](const char *key, int times) {
        std::string s;
        for (int i = 0; i < times; ++i) s += std::string("key ") + key + "\n";
        return s;
    };
    // The first selection runs from (1, 1) to (4, 6), where the copy then floats. Ctrl+F flips the
    // floating clip, and five steps up and one right bring it to (5, 1), next to the original. Its
    // top-left pixel is part of the arrow, so Ctrl+E there replaces colour 4, in both halves. Four
    // steps left lead back to (1, 1), from where the second selection reaches (8, 6), the whole
    // arrow.
    std::string script = moveto(w, h, 0, 0) + keys("right", 1) + keys("down", 1) + "key ctrl+b\n" +
                         keys("right", 3) + keys("down", 5) + "key ctrl+b\n" +
                         "key ctrl+c\nkey ctrl+v\nkey ctrl+f\n" + keys("up", 5) + keys("right", 1) +
                         "key space\n" + keys("c", 15) + "key ctrl+e\n" + keys("left", 4) +
                         "key ctrl+b\n" + keys("right", 7) + keys("down", 5) + "key ctrl+b\n" +
                         "key ctrl+t\n";
    // The right half is the left one read backwards: column 4 takes 7 - 4 = 3 and column 7 takes
    // 0. The colour expected is 14, which 15 presses of c give when they start at white, 15, and
    // wrap round.
    pixels arrow{8, 6, {}};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) arrow.p.push_back(half[y][x < 4 ? x : 7 - x] == '#' ? 14 : 0);
    EXPECT_EQ(runon(start, script), arrow) << describe(runon(start, script));
    tempdir dir;
    writebytes(dir.file("T.ICO"), bytesof(start));
    // Three undos are enough, because three steps change the icon: the paste, the replacement and
    // the crop. Selecting, copying, flipping the floating clip and choosing a colour must take no
    // undo step of their own.
    std::string undo = script + keys("ctrl+z", 3) + "key alt+s\nkey alt+x\n";
    runresult r = runpixomat(dir.path, {"T.ICO"}, undo.c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readbytes(dir.file("T.ICO")), bytesof(start));
    EXPECT_EQ(runon(start, script + keys("ctrl+z", 3) + keys("ctrl+y", 3)), arrow);
}

// ---- mirror drawing ------------------------------------------------------------------------

// The script that draws with the tool of mode (Alt+M presses from Paint) from a to b, with the
// mirror pressed that many times first.
std::string drawwith(int w, int h, int mode, int mirror, std::pair<int, int> a,
                     std::pair<int, int> b) {
    std::string s;
    for (int i = 0; i < mode; ++i) s += "key alt+m\n";
    for (int i = 0; i < mirror; ++i) s += "key ctrl+w\n";
    s += moveto(w, h, a.first, a.second) + "key space\n";
    // Modes 1 to 5 draw between two points and need the second one placed. Paint, mode 0, and the
    // fill, mode 6, are done with the first Space, so b is not used for them.
    if (mode >= 1 && mode <= 5) s += moveto(w, h, b.first, b.second) + "key space\n";
    return s;
}

// What a drawing with the mirror gives: the plain drawing and its reflections.
pixels reflected(const pixels &plain, int mirror) {
    pixels m = plain;
    for (int k = 1; k < 4; ++k) {
        // The bits of k name an image: 1 is left-right, 2 is top-bottom, and 3 is both at once. An
        // image is drawn when all its bits are on in mirror, so mirror 1 adds one image and mirror
        // 3 adds three.
        if ((k & mirror) != k) continue;
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x) {
                // Reads from the plain drawing and not from m, so that images are not reflected
                // again. Colour 0 is skipped, or the empty parts of one image would wipe out
                // another; this is why the model holds only for drawings on a blank icon.
                int v = plain.at(k & 1 ? m.w - 1 - x : x, k & 2 ? m.h - 1 - y : y);
                if (v) m.at(x, y) = v;
            }
    }
    return m;
}

TEST(editing, mirrorDrawingDrawsEveryToolsImagesAboutTheCentreLines) {
    const char *const modes[] = {"Paint", "Line", "Rectangle", "Bar", "Circle", "Ball"};
    // Odd sizes put the centre line through a cell, even ones between two.
    for (auto [w, h] : {std::pair{7, 7}, {8, 6}, {9, 4}}) {
        // The second point lies past the centre column: on 7 x 7 it is (4, 5), with the centre at
        // column 3. A drawing and its image then overlap or cross, and the overlap must not erase
        // anything.
        std::pair<int, int> a{1, 0}, b{w / 2 + 1, h - 2};
        for (int mode = 0; mode < 6; ++mode) {
            // The plain drawing comes from the editor itself with the mirror off, so this test
            // judges the reflections and not the shapes of the tools.
            pixels plain = runon(blank(w, h), drawwith(w, h, mode, 0, a, b));
            for (int mirror = 1; mirror <= 3; ++mirror)
                EXPECT_EQ(runon(blank(w, h), drawwith(w, h, mode, mirror, a, b)),
                          reflected(plain, mirror))
                    << modes[mode] << " " << w << "x" << h << " mirror " << mirror;
        }
    }
}

TEST(editing, mirrorDrawingFillsTheRegionsOfEveryImageAsOneChange) {
    for (auto [w, h] : {std::pair{7, 7}, {8, 6}}) {
        // A wall in column 1 parts column 0 from the rest.
        pixels start = blank(w, h);
        for (int y = 0; y < h; ++y) start.at(1, y) = 4;
        // With mirror 2 the image of (0, 0) is (0, h - 1), which lies in the same column, so
        // nothing more is filled than without a mirror. With 1 and 3 an image falls at x = w - 1,
        // and the part right of the wall fills as well.
        for (int mirror = 0; mirror <= 3; ++mirror) {
            pixels expected = start;
            bool right = mirror & 1;  // the left-right image of (0, 0) lies right of the wall
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (x == 0 || (x >= 2 && right)) expected.at(x, y) = 15;
            std::string script = drawwith(w, h, 6, mirror, {0, 0}, {0, 0});
            EXPECT_EQ(runon(start, script), expected) << w << "x" << h << " mirror " << mirror;
            // A single undo has to empty both regions, although they were filled from separate
            // points.
            EXPECT_EQ(runon(start, script + "key ctrl+z\n"), start)
                << w << "x" << h << " mirror " << mirror;
        }
    }
}

TEST(editing, theMirrorsStateIsShownWhileItIsOn) {
    tempdir dir;
    std::string script;
    for (int i = 0; i <= 4; ++i) script += "shot m" + std::to_string(i) + ".png\nkey ctrl+w\n";
    script += "key alt+x\n";
    runresult r = runpixomat(dir.path, {"T.ICO", "5", "5"}, script.c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    for (int i = 0; i <= 4; ++i) {
        picture shot = readpicture(dir.file(std::string("m") + std::to_string(i) + ".png"));
        ASSERT_EQ(shot.width, 640);
        int lit = 0;
        for (int y = 104; y < 112; ++y)
            for (int x = PANEL_LEFT; x < 640; ++x) lit += shot.at(x, y) != 0;
        if (i % 4 == 0)
            EXPECT_EQ(lit, 0) << "mirror off after " << i << " presses";
        else
            EXPECT_GT(lit, 0) << "mirror on after " << i << " presses";
    }
}

// ---- the one table behind the keys overlay, --help and the README ----------------------------

TEST(editing, theReadmeAndHelpListEveryEditingCommandAsTheTableSays) {
    std::string readme = slurp(std::string(PIXOMAT_SOURCE_DIR) + "/README.md");
    ASSERT_FALSE(readme.empty());
    runresult help = runpixomat(tempdir().path, {"--help"}, nullptr);
    ASSERT_EQ(help.status, 0);
    std::string rows;
    for (size_t i = 0; i < editcommandcount; ++i) {
        const editcommand &c = editcommands[i];
        if (c.list != LIST_EDITING) continue;
        std::string row =
            std::string("| ") + c.key + " | " + (c.selection ? "* " : "") + c.name + " |\n";
        rows += row;
        char line[112];
        std::snprintf(line, sizeof line, "       %-10s %c %s\n", c.key, c.selection ? '*' : ' ',
                      c.name);
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
    }
    // The README's table holds exactly the table's rows, in its order.
    EXPECT_NE(readme.find("| key | action |\n|---|---|\n" + rows + "\n"), std::string::npos)
        << "README should hold:\n"
        << rows;
    EXPECT_NE(help.out.find(SELECTIONNOTE), std::string::npos);
}

// The mode lists of --help, the README and the manual page are the mode table's: the classic
// cycle in its order, and every mode with its own key.
TEST(editing, theHelpReadmeAndManualListTheModesAsTheTableSays) {
    const std::string readme = slurp(std::string(PIXOMAT_SOURCE_DIR) + "/README.md"),
                      manual = slurp(std::string(PIXOMAT_SOURCE_DIR) + "/man/pixomat.1.in");
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(manual.empty());
    runresult help = runpixomat(tempdir().path, {"--help"}, nullptr);
    ASSERT_EQ(help.status, 0);
    EXPECT_EQ(classicmodenames(), "Paint, Line, Rectangle, Bar, Circle, Ball, Flood");
    const std::string rows = "| Alt+M | next mode: " + classicmodenames() + " |\n| " +
                             modekeyrange() + " | choose a mode directly: " + modekeynames() +
                             " |\n";
    EXPECT_NE(readme.find(rows), std::string::npos) << "README should hold:\n" << rows;
    EXPECT_NE(help.out.find("Alt+M next mode (" + classicmodenames() + "),\n"), std::string::npos);
    size_t inmanual = manual.find("\n.SH MODES\n");
    ASSERT_NE(inmanual, std::string::npos);
    for (const drawmode &m : drawmodes) {
        const std::string item = std::string(m.keyname) + " " + m.name;
        EXPECT_NE(help.out.find(item), std::string::npos) << item;
        const std::string entry = std::string(".TP\n.BR ") + m.name + " \" (" + m.keyname + ")\"\n";
        size_t at = manual.find(entry, inmanual);
        EXPECT_NE(at, std::string::npos) << "the manual's MODES should list, in order:\n" << entry;
        if (at != std::string::npos) inmanual = at;
    }
}

// A mode key chooses its mode exactly as the Alt+M presses that reach it do: the status line
// and the next drawing alike, from the first mode, from one in the middle of the cycle and from
// the last.
TEST(editing, aModeKeyChoosesItsModeAsAltMPressesDo) {
    tempdir dir;
    auto presses = [](int n) {
        std::string keys;
        for (int i = 0; i < n; ++i) keys += "key alt+m\n";
        return keys;
    };
    const std::string draw =
        "key space\nkey right\nkey right\nkey down\nkey down\nkey space\n"
        "shot %s\nkey alt+x\n";
    for (int from : {MODE_PAINT, MODE_BAR, MODE_FLOOD}) {
        for (int k = 0; k < MODE_COUNT; ++k) {
            SCOPED_TRACE(std::string("from ") + drawmodes[from].name + " to " + drawmodes[k].name);
            char tail[200];
            std::snprintf(tail, sizeof tail, draw.c_str(), "bykey.png");
            std::string bykey = presses(from) + "key " + drawmodes[k].keyname + "\n" + tail;
            for (char &c : bykey)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            std::snprintf(tail, sizeof tail, draw.c_str(), "bycycle.png");
            std::string bycycle = presses(from + (k - from + MODE_COUNT) % MODE_COUNT) + tail;
            runresult a = runpixomat(dir.path, {"T.ICO", "9", "7"}, bykey.c_str());
            runresult b = runpixomat(dir.path, {"T.ICO", "9", "7"}, bycycle.c_str());
            ASSERT_EQ(a.status, 0) << a.err;
            ASSERT_EQ(b.status, 0) << b.err;
            picture shotkey = readpicture(dir.file("bykey.png")),
                    shotcycle = readpicture(dir.file("bycycle.png"));
            ASSERT_EQ(shotkey.width, 640);
            EXPECT_EQ(shotkey.pixels, shotcycle.pixels);
        }
    }
}

// Every command is one row of the one table: the classic editor's own keys keep their commands,
// every other command sits on a code the classic editor leaves free, and no two rows share a
// code, so a row added on a taken key is named here.
TEST(editing, eachCommandHasAFreeKeyOfItsOwn) {
    const int classic[] = {'C',         'c',    altkey('s'), altkey('l'), altkey('c'), altkey('m'),
                           altkey('x'), KEY_UP, KEY_DOWN,    KEY_LEFT,    KEY_RIGHT};
    auto isfree = [](int code) {
        // Backspace, Tab and Enter share their codes with Ctrl+H, Ctrl+I and Ctrl+M.
        if (code >= 1 && code <= 26) return code != 8 && code != 9 && code != 13;
        const int ctrlcursor[] = {KEY_CTRL_LEFT, KEY_CTRL_RIGHT, KEY_CTRL_UP,   KEY_CTRL_DOWN,
                                  KEY_CTRL_HOME, KEY_CTRL_END,   KEY_CTRL_PGUP, KEY_CTRL_PGDN};
        return std::find(std::begin(ctrlcursor), std::end(ctrlcursor), code) !=
                   std::end(ctrlcursor) ||
               (code >= KEY_SHIFT_F1 && code <= KEY_SHIFT_F1 + 9) ||
               (code >= KEY_ALT_1 && code <= KEY_ALT_1 + 9);
    };
    std::vector<int> found;
    for (size_t i = 0; i < editcommandcount; ++i) {
        const editcommand &c = editcommands[i];
        bool isclassic =
            std::find(std::begin(classic), std::end(classic), c.code) != std::end(classic);
        EXPECT_TRUE(isclassic || isfree(c.code)) << c.key;
        for (size_t j = i + 1; j < editcommandcount; ++j)
            EXPECT_NE(c.code, editcommands[j].code) << c.key << " and " << editcommands[j].key;
        if (isclassic) found.push_back(c.code);
    }
    // The classic keys are all in the table.
    EXPECT_EQ(found.size(), std::size(classic));
}

TEST(editing, theKeysOverlayListsTheCommandsAndGivesTheScreenBack) {
    tempdir dir;
    // The key that closes the overlay is an ordinary letter. The last shot must equal the first to
    // the pixel, so the overlay has to put back what it covered and the key may leave no other
    // mark on the screen.
    std::string script =
        "shot before.png\nkey ctrl+k\nshot over.png\nkey q\nshot after.png\n"
        "key alt+x\n";
    runresult r = runpixomat(dir.path, {"T.ICO", "12", "9"}, script.c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    picture before = readpicture(dir.file("before.png")), over = readpicture(dir.file("over.png")),
            after = readpicture(dir.file("after.png"));
    ASSERT_EQ(before.width, 640);
    EXPECT_EQ(after.pixels, before.pixels);
    // A white frame lies over the middle of the screen, and text inside it.
    int changed = 0;
    for (size_t i = 0; i < over.pixels.size(); ++i) changed += over.pixels[i] != before.pixels[i];
    EXPECT_GT(changed, 5000);
}

// ---- a random session with the editing keys --------------------------------------------------

// The editor's invariant, checked whenever the image changed: the image buffer holds what the
// preview shows, its size is the icon's, and, while no outline, floating clip or rubber band is
// shown over the grid, every cell but the blinking cursor's shows its preview pixel.
namespace randomsession {

// Kept outside the functions because read has a fixed form with no room for further arguments. The
// test resets the image and the counters before a run.
std::vector<uint8_t> lastimage;
long checks, faults;
std::string firstfault;

void fault(const std::string &what) {
    // One broken state can bring on many more faults, so all are counted but the text of the first
    // alone is kept, as the one nearest the cause.
    if (!faults++) firstfault = what;
}

void check() {
    ++checks;
    iconpicture held;
    std::string reason;
    // Returning the void call records the fault and ends the check at once. The size test after it
    // matters for the loop, which indexes the decoded pixels by iconw and iconh.
    if (!decodeicon(imagebuf, imagelen, held, reason)) return fault("image buffer: " + reason);
    if (held.width != iconw || held.height != iconh) return fault("image of another size");
    // A set anchor means a rubber band for the tools that draw between two points, so paint and
    // flood are left out. While any such mark is shown the grid differs from the icon by design,
    // and just the preview is compared.
    bool marks = editmarksshown() || (anchorset && mode != MODE_PAINT && mode != MODE_FLOOD);
    for (int16_t row = 0; row < iconh; ++row)
        for (int16_t col = 0; col < iconw; ++col) {
            int16_t shown = previewpixel(col, row);
            if (held.pixels[static_cast<size_t>(row) * iconw + col] != shown)
                return fault("image buffer differs from the preview at " + std::to_string(col) +
                             "," + std::to_string(row));
            // The cursor's cell is skipped after its preview pixel was compared, so a wrong pixel
            // under the cursor is still found.
            if (marks || (col == curx && row == cury)) continue;
            cellrect r = cellrectangle(col, row);
            // The middle of the cell is sampled, away from its borders.
            if (screenbuf[(r.top + r.bottom) / 2][(r.left + r.right) / 2] != shown)
                return fault("cell " + std::to_string(col) + "," + std::to_string(row) +
                             " differs from the preview");
        }
}

void read(bool idle) {
    // The lengths are compared first, so memcmp is reached only when both buffers hold imagelen
    // bytes. Comparing the contents spares the full check on reads where nothing changed.
    if (imagebuf &&
        (lastimage.size() != imagelen || std::memcmp(lastimage.data(), imagebuf, imagelen) != 0)) {
        lastimage.assign(imagebuf, imagebuf + imagelen);
        check();
    }
    // The check runs before the next script event is taken, when the editor asks for input and has
    // finished with the one before.
    scripthost.read(idle);
}

hostprocs procs() {
    // A copy of the script host with the name and the read function replaced; the rest behaves as
    // the script host does.
    hostprocs p = scripthost;
    p.name = "checking script";
    p.read = read;
    return p;
}
const hostprocs host = procs();

std::string event(std::mt19937 &random, bool &held) {
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    static const char *const keys[] = {
        "ctrl+b", "ctrl+b", "ctrl+a",    "ctrl+c",     "ctrl+x",  "ctrl+v",    "ctrl+v", "ctrl+f",
        "ctrl+g", "ctrl+r", "ctrl+left", "ctrl+right", "ctrl+up", "ctrl+down", "ctrl+p", "ctrl+e",
        "ctrl+w", "esc",    "enter",     "space",      "space",   "ctrl+z",    "ctrl+z", "ctrl+y",
        "up",     "down",   "left",      "right",      "alt+m",   "c"};
    int pick = below(100);
    if (held && pick < 30) {
        held = false;
        return "up left";
    }
    if (pick < 35)
        return "move " + std::to_string(1 + below(440)) + " " + std::to_string(1 + below(348));
    if (pick < 42) return "click left";
    if (pick < 45 && !held) {
        held = true;
        return "down left";
    }
    // The command menu runs what Enter or a click takes in it (a quit, the start screen), so it
    // is closed again at once; its own test runs every command from it.
    if (pick < 46) return below(10) ? "key ctrl+k\nkey esc" : "key ctrl+t";
    if (pick < 48) return "wait " + std::to_string(below(4));
    return std::string("key ") + keys[below(static_cast<int>(std::size(keys)))];
}

}  // namespace randomsession

TEST(editing, randomEditingSessionsKeepImagePreviewAndGridInStep) {
    const struct {
        int w, h;
        long events;
    } sizes[] = {{1, 1, 3000}, {7, 5, 20000}, {13, 29, 20000}, {174, 150, 3000}};
    // The seed is fixed, so a failure can be repeated. One generator serves all sizes in turn,
    // which means that changing the number of events of one size also changes the sessions after
    // it.
    std::mt19937 random(20);
    for (const auto &s : sizes) {
        tempdir dir;
        std::string script = dir.file("script.txt"), icon = dir.file("R.ICO");
        {
            // The inner block closes the stream, so the script is wholly written to disk before
            // the editor opens it.
            std::ofstream out(script);
            // A picture to work on first: a few strokes in several colours.
            out << moveto(s.w, s.h, 0, 0) << "down left\n"
                << moveto(s.w, s.h, s.w - 1, s.h / 2) << "up left\nkey c\nkey alt+m\nkey alt+m\n"
                << moveto(s.w, s.h, s.w / 3, 0) << "key space\n"
                << moveto(s.w, s.h, s.w - 1, s.h - 1) << "key space\n";
            bool held = false;
            for (long i = 0; i < s.events; ++i) out << randomsession::event(random, held) << '\n';
            // Releases a button that may still be down and leaves whatever selection or floating
            // clip the last events left open, so that Alt+X reaches the editor as a command.
            out << "up left\nkey esc\nkey esc\nkey alt+x\n";
        }
        // This session runs inside the test's process, not as a separate program, so that the
        // checking host can read the editor's globals. The script is named through the
        // environment, which is cleared again afterwards.
        setenv("PIXOMAT_SCRIPT", script.c_str(), 1);
        registerhost(&randomsession::host);
        std::string w = std::to_string(s.w), h = std::to_string(s.h);
        // The pointers lead into the strings above, which must therefore live until pixomatmain
        // returns. The closing null is not counted in the 4.
        std::vector<char *> argv = {const_cast<char *>("pixomat"), icon.data(), w.data(), h.data(),
                                    nullptr};
        // Emptied so that the first image of the next size counts as changed and is checked.
        randomsession::lastimage.clear();
        randomsession::checks = randomsession::faults = 0;
        int status = pixomatmain(4, argv.data());
        unsetenv("PIXOMAT_SCRIPT");
        EXPECT_EQ(status, 0) << s.w << " x " << s.h;
        EXPECT_EQ(randomsession::faults, 0)
            << s.w << " x " << s.h << ": " << randomsession::faults
            << " checks failed; the first: " << randomsession::firstfault;
        // Shows that the checks really ran: without it, a session that stopped early or changed
        // nothing would pass with no faults. For 20000 events more than 400 checks are asked for,
        // for 3000 more than 60.
        EXPECT_GT(randomsession::checks, s.events / 50) << s.w << " x " << s.h;
        std::printf("%d x %d: %ld events, %ld checks, ended at %d x %d\n", s.w, s.h, s.events,
                    randomsession::checks, iconw, iconh);
    }
}

}  // namespace

// ---- selections by colour -------------------------------------------------------------------

namespace {

// An 11 x 9 icon without colour 4 but for an asymmetric hook of it (its rectangle the square
// (2,2)-(6,6)), a pixel of it inside that square but not joined to it, and two pixels far off.
pixels hooked() {
    pixels m = pattern(11, 9);
    for (int &v : m.p)
        if (v == 4) v = 3;
    for (auto [x, y] : {std::pair{2, 2},
                        {3, 2},
                        {2, 3},
                        {2, 4},
                        {2, 5},
                        {2, 6},
                        {3, 6},
                        {4, 6},
                        {5, 6},
                        {6, 6},
                        {6, 5},
                        {4, 4},
                        {9, 1},
                        {9, 2}})
        m.at(x, y) = 4;
    return m;
}

bool hookcell(int x, int y) {
    const pixels m = hooked();
    return m.at(x, y) == 4 && !(x == 4 && y == 4) && x < 9;
}

// Where a command that moves pixels within the w x h rectangle takes pixel (x, y) from.
using source = std::function<std::pair<int, int>(int x, int y, int w, int h)>;

struct maskedcase {
    const char *name, *key;
    source from;
};

const maskedcase movingcases[] = {
    {"fliplr", "ctrl+f",
     [](int x, int y, int w, int) {
         return std::pair{w - 1 - x, y};
     }},
    {"fliptb", "ctrl+g",
     [](int x, int y, int, int h) {
         return std::pair{x, h - 1 - y};
     }},
    {"rotate", "ctrl+r",
     [](int x, int y, int w, int) {
         return std::pair{y, w - 1 - x};
     }},
    {"shiftleft", "ctrl+left",
     [](int x, int y, int w, int) {
         return std::pair{(x + 1) % w, y};
     }},
    {"shiftright", "ctrl+right",
     [](int x, int y, int w, int) {
         return std::pair{(x + w - 1) % w, y};
     }},
    {"shiftup", "ctrl+up",
     [](int x, int y, int, int h) {
         return std::pair{x, (y + 1) % h};
     }},
    {"shiftdown", "ctrl+down",
     [](int x, int y, int, int h) {
         return std::pair{x, (y + h - 1) % h};
     }},
};

// The model of a selection by colour (the pixels in of rectangle r) moved: where they were is
// colour 0, where they go they are themselves, the rest of the icon as it was.
pixels movedmodel(const pixels &start, rectangle r, const std::function<bool(int, int)> &in,
                  const source &from) {
    pixels m = start;
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            if (in(r.x + x, r.y + y)) m.at(r.x + x, r.y + y) = 0;
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            auto [sx, sy] = from(x, y, r.w, r.h);
            if (in(r.x + sx, r.y + sy)) m.at(r.x + x, r.y + y) = start.at(r.x + sx, r.y + sy);
        }
    return m;
}

}  // namespace

// Ctrl+J at the hook selects it alone, Ctrl+L every pixel of colour 4; each command that moves
// pixels moves only those, and undo gives the icon back.
TEST(editing, aSelectionByColourMovesOnlyItsPixels) {
    const pixels start = hooked();
    const std::string at = moveto(11, 9, 2, 4);
    const auto hook = [](int x, int y) { return hookcell(x, y); };
    const auto all4 = [&start](int x, int y) { return start.at(x, y) == 4; };
    for (const maskedcase &c : movingcases) {
        SCOPED_TRACE(c.name);
        const std::string key = std::string("key ") + c.key + "\n";
        pixels expected = movedmodel(start, {2, 2, 5, 5}, hook, c.from);
        pixels done = runon(start, at + "key ctrl+j\n" + key);
        EXPECT_EQ(done, expected) << "got\n"
                                  << describe(done) << "expected\n"
                                  << describe(expected);
        EXPECT_EQ(runon(start, at + "key ctrl+j\n" + key + "key ctrl+z\n"), start);
        if (std::string(c.name) == "rotate") continue;
        expected = movedmodel(start, {2, 1, 8, 6}, all4, c.from);
        done = runon(start, at + "key ctrl+l\n" + key);
        EXPECT_EQ(done, expected) << "got\n"
                                  << describe(done) << "expected\n"
                                  << describe(expected);
    }
}

// Copy, cut, replace and crop take only the selected pixels; a paste of them lets the icon show
// through; a selection by colour that is not square turns into a floating clip of its pixels.
TEST(editing, aSelectionByColourIsCopiedCutReplacedAndCroppedByItsPixels) {
    const pixels start = hooked();
    const std::string at = moveto(11, 9, 2, 4);
    pixels cut = start;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 11; ++x)
            if (hookcell(x, y)) cut.at(x, y) = 0;
    EXPECT_EQ(runon(start, at + "key ctrl+j\nkey ctrl+x\n"), cut);

    pixels replaced = start;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 11; ++x)
            if (hookcell(x, y)) replaced.at(x, y) = 15;
    EXPECT_EQ(runon(start, at + "key ctrl+j\nkey ctrl+e\n"), replaced);

    pixels cropped = croppedmodel(start, {2, 2, 5, 5});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if (!hookcell(x + 2, y + 2)) cropped.at(x, y) = 0;
    EXPECT_EQ(runon(start, at + "key ctrl+j\nkey ctrl+t\n"), cropped);

    // Pasted with its top-left at (5, 3): the hook's pixels over the icon, the rest seen through.
    pixels pasted = start;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if (hookcell(x + 2, y + 2) && x + 5 < 11 && y + 3 < 9)
                pasted.at(x + 5, y + 3) = start.at(x + 2, y + 2);
    EXPECT_EQ(runon(start, at + "key ctrl+j\nkey ctrl+c\nkey esc\n" + moveto(11, 9, 5, 3) +
                               "key ctrl+v\nkey space\n"),
              pasted);

    // Every pixel of colour 4, 8 x 6, turned: its pixels cleared, then placed turned at (2, 1).
    pixels turned = start;
    for (int &v : turned.p)
        if (v == 4) v = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 6; ++x) {
            int sx = 2 + y, sy = 1 + 6 - 1 - x;
            if (start.at(sx, sy) == 4 && 2 + x < 11 && 1 + y < 9) turned.at(2 + x, 1 + y) = 4;
        }
    EXPECT_EQ(runon(start, at + "key ctrl+l\nkey ctrl+r\nkey space\n"), turned);
}

// ---- the tiled preview and colour numbers -------------------------------------------------

namespace {

// The shots of a session on start: before, with the view on, after a plot at (1, 1) in white
// from the keyboard, and after the view's key again.
struct viewshots {
    picture before, on, plotted, off;
};

viewshots shotsof(const pixels &start, const char *key) {
    tempdir dir;
    writebytes(dir.file("T.ICO"), encodeicon(topicture(start)));
    std::string k = std::string("key ") + key + "\n";
    // The pointer stays in the cursor's cell, at the top-left, where the arrows put it back.
    std::string script = moveto(start.w, start.h, 0, 0) + "shot before.png\n" + k +
                         "shot on.png\nkey right\nkey down\nkey space\nkey left\nkey up\n"
                         "shot plotted.png\n" +
                         k + "shot off.png\nkey alt+x\nkey d\n";
    runresult r = runpixomat(dir.path, {"T.ICO"}, script.c_str());
    EXPECT_EQ(r.status, 0) << r.err;
    return {readpicture(dir.file("before.png")), readpicture(dir.file("on.png")),
            readpicture(dir.file("plotted.png")), readpicture(dir.file("off.png"))};
}

// The screen with the tiles of the icon m around the preview, as the tiled preview lays them.
picture tiledmodel(picture screen, const pixels &m) {
    const int px = PANEL_LEFT + (PANEL_WIDTH - m.w) / 2, boxh = PREVIEW_BOTTOM - PREVIEW_TOP + 1;
    int firstcol, lastcol, lastrow;
    if (m.w <= 64 && 3 * m.h <= boxh) {
        firstcol = -1, lastcol = 1, lastrow = 2;
    } else if (m.w <= 64 && 2 * m.h <= boxh) {
        firstcol = 0, lastcol = 1, lastrow = 1;
    } else {
        firstcol = -4, lastcol = 4, lastrow = 20;
    }
    for (int y = PREVIEW_TOP; y <= PREVIEW_BOTTOM; ++y)
        for (int x = PANEL_LEFT; x < SCREEN_WIDTH; ++x) {
            int dx = x - px, dy = y - PREVIEW_TOP;
            int col = dx >= 0 ? dx / m.w : -((-dx + m.w - 1) / m.w), row = dy / m.h;
            if (col < firstcol || col > lastcol || row > lastrow) continue;
            screen.pixels[static_cast<size_t>(y) * screen.width + x] =
                static_cast<uint8_t>(m.at(((dx % m.w) + m.w) % m.w, dy % m.h));
        }
    return screen;
}

}  // namespace

// 3 x 3, 2 x 2 and as much as the box holds: the copies follow a plot, and the key again gives
// back the plain preview.
TEST(editing, theTiledPreviewRepeatsTheIconAndFollowsIt) {
    for (auto [w, h] : {std::pair{12, 9}, {64, 60}, {40, 70}, {100, 50}, {192, 174}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const pixels start = pattern(w, h);
        viewshots s = shotsof(start, "alt+9");
        const std::string failures =
            "tiles-failures/" + std::to_string(w) + "x" + std::to_string(h);
        EXPECT_EQ(compareshot(failures, "on.png", s.on, tiledmodel(s.before, start)), 0);
        pixels drawn = start;
        drawn.at(1, 1) = 15;
        EXPECT_EQ(compareshot(failures, "plotted.png", s.plotted, tiledmodel(s.off, drawn)), 0);
        // Off again: the screen of the same session with a key that does nothing in their place.
        EXPECT_EQ(compareshot(failures, "off.png", s.off, shotsof(start, "f1").off), 0);
    }
}

// Large cells show their colour's digit in black or white; the preview never does, small cells
// never do, and the key again gives back the plain grid.
TEST(editing, colourNumbersShowInLargeCellsOnly) {
    const pixels start = pattern(12, 9);
    viewshots s = shotsof(start, "alt+0");
    // Off again: the screen of the same session with a key that does nothing in their place.
    EXPECT_EQ(compareshot("numbers-failures", "off.png", s.off, shotsof(start, "f1").off), 0);
    iconw = 12, iconh = 9;
    computegeometry();
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 12; ++col) {
            SCOPED_TRACE(std::to_string(col) + "," + std::to_string(row));
            const int c = start.at(col, row);
            EXPECT_EQ(s.on.at(PANEL_LEFT + (PANEL_WIDTH - 12) / 2 + col, PREVIEW_TOP + row), c);
            const int light = 299 * egared(c) + 587 * egagreen(c) + 114 * egablue(c);
            const int ink = light > 110000 ? 0 : 15;
            cellrect r = cellrectangle(static_cast<int16_t>(col), static_cast<int16_t>(row));
            // The cursor blinks, under the pointer, in the top-left cell.
            if (col == 0 && row == 0) continue;
            // The digit's glyph in the middle of the cell, in ink; the rest in the cell's colour.
            const auto &glyph = font8x8[static_cast<uint8_t>("0123456789ABCDEF"[c])];
            const int gx = (r.left + r.right + 1) / 2 - 4, gy = (r.top + r.bottom + 1) / 2 - 4;
            int wrong = 0;
            for (int y = r.top; y <= r.bottom; ++y)
                for (int x = r.left; x <= r.right; ++x) {
                    bool inglyph = x >= gx && x < gx + 8 && y >= gy && y < gy + 8 &&
                                   ((glyph[y - gy] << (x - gx)) & 0x80);
                    wrong += s.on.at(x, y) != (inglyph ? ink : c);
                }
            EXPECT_EQ(wrong, 0);
        }
    const pixels big = pattern(64, 64);
    viewshots small = shotsof(big, "alt+0");
    EXPECT_EQ(small.on.pixels, small.before.pixels);
}

// ---- fill patterns in the editor ------------------------------------------------------------

// Ctrl+D's choice taken with the keys, then a bar and a flood: one change each; the panel shows
// the pattern only while one is on; Esc leaves the choice as it was.
TEST(editing, aPatternChosenWithCtrlDFillsBarsAndFloods) {
    const int w = 9, h = 7;
    const pixels start = blank(w, h);
    std::string choose = "key ctrl+d\n";
    for (int i = 0; i < PATTERN_DITHER50; ++i) choose += "key right\n";
    choose += "key c\nkey c\nkey enter\n";
    const std::string bar = "key alt+m\nkey alt+m\nkey alt+m\n" + moveto(w, h, 1, 1) +
                            "key space\n" + moveto(w, h, 7, 5) + "key space\n";
    pixels expected = start;
    for (int y = 1; y <= 5; ++y)
        for (int x = 1; x <= 7; ++x) expected.at(x, y) = (x + y) % 2 == 0 ? 15 : 2;
    EXPECT_EQ(runon(start, choose + bar), expected);
    EXPECT_EQ(runon(start, choose + bar + "key ctrl+z\n"), start);
    // Esc after moving: still solid.
    pixels solid = start;
    for (int y = 1; y <= 5; ++y)
        for (int x = 1; x <= 7; ++x) solid.at(x, y) = 15;
    EXPECT_EQ(runon(start, "key ctrl+d\nkey right\nkey right\nkey c\nkey esc\n" + bar), solid);

    // A flood of the whole icon from the user's pattern: a 2 x 1 selection of colours 5 and 0.
    pixels two = start;
    two.at(0, 0) = 5;
    std::string user = "key ctrl+b\n" + moveto(w, h, 1, 0) + "key ctrl+b\nkey ctrl+u\nkey esc\n";
    pixels flooded = two;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x != 0 || y != 0) flooded.at(x, y) = x % 2 == 0 ? 15 : 0;
    EXPECT_EQ(runon(two, moveto(w, h, 0, 0) + user +
                             "key alt+m\nkey alt+m\nkey alt+m\nkey alt+m\n"
                             "key alt+m\nkey alt+m\n" +
                             moveto(w, h, 4, 3) + "key space\n"),
              flooded);

    tempdir dir;
    std::string script = "shot plain.png\n" + choose + "shot on.png\nkey ctrl+d\n";
    for (int i = 0; i < PATTERN_DITHER50; ++i) script += "key left\n";
    script += "key enter\nshot off.png\nkey alt+x\n";
    runresult r = runpixomat(dir.path, {"T.ICO", "9", "7"}, script.c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    picture plain = readpicture(dir.file("plain.png")), on = readpicture(dir.file("on.png")),
            off = readpicture(dir.file("off.png"));
    int lit = 0;
    for (int y = 16; y < 24; ++y)
        for (int x = PANEL_LEFT; x < 640; ++x) lit += on.at(x, y) != 0;
    EXPECT_GT(lit, 0);
    EXPECT_EQ(off.pixels, plain.pixels);
}

TEST(editing, aUserPatternFromNoSelectionOrATooLargeOneIsRefused) {
    const pixels start = pattern(9, 9);
    runresult r;
    EXPECT_EQ(runon(start, "key ctrl+u\n", &r), start);
    EXPECT_NE(r.err.find("No pattern taken: there is no selection to take it from."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(runon(start, "key ctrl+a\nkey ctrl+u\n", &r), start);
    EXPECT_NE(r.err.find("No pattern taken: the selection is 9 x 9, more than 8 x 8."),
              std::string::npos)
        << r.err;
}

// ---- the command menu ---------------------------------------------------------------------

// Every command of the table, run from the menu (Ctrl+K, Home, then Down to it, Enter), leaves
// the icon and the screen as its own key does; Esc closes the menu and runs nothing.
TEST(editing, theMenuRunsEveryCommandAsItsKeyDoes) {
    std::vector<std::string> keys = {"space"};
    const char *last = "";
    for (size_t n = 0; n < editcommandcount; ++n)
        if (const editcommand &c = editcommands[n];
            c.list == LIST_OTHER && std::strcmp(c.name, last) != 0) {
            keys.push_back(c.key);
            last = c.name;
        }
    for (commandlist list : {LIST_HISTORY, LIST_EDITING})
        for (size_t n = 0; n < editcommandcount; ++n)
            if (editcommands[n].list == list && editcommands[n].code != ctrlkey('k'))
                keys.push_back(editcommands[n].key);
    const pixels start = pattern(12, 9);
    // A selection to act on, the cursor inside it; after the command, Esc leaves any screen it
    // opened, and the icon is saved.
    const std::string setup = selectkeys(12, 9, {2, 1, 5, 4});
    const std::string after = "key esc\nshot end.png\nkey alt+s\nkey alt+x\n";
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string name = keys[i];
        for (char &ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        SCOPED_TRACE(name);
        std::string down;
        for (size_t k = 0; k < i; ++k) down += "key down\n";
        tempdir bykey, bymenu;
        writebytes(bykey.file("T.ICO"), encodeicon(topicture(start)));
        writebytes(bymenu.file("T.ICO"), encodeicon(topicture(start)));
        runresult a =
            runpixomat(bykey.path, {"T.ICO"}, (setup + "key " + name + "\n" + after).c_str());
        runresult b =
            runpixomat(bymenu.path, {"T.ICO"},
                       (setup + "key ctrl+k\nkey home\n" + down + "key enter\n" + after).c_str());
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(readbytes(bykey.file("T.ICO")), readbytes(bymenu.file("T.ICO")));
        if (fileexists(bykey.file("end.png"))) {
            EXPECT_EQ(
                compareshot("menu-failures/" + name, "end.png", readpicture(bymenu.file("end.png")),
                            readpicture(bykey.file("end.png"))),
                0);
        }
    }
    // Esc: nothing run, the screen given back.
    tempdir dir;
    runresult r =
        runpixomat(dir.path, {"T.ICO", "12", "9"},
                   "shot before.png\nkey ctrl+k\nkey down\nkey esc\nshot after.png\nkey alt+x\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readpicture(dir.file("after.png")).pixels,
              readpicture(dir.file("before.png")).pixels);
}

// With mirror drawing on, a patterned bar's reflection takes the pattern at its own pixels, so
// the two join the icon's one repeat.
TEST(editing, aMirroredPatternFillTakesThePatternWhereItLies) {
    const int w = 9, h = 7;
    std::string choose = "key ctrl+d\n";
    for (int i = 0; i < PATTERN_DITHER50; ++i) choose += "key right\n";
    choose += "key c\nkey c\nkey enter\nkey ctrl+w\n";
    const std::string bar =
        "key alt+4\n" + moveto(w, h, 0, 1) + "key space\n" + moveto(w, h, 2, 4) + "key space\n";
    pixels expected = blank(w, h);
    for (int y = 1; y <= 4; ++y)
        for (int x : {0, 1, 2, 6, 7, 8}) expected.at(x, y) = (x + y) % 2 == 0 ? 15 : 2;
    pixels done = runon(blank(w, h), choose + bar);
    EXPECT_EQ(done, expected) << "got\n" << describe(done) << "expected\n" << describe(expected);
}
