// Icons under version control: the three-way merge and the difference as plain functions, the
// conflict list's text and reader, pixomat-convert --diff and --merge on files, and the editor
// marking and resolving a conflict list through an event script. The same merges under real git
// are in vcs_git_test.sh.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "convert/diffmerge.h"
#include "image/iconfile.h"
#include "image/iconmerge.h"
#include "image/imagestore.h"
#include "screen/layout.h"
#include "testutil.h"

namespace {

// An icon from rows of hex digits.
iconpicture icon(const std::vector<std::string> &rows) {
    // The first row sets the width, and nothing checks the other rows against it, so rows must
    // hold at least one row and all be equally long. A character that is no hex digit makes
    // std::stoi throw. {"0123", "4567"} gives 4 x 2 pixels of the colours 0 to 7.
    iconpicture p;
    p.width = static_cast<int>(rows[0].size());
    p.height = static_cast<int>(rows.size());
    // Pixels are stored row after row, so the one at (x, y) ends up at index y * width + x, which
    // rowsof and at() rely on.
    for (const std::string &r : rows)
        for (char c : r)
            p.pixels.push_back(static_cast<uint8_t>(std::stoi(std::string(1, c), nullptr, 16)));
    return p;
}

// The way back from icon(), for the pixels alone: the trailer and the padding are not in the rows,
// so tests of those compare them directly. Colours must be 0 to 15, as each one indexes the digit
// string. Comparing strings makes a failing test print the icon readably.
std::vector<std::string> rowsof(const iconpicture &p) {
    std::vector<std::string> rows;
    for (int y = 0; y < p.height; ++y) {
        std::string r;
        for (int x = 0; x < p.width; ++x)
            r += "0123456789ABCDEF"[p.pixels[static_cast<size_t>(y) * p.width + x]];
        rows.push_back(r);
    }
    return rows;
}

// Runs a table of merges, each checked for its picture and its conflicts in order, then tries the
// trailer and the padding one by one outside the table, as the rows of hex digits cannot express
// them.
TEST(vcs, threeWayMergeCasesPixelBySizeAndTrailer) {
    struct mergecase {
        const char *name;
        iconpicture base, ours, theirs;
        std::vector<std::string> merged;  // empty: the whole icon is a conflict (merged is ours)
        std::vector<std::vector<int>> conflicts;  // x, y, base, ours, theirs
    };
    // A 4 x 2 icon in which each pixel has its own colour, so a pixel taken from the wrong place
    // shows up in the rows.
    const iconpicture b = icon({"0123", "4567"});
    // This is b with a column of 0 added at the right and a row of 0 below. The old pixels are
    // unchanged in their places, yet a new size is taken as a whole or not at all. biggerdrawn has
    // the same size and differs just at (3, 2).
    iconpicture bigger = icon({"01230", "45670", "00000"});
    iconpicture biggerdrawn = icon({"01230", "45670", "000F0"});
    // The icons are in hex and the conflicts in decimal. In "both to different colours", (1, 0)
    // goes from 1 to C on one side and A on the other, hence {1, 0, 1, 12, 10}, and (3, 1) from 7
    // to 9 or E, hence {3, 1, 7, 9, 14}. The merged rows keep ours at both places.
    const mergecase cases[] = {
        {"nothing changed", b, b, b, {"0123", "4567"}, {}},
        {"ours only", b, icon({"0F23", "4567"}), b, {"0F23", "4567"}, {}},
        {"theirs only", b, b, icon({"0123", "456E"}), {"0123", "456E"}, {}},
        {"both sides, other pixels",
         b,
         icon({"F123", "4567"}),
         icon({"0123", "456E"}),
         {"F123", "456E"},
         {}},
        {"both to the same colour",
         b,
         icon({"0C23", "4567"}),
         icon({"0C23", "4567"}),
         {"0C23", "4567"},
         {}},
        {"both to different colours",
         b,
         icon({"0C23", "4569"}),
         icon({"0A23", "456E"}),
         {"0C23", "4569"},
         {{1, 0, 1, 12, 10}, {3, 1, 7, 9, 14}}},
        {"one both-same, one clash, one each",
         b,
         icon({"8C23", "4569"}),
         icon({"0C2B", "456E"}),
         {"8C2B", "4569"},
         {{3, 1, 7, 9, 14}}},
        {"theirs resized, ours unchanged", b, b, bigger, rowsof(bigger), {}},
        {"ours resized, theirs unchanged", b, bigger, b, rowsof(bigger), {}},
        {"both resized alike", b, bigger, bigger, rowsof(bigger), {}},
        {"theirs resized, ours drew", b, icon({"F123", "4567"}), bigger, {}, {}},
        {"ours resized, theirs drew", b, bigger, icon({"F123", "4567"}), {}, {}},
        {"both resized, differently", b, bigger, biggerdrawn, {}, {}},
    };
    for (const mergecase &c : cases) {
        // The order of the arguments matters: base first, then ours, whose colour stays where the
        // sides clash.
        mergeresult m = mergepictures(c.base, c.ours, c.theirs);
        // A case without merged rows expects the whole icon as the conflict, with ours left as the
        // result. Its pixel conflicts are not looked at.
        if (c.merged.empty()) {
            EXPECT_TRUE(m.whole) << c.name;
            EXPECT_EQ(rowsof(m.merged), rowsof(c.ours)) << c.name;
            continue;
        }
        EXPECT_FALSE(m.whole) << c.name;
        EXPECT_EQ(rowsof(m.merged), c.merged) << c.name;
        // An ASSERT, as the loop below indexes m.conflicts by the expected count and would run
        // past the end of a shorter list.
        ASSERT_EQ(m.conflicts.size(), c.conflicts.size()) << c.name;
        for (size_t k = 0; k < c.conflicts.size(); ++k) {
            const mergeconflict &got = m.conflicts[k];
            EXPECT_EQ((std::vector<int>{got.x, got.y, got.base, got.ours, got.theirs}),
                      c.conflicts[k])
                << c.name;
        }
    }

    // The trailer and the padding bits: ours, unless only theirs changed them.
    iconpicture tb = icon({"012"}), to = tb, tt = tb;
    // Each side now has its own trailer over a base whose trailer neither set here, so the next
    // three checks cover ours alone, theirs alone and both.
    to.tail = {1, 2};
    tt.tail = {3, 4};
    EXPECT_EQ(mergepictures(tb, to, tb).merged.tail, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(mergepictures(tb, tb, tt).merged.tail, (std::vector<uint8_t>{3, 4}));
    EXPECT_EQ(mergepictures(tb, to, tt).merged.tail, (std::vector<uint8_t>{1, 2}));
    iconpicture pt = tb;
    // Padding that theirs alone changed is taken over and, as the check of clean() shows, does not
    // count as a conflict.
    pt.padding = {0x1F, 0, 0, 0};
    EXPECT_EQ(mergepictures(tb, tb, pt).merged.padding, pt.padding);
    EXPECT_TRUE(mergepictures(tb, tb, pt).clean());
    iconpicture po = tb;
    // Both sides now changed the padding, in different bytes. Ours is kept as one piece and the
    // bytes are not combined: {0, 0x01, 0, 0} is expected, not {0x1F, 0x01, 0, 0}.
    po.padding = {0, 0x01, 0, 0};
    EXPECT_EQ(mergepictures(tb, po, pt).merged.padding, po.padding);
    // A size change taken with a side whose other side changed only its trailer is no clean merge.
    iconpicture tailonly = b;
    // Only the trailer differs from b, so a test of the pixels alone would take ours for
    // unchanged, accept the bigger icon and lose the new trailer.
    tailonly.tail = {9, 9};
    EXPECT_TRUE(mergepictures(b, tailonly, bigger).whole);
}

// However the sides change an icon, a pixel that neither changed keeps the base's colour, a
// pixel one side changed takes it, and each conflict is a pixel both changed differently.
TEST(vcs, aMergeNeverChangesAPixelThatNoSideChanged) {
    // The fixed seed makes a failure come back with the same icons. The numbers are taken with %
    // straight from the generator, whose sequence the C++ standard fixes, so they do not depend on
    // the library.
    std::mt19937 random(20270104);
    for (int round = 0; round < 200; ++round) {
        iconpicture base;
        // Sizes run from 1 x 1 to 40 x 30, which takes in icons of a single row or column.
        base.width = 1 + static_cast<int>(random() % 40);
        base.height = 1 + static_cast<int>(random() % 30);
        for (int i = 0; i < base.width * base.height; ++i)
            base.pixels.push_back(static_cast<uint8_t>(random() % 16));
        iconpicture ours = base, theirs = base;
        // Each side redraws about a quarter of the pixels, with just the colours 0 to 3. About one
        // pixel in 16 is so redrawn on both sides, and the few colours make both picking the same
        // one common. A redraw may also hit the base's colour, which then counts as no change.
        for (iconpicture *side : {&ours, &theirs})
            for (uint8_t &p : side->pixels)
                if (random() % 4 == 0) p = static_cast<uint8_t>(random() % 4);
        mergeresult m = mergepictures(base, ours, theirs);
        // Neither side's size changes here, so the merge must go pixel by pixel.
        ASSERT_FALSE(m.whole);
        size_t conflicts = 0;
        for (size_t i = 0; i < base.pixels.size(); ++i) {
            // These three colours decide the expected result without the merge's help. With base
            // 5, ours 5 and theirs 2 it is 2; with 5, 2 and 2 it is 2 and no conflict; with 5, 1
            // and 2 it is 1 and a conflict.
            uint8_t bb = base.pixels[i], o = ours.pixels[i], t = theirs.pixels[i];
            uint8_t got = m.merged.pixels[i];
            if (o == bb && t == bb)
                ASSERT_EQ(got, bb);
            else if (o == bb)
                ASSERT_EQ(got, t);
            else if (t == bb || t == o)
                ASSERT_EQ(got, o);
            else {
                // Both sides changed the pixel differently: ours stays in the picture, and the
                // next conflict in the list must be this very pixel.
                ASSERT_EQ(got, o);
                ASSERT_LT(conflicts, m.conflicts.size());
                // One running index is enough because the list is expected in the order of the
                // pixels, row by row. A conflict that is missing, extra or out of order gives
                // another y * width + x than i. The ASSERT_LT before it keeps the index inside the
                // list.
                const mergeconflict &c = m.conflicts[conflicts++];
                ASSERT_EQ(static_cast<size_t>(c.y * base.width + c.x), i);
            }
        }
        // Catches conflicts left over at the end of the list, which the loop would not have
        // reached.
        EXPECT_EQ(conflicts, m.conflicts.size());
    }
}

TEST(vcs, differenceCountsPixelsTheirBoxAndTheCommonestColourChanges) {
    // Five pixels differ between a and b2: (1, 1), (2, 1), (3, 1) and (2, 2) go from 7 to 15, and
    // (4, 3) goes from 0 to 4.
    iconpicture a = icon({"00000", "07770", "07770", "00000"});
    iconpicture b2 = icon({"00000", "0FFF0", "07F70", "00004"});
    icondifference d = diffpictures(a, b2);
    EXPECT_FALSE(d.same);
    EXPECT_EQ(d.changed, 5);
    // The box includes its last column and row: right is 4 and bottom is 3, the place of the
    // changed pixel itself.
    EXPECT_EQ((std::vector<int>{d.left, d.top, d.right, d.bottom}), (std::vector<int>{1, 1, 4, 3}));
    ASSERT_EQ(d.changes.size(), 2u);
    // The commonest change comes first, though 0 is the lower colour to start from: four pixels of
    // 7 -> 15 go ahead of the one of 0 -> 4.
    EXPECT_EQ((std::vector<long>{d.changes[0].from, d.changes[0].to, d.changes[0].count}),
              (std::vector<long>{7, 15, 4}));
    // The whole text is compared, so the order of the lines, the indents and "1 pixel" without an
    // s are all part of what is checked.
    EXPECT_EQ(difftext("a", a, "b", b2, d),
              "--- a: 5 x 4\n+++ b: 5 x 4\n5 pixels changed, from (1, 1) to (4, 3)\n"
              "  7 -> 15: 4 pixels\n  0 -> 4: 1 pixel\n");
    EXPECT_TRUE(diffpictures(a, a).same);
    iconpicture tailed = a;
    // A trailer alone makes two icons differ while the count of changed pixels stays 0, so same
    // must be asked for and not changed == 0.
    tailed.tail = {0, 1};
    icondifference t = diffpictures(a, tailed);
    EXPECT_FALSE(t.same);
    EXPECT_TRUE(t.tail);
    EXPECT_EQ(t.changed, 0);
    iconpicture padded = a;
    // One bit set among 16 bytes of padding is enough to be reported.
    padded.padding.assign(16, 0);
    padded.padding[5] = 0x04;
    EXPECT_TRUE(diffpictures(a, padded).padding);
    // Icons of different sizes are not compared pixel by pixel: resized is set, changed stays 0,
    // and the text says so.
    icondifference r = diffpictures(a, icon({"000000", "077700"}));
    EXPECT_TRUE(r.resized);
    EXPECT_EQ(r.changed, 0);
    EXPECT_NE(difftext("a", a, "b", icon({"000000", "077700"}), r).find("(the size changed)"),
              std::string::npos);
}

// Copies the characters without a terminating zero, as the readers take a pointer and a length.
std::vector<uint8_t> bytesof(const std::string &s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Writes lists with conflicttext and reads them back, then feeds readconflicts texts that it must
// turn down. The size passed to it is that of the icon the list belongs to, here ours at 4 x 2.
TEST(vcs, conflictListReadsBackAndRefusesWhatDoesNotFitItsIcon) {
    iconpicture base = icon({"0123", "4567"}), ours = icon({"0C23", "4569"}),
                theirs = icon({"0A23", "456E"});
    mergeresult m = mergepictures(base, ours, theirs);
    std::string text = conflicttext("ICON.ICO", base, theirs, m);
    // The newlines at both ends make sure that this is a whole line of the list. Colours are in
    // decimal here, unlike in the pictures' rows: C is 12 and A is 10.
    EXPECT_NE(text.find("\n1 0 base 1 ours 12 theirs 10\n"), std::string::npos) << text;
    // list and reason serve all the reads below, so each successful read has to replace what the
    // one before left in list.
    conflictlist list;
    std::string reason;
    std::vector<uint8_t> data = bytesof(text);
    ASSERT_TRUE(readconflicts(data.data(), data.size(), 4, 2, list, reason)) << reason;
    ASSERT_EQ(list.cells.size(), 2u);
    // The second conflict is the clash at (3, 1) between 9 and E, so the list keeps the order of
    // the merge.
    EXPECT_EQ(list.cells[1].x, 3);
    EXPECT_EQ(list.cells[1].theirs, 14);

    // Ours drew and theirs became 3 x 3, so no pixel can be matched with another and the whole
    // icon is in conflict.
    mergeresult whole = mergepictures(base, icon({"F123", "4567"}), icon({"012", "456", "789"}));
    std::string wholetext = conflicttext("ICON.ICO", base, icon({"012", "456", "789"}), whole);
    data = bytesof(wholetext);
    // The size checked is still 4 x 2, that of ours. The pictures of base and theirs stand in the
    // list with sizes of their own, so theirs comes back as 3 x 3.
    ASSERT_TRUE(readconflicts(data.data(), data.size(), 4, 2, list, reason)) << reason;
    EXPECT_TRUE(list.whole);
    EXPECT_EQ(rowsof(list.theirs), (std::vector<std::string>{"012", "456", "789"}));
    EXPECT_EQ(rowsof(list.base), rowsof(base));

    // Blank lines, blanks at the ends and comments are passed over.
    data = bytesof("\t\n# a comment\nsize 4 2 \r\n \t\n3 1 base 7 ours 9 theirs 14\t\n");
    ASSERT_TRUE(readconflicts(data.data(), data.size(), 4, 2, list, reason)) << reason;
    // One cell, though earlier reads into the same list found two: the cells do not pile up.
    EXPECT_EQ(list.cells.size(), 1u);

    // An icon added on both sides: no base.
    mergeresult added = mergepictures(iconpicture{0, 0, {}, {}, {}}, ours, theirs);
    // An icon of 0 x 0 stands for the missing base. With nothing to compare the sides against, the
    // merge makes a whole conflict even though ours and theirs are the same size.
    ASSERT_TRUE(added.whole);
    data = bytesof(conflicttext("ICON.ICO", iconpicture{0, 0, {}, {}, {}}, theirs, added));
    ASSERT_TRUE(readconflicts(data.data(), data.size(), 4, 2, list, reason)) << reason;
    // The missing base survives the way through the text as a width of 0.
    EXPECT_EQ(list.base.width, 0);
    EXPECT_EQ(rowsof(list.theirs), rowsof(theirs));

    // reason is a part of the message that must turn up in it, so the rest of the wording may
    // change freely.
    struct refusal {
        const char *name, *text, *reason;
    };
    const refusal refusals[] = {
        {"another size", "size 5 2\n", "line 1: the list is for an icon of 5 x 2 pixels"},
        {"a cell outside", "size 4 2\n4 0 base 1 ours 2 theirs 3\n",
         "line 2: the cell 4 0 lies outside the icon"},
        {"a cell twice", "size 4 2\n1 1 base 1 ours 2 theirs 3\n1 1 base 1 ours 2 theirs 3\n",
         "line 3: the cell 1 1 comes twice"},
        {"a garbage line", "# fine\nsize 4 2\n1 1 base 1 ours 2\n",
         "line 3: not a conflicting pixel"},
        {"a colour past 15", "size 4 2\n1 1 base 1 ours 16 theirs 3\n",
         "line 2: not a conflicting"},
        {"no size first", "1 1 base 1 ours 2 theirs 3\n", "line 1: a conflict list begins"},
        {"nothing at all", "# only a comment\n", "no \"size WIDTH HEIGHT\" line"},
        {"a whole picture short of rows",
         "size 4 2\nwhole base 4x2 ours 4x2 theirs 3x3\nbase\n0123\n4567\ntheirs\n012\n",
         "theirs picture is not whole"},
        {"a row too long", "size 4 2\nwhole base 4x2 ours 4x2 theirs 3x3\nbase\n01234\n",
         "line 4: a row of 5 pixels"},
    };
    for (const refusal &r : refusals) {
        data = bytesof(r.text);
        EXPECT_FALSE(readconflicts(data.data(), data.size(), 4, 2, list, reason)) << r.name;
        EXPECT_NE(reason.find(r.reason), std::string::npos) << r.name << ": " << reason;
    }
}

// PIXOMAT_CONVERT in the environment wins over the path compiled in. runconvert changes the folder
// before it starts the program, so a relative path would be looked up from the test's folder.
std::string convertbinary() {
    const char *p = std::getenv("PIXOMAT_CONVERT");
    return p ? p : PIXOMAT_CONVERT_DEFAULT;
}

// Runs the converter with dir as its current folder, so tests can pass bare file names and get the
// same bare names back in the messages. Its output goes to files and not pipes, so a long output
// cannot block the child while the parent waits.
runresult runconvert(const std::string &dir, const std::vector<std::string> &args) {
    std::string outpath = dir + "/.stdout", errpath = dir + "/.stderr", binary = convertbinary();
    pid_t pid = fork();
    // In the child: leaving with _exit skips the exit handlers and output buffers copied from the
    // test process, which would otherwise run or be written twice. A folder or program that cannot
    // be used gives 127, which no test here expects. Reading from /dev/null means the program
    // cannot wait for the terminal.
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        std::freopen("/dev/null", "rb", stdin);
        std::freopen(outpath.c_str(), "wb", stdout);
        std::freopen(errpath.c_str(), "wb", stderr);
        // The pointers borrow the characters of binary and args, which live until execv replaces
        // the process. execv wants the program's name first and a null pointer last.
        std::vector<char *> argv{const_cast<char *>(binary.c_str())};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    // The output files are read after this wait, when the child has finished writing them.
    waitpid(pid, &status, 0);
    runresult r;
    // A death by signal becomes 128 plus its number, as shells report it: signal 11 gives 139,
    // which cannot pass for the converter's own 0, 1 or 2.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(outpath);
    r.err = slurp(errpath);
    std::remove(outpath.c_str());
    std::remove(errpath.c_str());
    return r;
}

void writeicon(const tempdir &dir, const std::string &name, const iconpicture &p) {
    writebytes(dir.file(name), encodeicon(p));
}

// A failure to decode is noted with EXPECT, since gtest's ASSERT cannot be used in a function that
// returns a value. The test goes on with whatever p holds by then.
iconpicture readicon(const tempdir &dir, const std::string &name) {
    iconpicture p;
    std::string reason;
    std::vector<uint8_t> data = readbytes(dir.file(name));
    EXPECT_TRUE(decodeicon(data.data(), data.size(), p, reason)) << name << ": " << reason;
    return p;
}

TEST(vcs, convertDiffTellsWhatChangedAndDrawsItWithStatusZeroOneOrTwo) {
    tempdir dir;
    // Two pixels differ: (2, 1) goes from 7 to 15 and (3, 3) from 0 to 4.
    iconpicture a = icon({"0000", "0770", "0770", "0000"}),
                b2 = icon({"0000", "07F0", "0770", "0004"});
    writeicon(dir, "A.ICO", a);
    writeicon(dir, "B.ICO", b2);
    // The same picture as B.ICO in the text form, for the comparison across formats further down.
    writebytes(dir.file("b.txt"), bytesof("0000\n07F0\n0770\n0004\n"));
    runresult r = runconvert(dir.path, {"--diff", "A.ICO", "B.ICO", "d.png"});
    EXPECT_EQ(r.status, 1) << r.err;
    // The two changes are equally common. 0 -> 4 is listed first although its pixel (3, 3) comes
    // after (2, 1) in the picture.
    EXPECT_EQ(r.out,
              "--- A.ICO: 4 x 4\n+++ B.ICO: 4 x 4\n2 pixels changed, from (2, 1) to (3, 3)\n"
              "  0 -> 4: 1 pixel\n  7 -> 15: 1 pixel\n");
    // A, B and the changes side by side at 8 x 8, in a frame of colour 8, 8 pixels wide.
    picture p = readpicture(dir.file("d.png"));
    // Three panels of 4 cells at 8 pixels are 32 wide each with 8 of frame after them, and 8 more
    // stand at the left: 8 + 3 * 40 = 128 wide and 48 high.
    ASSERT_EQ(p.width, 8 + 3 * (32 + 8));
    ASSERT_EQ(p.height, 8 + 32 + 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Each cell is sampled 3 pixels in from its corner, clear of its edges. The panels
            // start at x = 8, 48 and 88, so the cell (2, 1) is read at y = 19 and at x = 27, 67
            // and 107. The third panel shows 15 where the icons differ and 0 elsewhere.
            int at = 8 + 8 * y + 3;
            EXPECT_EQ(p.at(8 + 8 * x + 3, at), a.pixels[y * 4 + x]);
            EXPECT_EQ(p.at(48 + 8 * x + 3, at), b2.pixels[y * 4 + x]);
            EXPECT_EQ(p.at(88 + 8 * x + 3, at),
                      a.pixels[y * 4 + x] != b2.pixels[y * 4 + x] ? 15 : 0);
        }
    EXPECT_EQ(p.at(0, 0), 8);
    // The text form against the icon file: the same picture.
    r = runconvert(dir.path, {"--diff", "b.txt", "B.ICO"});
    // Status 0 although the files differ in format and bytes: the pictures decide.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "The icons b.txt and B.ICO are the same.\n");
    // The trailer alone makes a difference.
    iconpicture tailed = a;
    tailed.tail = {0x12, 0x34};
    writeicon(dir, "T.ICO", tailed);
    // No picture is asked for here: the name for one is optional.
    r = runconvert(dir.path, {"--diff", "A.ICO", "T.ICO"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("No pixel changed.\nThe trailer"), std::string::npos) << r.out;
    // Trouble: status 2, the file and the reason named.
    writebytes(dir.file("bad.txt"), bytesof("0000\n00G0\n"));
    r = runconvert(dir.path, {"--diff", "A.ICO", "missing.ICO"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("missing.ICO: cannot read"), std::string::npos) << r.err;
    r = runconvert(dir.path, {"--diff", "bad.txt", "A.ICO"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("bad.txt: line 2: column 3 is not a hex digit"), std::string::npos)
        << r.err;
    // One icon is not enough for a difference. That ends with 2 as well, so a caller can tell it
    // from "different".
    r = runconvert(dir.path, {"--diff", "A.ICO"});
    EXPECT_EQ(r.status, 2);
    // These icons do differ, which alone would give 1. The picture that cannot be written takes
    // precedence with 2.
    r = runconvert(dir.path, {"--diff", "A.ICO", "B.ICO", "nofolder/d.png"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("nofolder/d.png: cannot write"), std::string::npos) << r.err;
}

TEST(vcs, convertMergeWritesOursOrLeavesTheListAndPictureAndChangesNothingOnTrouble) {
    tempdir dir;
    iconpicture base = icon({"0123", "4567"});
    // BASE.ICO and THEIRS.ICO stay as they are through the whole test, while a merge writes its
    // result over OURS.ICO, so each case that needs certain pixels there writes it afresh.
    writeicon(dir, "BASE.ICO", base);
    // Theirs changes (1, 0) from 1 to A and (3, 1) from 7 to E.
    writeicon(dir, "THEIRS.ICO", icon({"0A23", "456E"}));
    // Clean: each side changed other pixels.
    writeicon(dir, "OURS.ICO", icon({"F123", "4567"}));
    runresult r = runconvert(dir.path, {"--merge", "BASE.ICO", "OURS.ICO", "THEIRS.ICO"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Ours brought F at (0, 0) and theirs the A and the E, so all three changes meet in the file
    // that held ours.
    EXPECT_EQ(rowsof(readicon(dir, "OURS.ICO")), (std::vector<std::string>{"FA23", "456E"}));
    EXPECT_FALSE(fileexists(dir.file("OURS.ICO.conflicts")));
    // A clash: ours kept there, the list and the picture beside the name --path gives.
    writeicon(dir, "OURS.ICO", icon({"0C23", "4567"}));
    r = runconvert(dir.path,
                   {"--merge", "BASE.ICO", "OURS.ICO", "THEIRS.ICO", "--path", "ICON.ICO"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("ICON.ICO: 1 pixel changed on both sides"), std::string::npos) << r.err;
    // A clash does not hold back the rest of the merge: (1, 0) keeps ours' C, while theirs' E at
    // (3, 1) is still taken in.
    EXPECT_EQ(rowsof(readicon(dir, "OURS.ICO")), (std::vector<std::string>{"0C23", "456E"}));
    // The list is named after ICON.ICO, the name given by --path, although the icon itself was
    // written to OURS.ICO.
    EXPECT_NE(slurp(dir.file("ICON.ICO.conflicts")).find("\n1 0 base 1 ours 12 theirs 10\n"),
              std::string::npos);
    picture p = readpicture(dir.file("ICON.ICO.conflicts.png"));
    // Four panels now, each 32 wide plus 8 of frame: 8 + 4 * 40 = 168. Below, 3 * 40 and 2 * 40
    // step to the fourth and third panels, a further 8 to the column 1, and the row 11 is 3 pixels
    // into the first cell.
    ASSERT_EQ(p.width, 8 + 4 * (32 + 8));
    EXPECT_EQ(p.at(8 + 3 * 40 + 8 + 3, 11), 15);  // the conflict's mark in the fourth panel
    EXPECT_EQ(p.at(8 + 3 * 40 + 3, 11), 0);
    EXPECT_EQ(p.at(8 + 2 * 40 + 8 + 3, 11), 10);  // theirs in the third

    // Trouble: status 2 and every file as it was.
    writebytes(dir.file("THEIRS.txt"), bytesof("0A23\n456E\n"));
    // Three bytes, too few for an icon file, and not a PNG either.
    writebytes(dir.file("short.ICO"), {3, 0, 1});
    struct trouble {
        std::vector<std::string> args;
        const char *message;
    };
    // OURS.ICO still holds 0C23 456E from the merge above, so (1, 0) clashes with theirs again.
    // That is why the last case has a list to write, and its message names OUT.ICO.conflicts: the
    // list is tried before the icon.
    const trouble troubles[] = {
        {{"BASE.ICO", "OURS.ICO", "THEIRS.txt"},
         "THEIRS.txt: its format (text form) is not that of OURS.ICO (icon file)"},
        {{"BASE.ICO", "OURS.ICO", "gone.ICO"}, "gone.ICO: cannot read"},
        {{"short.ICO", "OURS.ICO", "THEIRS.ICO"},
         "short.ICO: not a PNG, and not a valid icon file: it is too short"},
        {{"BASE.ICO", "OURS.ICO", "THEIRS.ICO", "-o", "nofolder/OUT.ICO"},
         "nofolder/OUT.ICO.conflicts: cannot write"},
    };
    std::vector<std::string> names = {"BASE.ICO", "OURS.ICO", "THEIRS.ICO", "THEIRS.txt",
                                      "short.ICO"};
    // Bytes as they were before the first failing run. before[k] belongs to names[k], and all the
    // files are compared again after each run, so a change is blamed on the run that made it.
    std::vector<std::vector<uint8_t>> before;
    for (const std::string &n : names) before.push_back(readbytes(dir.file(n)));
    for (const trouble &t : troubles) {
        std::vector<std::string> args{"--merge"};
        args.insert(args.end(), t.args.begin(), t.args.end());
        r = runconvert(dir.path, args);
        EXPECT_EQ(r.status, 2) << t.message;
        EXPECT_NE(r.err.find(t.message), std::string::npos) << r.err;
        for (size_t k = 0; k < names.size(); ++k)
            EXPECT_EQ(readbytes(dir.file(names[k])), before[k])
                << names[k] << " after " << t.message;
    }
    // OURS in a folder that cannot be written: as another user when run as root.
    ASSERT_EQ(mkdir(dir.file("locked").c_str(), 0755), 0);
    // Written while the folder still allows it. These pixels merge cleanly with THEIRS.ICO, so the
    // failure below can come only from writing the result.
    writeicon(dir, "locked/OURS.ICO", icon({"F123", "4567"}));
    // 0555 allows reading and entering the folder but not creating, renaming or removing files in
    // it.
    chmod(dir.file("locked").c_str(), 0555);
    // When the converter runs as another user, that user must be able to enter the test's folder
    // and read the three icons.
    chmod(dir.path.c_str(), 0755);
    // Root is not held back by permission bits, so the program is then started under the user and
    // group number 65534. Any other user needs no such prefix.
    std::string asother =
        geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    // The shell itself opens err.txt before it starts the command, so this works even where the
    // converter's user may not write to the folder. The paths stand in single quotes and so must
    // not contain one.
    std::string command = "cd '" + dir.path + "' && " + asother + "'" + convertbinary() +
                          "' --merge BASE.ICO locked/OURS.ICO THEIRS.ICO 2>err.txt";
    std::vector<uint8_t> lockedbefore = readbytes(dir.file("locked/OURS.ICO"));
    int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(slurp(dir.file("err.txt")).find("locked/OURS.ICO: cannot write"), std::string::npos)
        << slurp(dir.file("err.txt"));
    EXPECT_EQ(readbytes(dir.file("locked/OURS.ICO")), lockedbefore);
    // Without write permission on the folder an ordinary user could not delete what is in it, so
    // it is given back before the test ends.
    chmod(dir.file("locked").c_str(), 0755);
}

// The colour a shot shows in the middle of a cell, and in the preview.
int cellshown(const picture &shot, int w, int h, int col, int row) {
    // iconw and iconh are globals that computegeometry lays the grid out from, and cellcentre then
    // gives places in that layout. Hence the order, and hence the size passed with each call:
    // tests switch between icon sizes, and a stale layout would sample the wrong pixels.
    iconw = static_cast<int16_t>(w);
    iconh = static_cast<int16_t>(h);
    computegeometry();
    screenpos p = cellcentre(static_cast<int16_t>(col), static_cast<int16_t>(row));
    return shot.at(p.x, p.y);
}

int previewshown(const picture &shot, int w, int col, int row) {
    // The preview shows one screen pixel per cell, centred across the panel and starting at its
    // top, so the width is needed to find a pixel and the height is not. Halving an odd remainder
    // rounds down.
    return shot.at(PANEL_LEFT + (PANEL_WIDTH - w) / 2 + col, PREVIEW_TOP + row);
}

std::string moveto(int w, int h, int col, int row) {
    // Sets the layout as cellshown does. w and h must be the icon's size at that point of the
    // script and not at its start, as a crop or a turn moves the cells on the screen.
    iconw = static_cast<int16_t>(w);
    iconh = static_cast<int16_t>(h);
    computegeometry();
    screenpos p = cellcentre(static_cast<int16_t>(col), static_cast<int16_t>(row));
    return "move " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
}

// Checks that the shot marks exactly the cells given, a mark's colour over the preview's, and
// shows every other cell as the preview does; the cursor's cell is not looked at.
void expectmarks(const picture &shot, int w, int h, const std::vector<std::pair<int, int>> &marked,
                 std::pair<int, int> cursor, const std::string &what) {
    // An ASSERT leaves just this helper: the calling test carries on with its next shot.
    ASSERT_EQ(shot.width, 640) << what;
    // Gathers all the wrong cells, so that one failure shows the whole pattern of them and not
    // merely the first.
    std::string wrong;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            if (std::make_pair(col, row) == cursor) continue;
            // The preview carries no marks, so it tells the cell's true colour without a second
            // copy of the expected icon.
            int colour = previewshown(shot, w, col, row);
            bool mark =
                std::find(marked.begin(), marked.end(), std::make_pair(col, row)) != marked.end();
            // Light colours, 7 and 9 to 15, are marked with 0 and the dark ones, 0 to 6 and 8,
            // with 15. A mark so differs from the colour beneath it in each case, which lets one
            // sampled pixel decide: a cell of 12 shows 0 when marked and 12 when not.
            int expected = !mark ? colour : colour == 7 || colour >= 9 ? 0 : 15;
            if (cellshown(shot, w, h, col, row) != expected) {
                // Appended a piece at a time: gcc 12 at -O3 warns falsely of an overlap in
                // "text" + std::to_string(...).
                wrong += ' ';
                wrong += std::to_string(col);
                wrong += ',';
                wrong += std::to_string(row);
                // The word tells what was found and not what was wanted: "3,2 unmarked" is a cell
                // that should have had a mark. Any wrong colour on a cell without a conflict is
                // reported as "marked".
                wrong += mark ? " unmarked" : " marked";
            }
        }
    EXPECT_EQ(wrong, "") << what << " (" << w << "x" << h << ")";
}

// Gives the pixel itself, so tests can assign to it. Neither x nor y is checked, and the reference
// does not survive an append to pixels.
uint8_t &at(iconpicture &p, int x, int y) {
    return p.pixels[static_cast<size_t>(y) * p.width + x];
}

// The merge the editor's tests resolve: a 12 x 10 icon whose sides both changed (3, 2), (7, 5)
// and (9, 8), and theirs alone (11, 0), merged into ICON.ICO with its list; ours as it was.
iconpicture mergethree(const tempdir &dir) {
    // The base uses just the colours 0 to 2, by (x + y) % 3, so an expected base colour can be
    // worked out from its place.
    iconpicture base;
    base.width = 12;
    base.height = 10;
    for (int y = 0; y < base.height; ++y)
        for (int x = 0; x < base.width; ++x)
            base.pixels.push_back(static_cast<uint8_t>((x + y) % 3));
    iconpicture ours = base, theirs = base;
    // The base has 2 at (3, 2), 0 at (7, 5) and 2 at (9, 8), so each side really changes all
    // three. Ours' 12 and 14 are light and its 1 is dark, which brings both colours of mark into
    // the shots.
    at(ours, 3, 2) = 12, at(theirs, 3, 2) = 10;
    at(ours, 7, 5) = 14, at(theirs, 7, 5) = 9;
    at(ours, 9, 8) = 1, at(theirs, 9, 8) = 4;
    // The base has 2 here and ours leaves it, so the merge takes 13 without a conflict. The
    // returned icon lacks it, and a test that compares a whole saved icon has to set it.
    at(theirs, 11, 0) = 13;
    writeicon(dir, "BASE.ICO", base);
    writeicon(dir, "ICON.ICO", ours);
    writeicon(dir, "THEIRS.ICO", theirs);
    // Status 1 says that conflicts are left. The merge has then written its result over ICON.ICO
    // and put the list and the picture beside it.
    EXPECT_EQ(runconvert(dir.path, {"--merge", "BASE.ICO", "ICON.ICO", "THEIRS.ICO"}).status, 1);
    return ours;
}

TEST(vcs, editorMarksTheConflictsAndResolvesThemByKeysEachOneUndoStep) {
    tempdir dir;
    const int w = 12, h = 10;
    iconpicture ours = mergethree(dir);
    // The merge's own result is kept aside, as the editor saves over the file and the last part of
    // the test needs it back.
    std::vector<uint8_t> merged = readbytes(dir.file("ICON.ICO"));
    const std::string away = moveto(w, h, 0, 9);
    // shift+f5 moves the cursor to an open conflict; shift+f6 and shift+f7 take ours and theirs
    // for the cell under it, and shift+f9 followed by b takes the base for all that are left. The
    // cursor goes back to (0, 9), where there is no conflict, before each shot so that it covers
    // none of the three cells.
    std::string script = away + "shot marked.png\n" +  // three marks
                         "key shift+f5\nkey shift+f7\n" + away +
                         "shot one.png\n" +                             // (3, 2) theirs
                         "key ctrl+z\n" + away + "shot undone.png\n" +  // (3, 2) open again
                         "key ctrl+y\nkey shift+f5\nkey shift+f6\n" +   // redo; (7, 5) ours
                         moveto(w, h, 0, 0) + "key shift+f6\n" +        // no conflict here
                         away + "shot two.png\nkey alt+s\n" +           // saved, one left
                         "key shift+f9\nkey b\n" + away + "shot none.png\nkey alt+s\nkey alt+x\n";
    runresult r = runpixomat(dir.path, {"ICON.ICO"}, script.c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("ICON.ICO.conflicts: 3 conflicting cells are marked"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("No conflict is left: ICON.ICO.conflicts removed."), std::string::npos)
        << r.err;
    EXPECT_FALSE(fileexists(dir.file("ICON.ICO.conflicts")));
    EXPECT_FALSE(fileexists(dir.file("ICON.ICO.conflicts.png")));
    // The expected icon starts from ours, so (7, 5), where ours was taken, needs no line and stays
    // 14. At (9, 8) the base's colour is 17 % 3 = 2.
    at(ours, 3, 2) = 10;           // theirs
    at(ours, 9, 8) = (9 + 8) % 3;  // base, by the key for all
    at(ours, 11, 0) = 13;          // merged from theirs
    EXPECT_EQ(rowsof(readicon(dir, "ICON.ICO")), rowsof(ours));

    // A mark is white on a dark cell and black on a light one, on the grid only.
    struct markcase {
        const char *shot;
        std::vector<int> marked;  // of the three conflicts (3, 2), (7, 5), (9, 8)
    };
    // The places belong by index to the three flags in marked.
    const int cells[3][2] = {{3, 2}, {7, 5}, {9, 8}};
    const markcase marks[] = {{"marked.png", {1, 1, 1}},
                              {"one.png", {0, 1, 1}},
                              {"undone.png", {1, 1, 1}},
                              {"two.png", {0, 0, 1}},
                              {"none.png", {0, 0, 0}}};
    picture first = readpicture(dir.file("marked.png"));
    for (const markcase &m : marks) {
        picture shot = readpicture(dir.file(m.shot));
        ASSERT_EQ(shot.width, 640) << m.shot;
        for (int k = 0; k < 3; ++k) {
            int col = cells[k][0], row = cells[k][1];
            int colour = previewshown(shot, w, col, row);
            // With ours in place the cells are 12, 14 and 1, so their marks are 0, 0 and 15. Once
            // a cell is resolved the grid must show the preview's colour again.
            int mark = colour == 7 || colour >= 9 ? 0 : 15;
            EXPECT_EQ(cellshown(shot, w, h, col, row), m.marked[k] ? mark : colour)
                << m.shot << " cell " << col << " " << row;
        }
    }
    // Beside the marks the grid and the preview are the icon's, the preview unmarked.
    EXPECT_EQ(previewshown(first, w, 3, 2), 12);
    // A cell right beside the conflict at (3, 2), with the icon's own colour 6 % 3 = 0.
    EXPECT_EQ(cellshown(first, w, h, 4, 2), (4 + 2) % 3);

    // The icon left as the merge wrote it, with a list of another size: refused, named.
    writebytes(dir.file("ICON.ICO"), merged);
    // The list is well formed in itself and its cell lies within 8 x 8. Its size alone is what
    // does not fit the 12 x 10 icon.
    writebytes(dir.file("ICON.ICO.conflicts"), bytesof("size 8 8\n1 1 base 0 ours 1 theirs 2\n"));
    r = runpixomat(dir.path, {"ICON.ICO"}, "shot refused.png\nkey alt+x\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(
        r.err.find("The conflict list ICON.ICO.conflicts is not used: line 1: the list is for "
                   "an icon of 8 x 8 pixels, the icon is 12 x 10."),
        std::string::npos)
        << r.err;
    picture refused = readpicture(dir.file("refused.png"));
    // The cell shows ours' 12 itself; a mark would be 0 there. The icon opens as usual without its
    // list.
    EXPECT_EQ(cellshown(refused, w, h, 3, 2), 12);
    // A list that was refused stays on the disk, unlike one whose conflicts have all been
    // resolved.
    EXPECT_TRUE(fileexists(dir.file("ICON.ICO.conflicts")));
}

TEST(vcs, editorResolvesAWholeConflictWithTheirPictureAsOneUndoStep) {
    tempdir dir;
    // Ours drew at (0, 0) and theirs went from 4 x 2 to 3 x 3, which makes the whole icon the
    // conflict.
    writeicon(dir, "BASE.ICO", icon({"0123", "4567"}));
    writeicon(dir, "ICON.ICO", icon({"F123", "4567"}));
    writeicon(dir, "THEIRS.ICO", icon({"012", "456", "789"}));
    runresult m = runconvert(dir.path, {"--merge", "BASE.ICO", "ICON.ICO", "THEIRS.ICO"});
    ASSERT_EQ(m.status, 1);
    EXPECT_NE(m.err.find("the whole icon is a conflict"), std::string::npos) << m.err;
    // Theirs taken, undone (ours and the marks back), redone, saved.
    std::string script = moveto(4, 2, 0, 0) + "shot whole.png\nkey shift+f7\nkey ctrl+z\n" +
                         moveto(4, 2, 0, 0) + "shot undone.png\nkey ctrl+y\nkey alt+s\nkey alt+x\n";
    runresult r = runpixomat(dir.path, {"ICON.ICO"}, script.c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *name : {"whole.png", "undone.png"}) {
        // Both shots must look alike: one undo brings back ours at its old size of 4 x 2 as well
        // as the marks on its cells.
        picture shot = readpicture(dir.file(name));
        EXPECT_EQ(cellshown(shot, 4, 2, 2, 1), 15) << name;  // every cell marked: white on 6
        EXPECT_EQ(cellshown(shot, 4, 2, 3, 1), 0) << name;   // black on colour 7
        EXPECT_EQ(previewshown(shot, 4, 2, 1), 6) << name;
    }
    // The saved icon has theirs' size too. With the one conflict settled, the save also removes
    // the list.
    EXPECT_EQ(rowsof(readicon(dir, "ICON.ICO")), (std::vector<std::string>{"012", "456", "789"}));
    EXPECT_FALSE(fileexists(dir.file("ICON.ICO.conflicts")));

    // Ours cropped while the whole conflict is open: every cell is still marked, and the save
    // writes the list for ours as cropped, with base's and theirs' pictures as they were.
    writeicon(dir, "ICON.ICO", icon({"F123", "4567"}));
    // The editor's save removed the list and put theirs in ICON.ICO, so ours is written and merged
    // again for a fresh conflict.
    ASSERT_EQ(runconvert(dir.path, {"--merge", "BASE.ICO", "ICON.ICO", "THEIRS.ICO"}).status, 1);
    // ctrl+b sets one corner and then the other, both included, and ctrl+t crops: (1, 0) to (3, 1)
    // leaves 3 x 2. The moveto after it therefore has the new size.
    script = moveto(4, 2, 1, 0) + "key ctrl+b\n" + moveto(4, 2, 3, 1) + "key ctrl+b\nkey ctrl+t\n" +
             moveto(3, 2, 0, 0) + "shot cropped.png\nkey alt+s\nkey alt+x\n";
    r = runpixomat(dir.path, {"ICON.ICO"}, script.c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    // Five of the six cells are listed; the sixth, (0, 0), is under the cursor and is not looked
    // at.
    expectmarks(readpicture(dir.file("cropped.png")), 3, 2,
                {{1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}, {0, 0}, "cropped.png");
    std::vector<uint8_t> text = readbytes(dir.file("ICON.ICO.conflicts"));
    conflictlist list;
    std::string reason;
    // Read for 3 x 2, the size after the crop. The 4 x 2 list that the merge wrote would be
    // refused here.
    ASSERT_TRUE(readconflicts(text.data(), text.size(), 3, 2, list, reason)) << reason;
    EXPECT_TRUE(list.whole);
    EXPECT_EQ(rowsof(list.base), (std::vector<std::string>{"0123", "4567"}));
    EXPECT_EQ(rowsof(list.theirs), (std::vector<std::string>{"012", "456", "789"}));
}

TEST(vcs, editorMarksFollowCropsTurnsUndoAndRedoAndASaveKeepsTheConflictsLeft) {
    tempdir dir;
    const int w = 12, h = 10;
    iconpicture ours = mergethree(dir);
    // (3, 2) theirs; the crop to (2, 1)-(8, 6) keeps (7, 5) at (5, 4), (9, 8) falls outside;
    // undo and redo go back through the resolution and the crop.
    const std::string big = moveto(w, h, 0, 9), small = moveto(7, 6, 0, 0);
    // The undos run backwards, first the crop and then the resolution, and the redos go forward
    // again. Before each shot the cursor is placed by big while the icon is 12 x 10 and by small
    // while it is 7 x 6, since the same cell lies elsewhere on the screen.
    std::string script = "key shift+f5\nkey shift+f7\n" + big + "shot resolved.png\n" +
                         moveto(w, h, 2, 1) + "key ctrl+b\n" + moveto(w, h, 8, 6) +
                         "key ctrl+b\nkey ctrl+t\n" + small + "shot cropped.png\n" +
                         "key ctrl+z\n" + big + "shot uncropped.png\n" + "key ctrl+z\n" + big +
                         "shot unresolved.png\nkey ctrl+y\n" + big + "shot reresolved.png\n" +
                         "key ctrl+y\n" + small + "shot recropped.png\nkey alt+s\nkey alt+x\n";
    runresult r = runpixomat(dir.path, {"ICON.ICO"}, script.c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    // w and h are the icon's size when the shot was taken, and the marked places are counted in
    // that size.
    struct markcase {
        const char *shot;
        int w, h;
        std::vector<std::pair<int, int>> marked;
    };
    const markcase first[] = {
        {"resolved.png", w, h, {{7, 5}, {9, 8}}},
        {"cropped.png", 7, 6, {{5, 4}}},
        {"uncropped.png", w, h, {{7, 5}, {9, 8}}},
        {"unresolved.png", w, h, {{3, 2}, {7, 5}, {9, 8}}},
        {"reresolved.png", w, h, {{7, 5}, {9, 8}}},
        {"recropped.png", 7, 6, {{5, 4}}},
    };
    // The cursor's cell passed here has to be the one big or small moved to: (0, 9) in the large
    // icon and (0, 0) in the cropped one.
    for (const markcase &m : first)
        expectmarks(readpicture(dir.file(m.shot)), m.w, m.h, m.marked,
                    m.w == w ? std::make_pair(0, 9) : std::make_pair(0, 0), m.shot);
    // The save with one left writes the list again for the cropped icon, with just that one.
    at(ours, 3, 2) = 10;
    // The expected pixels are copied from the columns 2 to 8 and the rows 1 to 6. The 13 that the
    // merge brought to (11, 0) lies outside them and need not be set in ours.
    iconpicture cropped;
    cropped.width = 7;
    cropped.height = 6;
    for (int y = 1; y <= 6; ++y)
        for (int x = 2; x <= 8; ++x) cropped.pixels.push_back(at(ours, x, y));
    EXPECT_EQ(rowsof(readicon(dir, "ICON.ICO")), rowsof(cropped));
    std::vector<uint8_t> text = readbytes(dir.file("ICON.ICO.conflicts"));
    conflictlist list;
    std::string reason;
    ASSERT_TRUE(readconflicts(text.data(), text.size(), 7, 6, list, reason)) << reason;
    ASSERT_EQ(list.cells.size(), 1u);
    // The place has moved with the crop, from (7, 5) to (5, 4), while the colours are those of the
    // merge: base (7 + 5) % 3 = 0, ours 14 and theirs 9.
    EXPECT_EQ(std::vector<int>({list.cells[0].x, list.cells[0].y, list.cells[0].base,
                                list.cells[0].ours, list.cells[0].theirs}),
              std::vector<int>({5, 4, 0, 14, 9}));
    // The picture stays as long as there is a conflict; it goes together with the list further
    // down.
    EXPECT_TRUE(fileexists(dir.file("ICON.ICO.conflicts.png")));

    // Opened again: the turn takes (5, 4) of 7 x 6 to (1, 5) of 6 x 7; base taken there,
    // undone through the turn and redone; the save with none left removes the list.
    const std::string turned = moveto(6, 7, 0, 0);
    // The first ctrl+z takes back the choice of the base and the second the turn, so small is used
    // for the shot after the second. Two ctrl+y then lead to the turned and resolved icon, which
    // is what gets saved.
    script = "key ctrl+r\n" + turned + "shot turned.png\nkey shift+f5\nkey shift+f8\n" + turned +
             "shot taken.png\nkey ctrl+z\n" + turned + "shot untaken.png\nkey ctrl+z\n" + small +
             "shot unturned.png\nkey ctrl+y\nkey ctrl+y\n" + turned +
             "shot retaken.png\nkey alt+s\nkey alt+x\n";
    // A new run reads the cropped icon and its rewritten list from the disk, so this also checks
    // that the list suits the icon saved with it.
    r = runpixomat(dir.path, {"ICON.ICO"}, script.c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("ICON.ICO.conflicts: 1 conflicting cells are marked"), std::string::npos)
        << r.err;
    const markcase second[] = {
        {"turned.png", 6, 7, {{1, 5}}},  {"taken.png", 6, 7, {}},
        {"untaken.png", 6, 7, {{1, 5}}}, {"unturned.png", 7, 6, {{5, 4}}},
        {"retaken.png", 6, 7, {}},
    };
    // All of these shots have the cursor on (0, 0), where both turned and small put it.
    for (const markcase &m : second)
        expectmarks(readpicture(dir.file(m.shot)), m.w, m.h, m.marked, {0, 0}, m.shot);
    EXPECT_NE(r.err.find("No conflict is left: ICON.ICO.conflicts removed."), std::string::npos)
        << r.err;
    EXPECT_FALSE(fileexists(dir.file("ICON.ICO.conflicts")));
    EXPECT_FALSE(fileexists(dir.file("ICON.ICO.conflicts.png")));
    // The cell (5, 4) was (7, 5) before the crop, where the base has 12 % 3 = 0.
    at(cropped, 5, 4) = 0;  // base
    iconpicture turnedicon;
    turnedicon.width = 6;
    turnedicon.height = 7;
    // The turn takes (x, y) of the 7 x 6 icon to (5 - y, x), so the new pixel (x, y) comes from
    // (y, 5 - x): the one at (1, 5) comes from (5, 4).
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 6; ++x) turnedicon.pixels.push_back(at(cropped, y, 5 - x));
    EXPECT_EQ(rowsof(readicon(dir, "ICON.ICO")), rowsof(turnedicon));
}

// Random runs of resolutions, crops, turns, undos and redos against a model of the conflicts:
// each state the model's cells at their places, open or not, and undo and redo going through
// the states. Every step's shot must mark exactly the open ones, and the save at the end must
// leave the list of just those (or none).
TEST(vcs, editorConflictsLeftMatchAModelThroughRandomResolutionsSizeChangesUndoAndRedo) {
    // A snapshot as the undo steps need it. at and open run alongside merge.conflicts, index for
    // index, and keep their length, so k means the same conflict in each state.
    struct state {
        int w, h;
        std::vector<std::pair<int, int>> at;  // each conflict's place, x -1 when left out
        std::vector<bool> open;
    };
    // A few fixed seeds, each a run of its own with a new folder. The numbers go through
    // uniform_int_distribution, whose results the standard leaves to the library, so another
    // library may give other runs.
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        // Both ends are included: pick(0, 2) gives 0, 1 or 2.
        auto pick = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        tempdir dir;
        const int w = 13, h = 9;
        iconpicture ours;
        ours.width = w;
        ours.height = h;
        // Multiplying by 7 goes through all 16 colours in turn, so marks fall on light and dark
        // cells alike.
        for (int i = 0; i < w * h; ++i) ours.pixels.push_back(static_cast<uint8_t>(i * 7 % 16));
        mergeresult merge;
        state now{w, h, {}, {}};
        // Places already taken are drawn again, since a list that names a cell twice is refused.
        // now gets each conflict at the same index as merge.conflicts.
        while (merge.conflicts.size() < 14) {
            int x = pick(0, w - 1), y = pick(0, h - 1);
            if (std::find(now.at.begin(), now.at.end(), std::make_pair(x, y)) != now.at.end())
                continue;
            uint8_t o = ours.pixels[static_cast<size_t>(y) * w + x];
            // Adding 5 and 9 modulo 16 makes the three colours of a conflict differ from each
            // other: with ours 3 the base is 8 and theirs 12.
            merge.conflicts.push_back(
                {x, y, static_cast<uint8_t>((o + 5) % 16), o, static_cast<uint8_t>((o + 9) % 16)});
            now.at.push_back({x, y});
            now.open.push_back(true);
        }
        // No merge is run: the icon and its list are written directly, and merge.conflicts stays
        // untouched as the record of the colours. Empty pictures will do for base and theirs, as
        // only single cells are in conflict.
        merge.merged = ours;
        writeicon(dir, "ICON.ICO", ours);
        std::string list = conflicttext("ICON.ICO", {}, {}, merge);
        writebytes(dir.file("ICON.ICO.conflicts"), bytesof(list));

        // shots, cursors and traces get one entry for each step, to be compared with the pictures
        // once the editor has finished.
        std::vector<state> undos, redos, shots;
        std::vector<std::pair<int, int>> cursors;
        std::vector<std::string> traces;
        std::string script, trace;
        // Any new change makes the undone states unreachable, so the redos go. Undo and redo move
        // the states themselves and must not come through here.
        auto change = [&](const state &next) {
            undos.push_back(now);
            redos.clear();
            now = next;
        };
        // The number drawn for each step picks its kind: 0 to 5 settle one conflict, 6 all of
        // them, 7 to 9 crop, 10 and 11 turn, 12 to 16 undo and 17 to 19 redo.
        for (int n = 0; n < 40; ++n) {
            // Taking a side for one (or, now and then, all), crops of up to three rows and
            // columns, turns, undo and redo.
            int kind = pick(0, 19);
            // The indices of the conflicts still open in the current state. Those settled or
            // cropped away are left out, so a step that takes a side has a marked cell to work on.
            std::vector<size_t> open;
            for (size_t k = 0; k < now.open.size(); ++k)
                if (now.open[k]) open.push_back(k);
            // What cannot be done here is an undo instead.
            if ((kind <= 6 && open.empty()) || (kind >= 7 && kind <= 9 && now.w * now.h < 30) ||
                (kind >= 10 && kind <= 11 && now.w == now.h))
                kind = 12;
            if (kind <= 6) {
                size_t k = open[static_cast<size_t>(pick(0, static_cast<int>(open.size()) - 1))];
                // Two numbers for each side: 0 and 1 take ours, 2 and 3 theirs, 4 and 5 the base.
                const char *key = kind <= 1 ? "shift+f6" : kind <= 3 ? "shift+f7" : "shift+f8";
                state next = now;
                if (kind == 6) {
                    // shift+f9 asks for the side, and o, t or b answers. All the conflicts close
                    // in one step, so a single undo must open them again together.
                    script += "key shift+f9\nkey " + std::string(1, "otb"[pick(0, 2)]) + "\n";
                    next.open.assign(next.open.size(), false);
                    trace += " all";
                } else {
                    script += moveto(now.w, now.h, now.at[k].first, now.at[k].second) + "key " +
                              key + "\n";
                    // Which side was taken is not recorded: the model follows places and open
                    // flags, and at the end the icon's size and list are compared but not its
                    // pixels.
                    next.open[k] = false;
                    trace += " take" + std::to_string(k);
                }
                change(next);
            } else if (kind <= 9) {
                int cw = pick(std::max(1, now.w - 3), now.w),
                    ch = pick(std::max(1, now.h - 3), now.h);
                // A crop to the full size would change nothing, yet be a step in the model's
                // undos, so it is made one column narrower. There are at least 30 cells and no
                // side is above 13, so a column can be spared.
                if (cw == now.w && ch == now.h) --cw;
                // The corner is drawn so that the whole rectangle stays inside the icon.
                int cx = pick(0, now.w - cw), cy = pick(0, now.h - ch);
                // The second corner is itself part of the crop, hence the - 1: a width of 7 from
                // column 2 ends at column 8.
                script += moveto(now.w, now.h, cx, cy) + "key ctrl+b\n" +
                          moveto(now.w, now.h, cx + cw - 1, cy + ch - 1) +
                          "key ctrl+b\nkey ctrl+t\n";
                state next = now;
                next.w = cw;
                next.h = ch;
                // Moves each conflict with the crop. With cx = 2 the column 7 becomes 5, while the
                // column 1 falls outside. Such a conflict is closed at (-1, -1) and passed over by
                // later crops and turns; an undo brings it back, as the earlier state still has
                // its place.
                for (size_t k = 0; k < next.at.size(); ++k) {
                    auto &[x, y] = next.at[k];
                    if (x < 0) continue;
                    x -= cx;
                    y -= cy;
                    if (x < 0 || y < 0 || x >= cw || y >= ch) {
                        x = y = -1;
                        next.open[k] = false;
                    }
                }
                trace += " crop" + std::to_string(cx) + "," + std::to_string(cy) + "," +
                         std::to_string(cw) + "x" + std::to_string(ch);
                change(next);
            } else if (kind <= 11) {
                script += "key ctrl+r\n";
                state next = now;
                // A quarter turn swaps the sides and takes (x, y) to (h - 1 - y, x), with h the
                // height before the turn: at 13 x 9 the cell (2, 1) goes to (7, 2). make_pair
                // works out both values before tie assigns them, so the new x does not spoil the
                // new y.
                next.w = now.h;
                next.h = now.w;
                for (auto &[x, y] : next.at)
                    if (x >= 0) std::tie(x, y) = std::make_pair(now.h - 1 - y, x);
                trace += " turn";
                change(next);
            } else if (kind <= 16) {
                // The key is sent even when the model has nothing to undo, and the editor must
                // then leave the icon as it is. The redo below does the same.
                script += "key ctrl+z\n";
                trace += " undo";
                if (!undos.empty()) {
                    // The current state is put aside before it is overwritten, so that a redo can
                    // return to it.
                    redos.push_back(now);
                    now = undos.back();
                    undos.pop_back();
                }
            } else {
                script += "key ctrl+y\n";
                trace += " redo";
                if (!redos.empty()) {
                    undos.push_back(now);
                    now = redos.back();
                    redos.pop_back();
                }
            }
            // The cursor away from the marks, on a cell with no open conflict.
            std::pair<int, int> cursor{0, 0};
            // Goes through the cells row by row and stops at the first without an open conflict.
            // Conflicts that were cropped away stand at -1 and match no cell. Should each cell
            // have one, the last cell is used, and expectmarks passes over whichever it is.
            for (int c = 0; c < now.w * now.h; ++c) {
                cursor = {c % now.w, c / now.w};
                bool marked = false;
                for (size_t k = 0; k < now.at.size(); ++k)
                    marked = marked || (now.open[k] && now.at[k] == cursor);
                if (!marked) break;
            }
            script += moveto(now.w, now.h, cursor.first, cursor.second) + "shot step" +
                      std::to_string(n) + ".png\n";
            // Recorded after the step, together with the cursor, as that is what the shot of this
            // step shows.
            shots.push_back(now);
            cursors.push_back(cursor);
            traces.push_back(trace);
        }
        script += "key alt+s\nkey alt+x\n";
        // All 40 steps run in a single session, so the editor's undo history is as long as the
        // model's.
        runresult r = runpixomat(dir.path, {"ICON.ICO"}, script.c_str());
        ASSERT_EQ(r.status, 0) << r.err;
        for (size_t n = 0; n < shots.size(); ++n) {
            std::vector<std::pair<int, int>> marked;
            for (size_t k = 0; k < shots[n].at.size(); ++k)
                if (shots[n].open[k]) marked.push_back(shots[n].at[k]);
            // The seed and the trace of all steps so far go into the message, so a failure tells
            // which sequence led to it.
            expectmarks(readpicture(dir.file("step" + std::to_string(n) + ".png")), shots[n].w,
                        shots[n].h, marked, cursors[n],
                        "seed " + std::to_string(seed) + ":" + traces[n]);
        }
        iconpicture saved = readicon(dir, "ICON.ICO");
        EXPECT_EQ(std::make_pair(saved.width, saved.height), std::make_pair(now.w, now.h));
        // Places come from the model's last state and colours from the original conflicts, as
        // moving a conflict must not alter the colours it offers.
        std::vector<std::vector<int>> expected, written;
        for (size_t k = 0; k < now.at.size(); ++k)
            if (now.open[k]) {
                const mergeconflict &m = merge.conflicts[k];
                expected.push_back({now.at[k].first, now.at[k].second, m.base, m.ours, m.theirs});
            }
        // With nothing left open the list must be gone, and there is nothing to read for this
        // seed.
        if (expected.empty()) {
            EXPECT_FALSE(fileexists(dir.file("ICON.ICO.conflicts"))) << seed << trace;
            continue;
        }
        std::vector<uint8_t> text = readbytes(dir.file("ICON.ICO.conflicts"));
        conflictlist left;
        std::string reason;
        // The size is that of the model, so a list written for the icon's size before a crop or a
        // turn would be refused.
        ASSERT_TRUE(readconflicts(text.data(), text.size(), now.w, now.h, left, reason)) << reason;
        for (const mergeconflict &m : left.cells)
            written.push_back({m.x, m.y, m.base, m.ours, m.theirs});
        // The model keeps the conflicts in the order they were drawn and the file may have
        // another, so both are sorted before they are compared.
        std::sort(expected.begin(), expected.end());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, expected) << seed << trace;
    }
}

}  // namespace
