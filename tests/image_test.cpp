// The icon file layout and the image store, in process on the headless host. Files live in a
// fresh directory per test; the store's buffer is freed before and after each test, so that
// every test creates or loads its own icon. Expected bytes are built here from the layout's
// rule: header words width - 1 and height - 1, then per row the plane rows 3, 2, 1, 0 of
// B = (width + 7) div 8 bytes, leftmost pixel in bit 7, then the trailer.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "image/iconfile.h"
#include "image/imagestore.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "testutil.h"

namespace {

using bytes = std::vector<uint8_t>;
using colourrule = std::function<int(int, int)>;

// The layout stores header words with the low byte first: 0x7FFF at offset 0 becomes 0xFF, 0x7F.
// The caller sees to it that at + 1 lies inside b, since the writes are not checked, and bits
// above the low 16 are dropped.
void putword(bytes &b, size_t at, unsigned value) {
    b[at] = static_cast<uint8_t>(value & 0xFF);
    b[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// A file of the given length, every byte fill, with the two header words set.
bytes headed(unsigned wordw, unsigned wordh, size_t length, uint8_t fill) {
    // length must be at least 4, because the header words are written unchecked at offsets 0 to 3.
    // Files shorter than a header are spelled out as literal bytes in the tables instead.
    bytes f(length, fill);
    putword(f, 0, wordw);
    putword(f, 2, wordh);
    return f;
}

// An icon file: header, the pixels of colour(x, y), then the given tail (trailer and more).
bytes iconbytes(int w, int h, const colourrule &colour, const bytes &tail = {0, 0}) {
    // The encoder under test builds these expected bytes. That is sound only because the iconcodec
    // test compares encodeicon with literal bytes, so a change to the layout has to show up there
    // first.
    return encodeicon(makeicon(w, h, colour, tail));
}

// The factor 7 is odd, so 16 neighbouring pixels of a row take 16 different colours and a shifted
// or swapped pixel is noticed: (0, 0) gives 3, (1, 0) gives 10 and (0, 1) gives 14.
int pattern(int x, int y) {
    return (x * 7 + y * 11 + 3) & 15;
}
// A second colouring, to tell new content from old. It agrees with pattern where x + 4y leaves 3
// on division by 8, as at (3, 0), where both give 8. Compare whole icons, therefore, and not one
// chosen pixel.
int otherpattern(int x, int y) {
    return (x * 5 + y * 3 + 9) & 15;
}

// A copy and not a view, so it can be held against the store after a later capture, save or reload
// has had the chance to change the live buffer.
bytes buffer() {
    return bytes(imagebuf, imagebuf + imagelen);
}

// Centres the icon in the 192 columns from 448 to 639. The division rounds down, so an odd spare
// column goes to the right: width 9 gives 448 + 91 = 539, with 91 columns free on the left and 92
// on the right. Worked out apart from previewx() so that the two can be compared.
int expectedpreviewx(int w) {
    return 448 + (192 - w) / 2;
}

// The preview rectangle shows colour(x, y) at (previewx + x, 144 + y).
::testing::AssertionResult previewshows(int w, int h, const colourrule &colour) {
    int px = expectedpreviewx(w);
    // Returns at the first wrong pixel, so a broken preview yields one message with its
    // coordinates and not thousands of them.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (getpixel(px + x, 144 + y) != colour(x, y))
                return ::testing::AssertionFailure()
                       << "icon pixel " << x << "," << y << " is " << getpixel(px + x, 144 + y)
                       << ", not " << colour(x, y);
    return ::testing::AssertionSuccess();
}

using screenshot = std::vector<uint8_t>;
// Copies the screen row after row, one byte a pixel, so pixel (x, y) is found at y * 640 + x; the
// tests below index it that way.
screenshot snap() {
    return screenshot(&screenbuf[0][0], &screenbuf[0][0] + SCREEN_WIDTH * SCREEN_HEIGHT);
}
// Compares the whole screen, not only the preview, so a message or a stray pixel drawn elsewhere
// counts as a change too.
bool screenis(const screenshot &s) {
    return std::memcmp(s.data(), screenbuf, s.size()) == 0;
}

// The names in a directory, without . and ..
std::set<std::string> listing(const std::string &dir) {
    std::set<std::string> names;
    // A directory that cannot be opened gives an empty set, the same as an empty directory.
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.insert(e->d_name);
        // The names were copied into strings above, because the entries readdir returns do not
        // outlive the closed directory.
        closedir(d);
    }
    return names;
}

mode_t permissions(const std::string &path) {
    struct stat st {};
    // stat follows symbolic links, so for a link this is the mode of its target. If it fails, st
    // keeps its zeros and the result is 0.
    stat(path.c_str(), &st);
    // Drops the file type and keeps the set-ID and sticky bits along with the nine permission
    // bits: 0100640 becomes 0640.
    return st.st_mode & 07777;
}

// A chain of count links C0 -> C1 -> ... -> F.ICO, and F.ICO itself.
void makechain(const std::string &dir, int count, const bytes &content) {
    // With count 3 this makes C0 -> C1, C1 -> C2 and C2 -> F.ICO. The targets are bare names,
    // which resolve in the link's own directory, and a link may be made before the thing it points
    // to exists.
    for (int i = 0; i < count; ++i)
        symlink((i + 1 < count ? std::string("C") + std::to_string(i + 1) : std::string("F.ICO"))
                    .c_str(),
                (dir + "/C" + std::to_string(i)).c_str());
    writebytes(dir + "/F.ICO", content);
}

const std::string LOOP = std::strerror(ELOOP), NOT_REGULAR = "Not a regular file";

// Fails the test if the call does not return within the time; a read or write that waits on a
// FIFO would otherwise hang the whole run.
struct deadline {
    // At its default action SIGALRM ends the whole process, not just the test. A process has a
    // single alarm, so a deadline nested in another would replace it, and the end of the inner one
    // would cancel both.
    explicit deadline(unsigned seconds) { alarm(seconds); }
    ~deadline() { alarm(0); }
};

// What a load, save or reload of the store came to, as the tests tell the outcomes apart; the
// reason of the last failure is kept in storereason.
enum storeoutcome { DONE, FAILED, MALFORMED, WRONGSIZE };
// Each thread has its own copy. A reason left by the thread of the small stack test therefore
// cannot be read from the main thread.
thread_local std::string storereason;

// malformed goes in without a value and is read only after loadimage returns false, so loadimage
// has to set it whenever it fails. MALFORMED means that the contents were refused, FAILED that the
// file could not be opened or read as a file.
storeoutcome load(const std::string &name) {
    bool malformed;
    if (loadimage(name.c_str(), storereason, malformed)) return DONE;
    return malformed ? MALFORMED : FAILED;
}

// Saving has just two outcomes, so there is no enum here; the reason still goes to storereason.
bool save(const std::string &name) {
    return saveimage(name.c_str(), storereason);
}

// WRONGSIZE stands for a good icon file whose width or height differs from the loaded icon's. A
// malformed file comes out as FAILED here, unlike in load. As there, the flag is read only after a
// false return.
storeoutcome reload(const std::string &name) {
    bool wrongsize;
    if (reloadimage(name.c_str(), storereason, wrongsize)) return DONE;
    return wrongsize ? WRONGSIZE : FAILED;
}

// Fixture for the tests of the store. The image buffer and the screen are globals shared by the
// tests, so the host is started and the store emptied around each one. The directory is a member
// and thus outlives TearDown. Tests that loop over cases call freeimage themselves, because SetUp
// runs once per test and not once per case.
class store : public ::testing::Test {
   protected:
    tempdir dir;
    void SetUp() override {
        startheadless();
        freeimage();
    }
    void TearDown() override {
        freeimage();
        stopheadless();
    }
    // Loads the icon from a new file of the given bytes.
    void loadfrom(const std::string &name, const bytes &content) {
        writebytes(dir.file(name), content);
        // A fatal assertion in a helper returns from the helper alone; the calling test records
        // the failure and goes on.
        ASSERT_EQ(load(dir.file(name)), DONE);
    }
    // Draws over the preview and captures it, so that the buffer differs from what was loaded.
    void redraw(const colourrule &colour) {
        // Needs an image in the store, since the size and the position come from it. The pixels go
        // to the screen first and reach the buffer only through captureimage, which leaves the
        // bytes after the pixel data as they were.
        for (int y = 0; y < iconh; ++y)
            for (int x = 0; x < iconw; ++x) putpixel(previewx() + x, 144 + y, colour(x, y));
        captureimage();
    }
};

// ---- the icon codec ----

TEST(iconcodec, encodesAndDecodesTheWorkedExamplesOfTheLayout) {
    // The file bytes are written by hand, so they check the codec and not themselves. In the 3 x 2
    // icon the top row 15, 1, 0 has bits 100 in planes 3, 2 and 1 and bits 110 in plane 0, hence
    // 0x80, 0x80, 0x80, 0xC0. The bottom row 4, 12, 9 gives 011, 110, 000, 001, hence 0x60, 0xC0,
    // 0x00, 0x20.
    const struct {
        const char *what;
        int w, h;
        bytes pixels, tail, file;
    } cases[] = {
        // Top row 15, 1, 0; bottom row 4, 12, 9.
        {"3 x 2",
         3,
         2,
         {15, 1, 0, 4, 12, 9},
         {0, 0},
         {0x02, 0x00, 0x01, 0x00, 0x80, 0x80, 0x80, 0xC0, 0x60, 0xC0, 0x00, 0x20, 0x00, 0x00}},
        // Width 9: two bytes a plane row, of which the second uses bit 7 alone; colour 7 sets
        // planes 2, 1, 0 and colour 8 plane 3 only.
        {"9 x 1",
         9,
         1,
         {7, 0, 0, 0, 0, 0, 0, 0, 8},
         {0xAB, 0xCD, 0xEF},
         {0x08, 0x00, 0x00, 0x00, 0x00, 0x80, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0xAB, 0xCD,
          0xEF}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        iconpicture icon;
        icon.width = c.w;
        icon.height = c.h;
        icon.pixels = c.pixels;
        icon.tail = c.tail;
        EXPECT_EQ(encodeicon(icon), c.file);
        iconpicture back;
        std::string reason;
        ASSERT_TRUE(decodeicon(c.file.data(), c.file.size(), back, reason)) << reason;
        EXPECT_EQ(back.width, c.w);
        EXPECT_EQ(back.height, c.h);
        EXPECT_EQ(back.pixels, c.pixels);
        // The tail is whatever follows the pixel data, of whatever length: two bytes in the first
        // case, three in the second.
        EXPECT_EQ(back.tail, c.tail);
        // Set bits beyond the width are ignored.
        bytes dirty = c.file;
        // Starts at the last byte of the first plane row and steps one plane row at a time. For
        // width 9 it visits offsets 5, 7, 9 and 11, and 0xFF >> 1 sets the seven unused bits. A
        // case whose width is a multiple of 8 must not be added here: the shift would be 0 and
        // real pixels would be overwritten.
        for (size_t at = 4 + planebytes(c.w) - 1; at < iconpixelend(c.w, c.h);
             at += planebytes(c.w))
            dirty[at] |= static_cast<uint8_t>(0xFF >> (c.w % 8));
        ASSERT_TRUE(decodeicon(dirty.data(), dirty.size(), back, reason)) << reason;
        EXPECT_EQ(back.pixels, c.pixels);
    }
}

// ---- creating ----

TEST_F(store, createimageMakesABlackIconWithAZeroTrailer) {
    // The length is 4 + 4 * B * h + 2. For 9 x 2, B is 2 and the length 4 + 16 + 2 = 22; for 300 x
    // 2, B is 38 and the length 310. The last size is wider than the preview on purpose:
    // createimage itself does not stop at 192.
    const struct {
        int w, h;
        size_t length;
    } sizes[] = {{1, 1, 10}, {8, 1, 10}, {9, 2, 22}, {3, 2, 14}, {192, 174, 16710}, {300, 2, 310}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        freeimage();
        createimage(static_cast<int16_t>(s.w), static_cast<int16_t>(s.h));
        ASSERT_NE(imagebuf, nullptr);
        EXPECT_EQ(imagelen, s.length);
        EXPECT_EQ(iconw, s.w);
        EXPECT_EQ(iconh, s.h);
        // Zeros everywhere but in the header: colour 0 clears the bit in each of the four planes,
        // and the trailer is zero as well.
        bytes want(s.length, 0);
        putword(want, 0, static_cast<unsigned>(s.w - 1));
        putword(want, 2, static_cast<unsigned>(s.h - 1));
        EXPECT_EQ(buffer(), want);
    }
}

// Installing an image gives back the one before it, untouched, and marks every row of the new
// one as written; putting the old one back gives the store exactly what it held.
TEST_F(store, installimageSwapsImagesAndGivesBackTheOldOne) {
    createimage(9, 3);
    const bytes nine = buffer();
    bytes other = iconbytes(5, 70, pattern, {0x42});
    // Clears the marks that creating the first icon may have left, so that those found below come
    // from installimage.
    std::memset(imagerowmarks, 0, sizeof imagerowmarks);
    // The store takes over the buffer it is given, so it gets a copy; other stays here to be
    // compared with. The buffer that comes back in old now belongs to this test.
    storedimage old = installimage(copyimage(other.data(), other.size()));
    EXPECT_EQ(old.w, 9);
    EXPECT_EQ(old.h, 3);
    EXPECT_EQ(bytes(old.buf, old.buf + old.len), nine);
    EXPECT_EQ(iconw, 5);
    EXPECT_EQ(iconh, 70);
    EXPECT_EQ(buffer(), other);
    for (int row = 0; row < 70; ++row) EXPECT_TRUE(imagerowmarked(row)) << row;
    // Row 70 is the first one past the image, so the marking must stop exactly at the height.
    EXPECT_FALSE(imagerowmarked(70));
    // Hands the old buffer back to the store, which owns it again. Only the buffer in back is left
    // for this test to release; deleting old.buf too would free memory that the store still uses.
    storedimage back = installimage(old);
    EXPECT_EQ(bytes(back.buf, back.buf + back.len), other);
    delete[] back.buf;
    EXPECT_EQ(iconw, 9);
    EXPECT_EQ(iconh, 3);
    EXPECT_EQ(buffer(), nine);
    // An empty store gives back no buffer.
    freeimage();
    // Installing an empty image over an empty store must work too, and must not hand out a pointer
    // that the caller would then delete.
    EXPECT_EQ(installimage({}).buf, nullptr);
}

// ---- loading ----

TEST_F(store, loadimageTakesAGoodFileWholeAndSaveGivesItBackByteForByte) {
    // The first two bytes are the trailer, the other five come after it. Loading has to keep them
    // all, or a save would shorten the file.
    bytes extra = {0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF, 0x01};
    bytes big = iconbytes(1, 1, pattern, {0xAB, 0xCD});
    // 65535 is the largest length that fits in 16 bits. The icon itself takes 10 bytes and the
    // rest is filler; one byte more is refused in the next test.
    big.resize(65535, 0x5C);
    const struct {
        const char *what;
        int w, h;
        bytes file;
    } files[] = {
        {"9 x 2 with its trailer", 9, 2, iconbytes(9, 2, pattern, {0x12, 0x34})},
        {"9 x 2 with bytes after the trailer", 9, 2, iconbytes(9, 2, pattern, extra)},
        {"13 x 3 without its trailer", 13, 3, iconbytes(13, 3, pattern, {})},
        {"13 x 3 with half a trailer", 13, 3, iconbytes(13, 3, pattern, {0x77})},
        {"192 x 174", 192, 174, iconbytes(192, 174, pattern)},
        {"1 x 1 in 65535 bytes, the longest file", 1, 1, big},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.what);
        // Empties the store, so that each load starts without a buffer and a result left by the
        // previous case cannot pass for this one.
        freeimage();
        std::string name = dir.file("T.ICO");
        writebytes(name, f.file);
        ASSERT_EQ(load(name), DONE);
        EXPECT_EQ(iconw, f.w);
        EXPECT_EQ(iconh, f.h);
        ASSERT_EQ(imagelen, f.file.size());
        EXPECT_EQ(buffer(), f.file);
        EXPECT_EQ(previewx(), expectedpreviewx(f.w));
        showimage();
        EXPECT_TRUE(previewshows(f.w, f.h, pattern));
        captureimage();
        EXPECT_EQ(buffer(), f.file) << "a capture of the shown icon changes nothing";
        ASSERT_TRUE(save(name));
        EXPECT_EQ(readbytes(name), f.file);
    }
}

TEST_F(store, loadimageRefusesMalformedFiles) {
    bytes wrapped = iconbytes(1, 1, pattern);  // 65546 bytes: 10 in the low 16 bits
    // Cut to 16 bits, this length is 65546 - 65536 = 10, exactly that of a complete 1 x 1 icon.
    // Only a check on the full length refuses it.
    wrapped.resize(65546, 0);
    // The words hold size - 1. 0x7FFF means 32768, one more than a signed 16-bit number holds, and
    // 0xFFFF means 65536, which wraps to 0. headed(8, 1, ...) describes 9 x 2 with B = 2: 4 + 16 =
    // 20 bytes are needed, and the case that falls one short has 19.
    const struct {
        const char *what;
        bytes file;
    } files[] = {
        {"empty", {}},
        {"three bytes", {0, 0, 0}},
        {"width word 0x7FFF", headed(0x7FFF, 0, 600, 0)},
        {"width word 0x8000", headed(0x8000, 0, 600, 0)},
        {"width word 0xFFFF", headed(0xFFFF, 0, 600, 0)},
        {"height word 0x7FFF", headed(0, 0x7FFF, 600, 0)},
        {"height word 0xFFFF", headed(0, 0xFFFF, 600, 0)},
        {"header only", headed(8, 1, 4, 0)},
        {"pixel data one byte short", headed(8, 1, 4 + 4 * 2 * 2 - 1, 0)},
        {"65536 bytes", headed(8, 1, 65536, 0)},
        {"65546 bytes", wrapped},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.what);
        std::string name = dir.file("BAD.ICO");
        writebytes(name, f.file);
        EXPECT_EQ(load(name), MALFORMED);
        // The message is put together from iconfault on the same bytes, so the test fixes the
        // sentence around the fault and the agreement of the two, not the wording of each fault.
        EXPECT_EQ(storereason, "Invalid icon file " + name + ": " +
                                   iconfault(f.file.data(), f.file.size()) + ".");
        EXPECT_EQ(imagebuf, nullptr) << "nothing is allocated";
        EXPECT_NE(iconfault(f.file.data(), f.file.size()), nullptr);
    }
}

TEST_F(store, loadimageOfAMissingFileOrADirectoryCannotOpen) {
    // A directory can be opened for reading on its own, so it is a case apart from the missing
    // file: both have to end as FAILED, not as MALFORMED.
    ASSERT_EQ(mkdir(dir.file("D.ICO").c_str(), 0755), 0);
    for (const char *name : {"NONE.ICO", "D.ICO"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(load(dir.file(name)), FAILED);
        EXPECT_EQ(imagebuf, nullptr);
    }
}

TEST_F(store, loadAndReloadRefuseWhatIsNotARegularFileWithTheReason) {
    // Some of these objects could make an open or a read wait for good; the guard turns that into
    // an end of the run.
    deadline guard(30);
    for (const oddfile &o : oddfiles()) {
        // Some objects can only be made by root; without root those cases are left out and the
        // others still run.
        if (o.needsroot && geteuid() != 0) continue;
        SCOPED_TRACE(o.what);
        // A directory for each case, so that the description compared at the end covers this one
        // object only.
        tempdir d;
        o.make(d.path, "T.ICO");
        std::string name = d.file("T.ICO"), before = describedir(d.path);
        freeimage();
        EXPECT_EQ(load(name), FAILED);
        EXPECT_EQ(imagebuf, nullptr);
        EXPECT_EQ(storereason, "Unable to open icon file " + name + ". " + o.reason);
        createimage(9, 2);
        // imagelen fits both sides: the created icon and the bytes from iconbytes are 22 long,
        // header, 16 bytes of pixels and a two-byte trailer.
        std::memcpy(imagebuf, iconbytes(9, 2, pattern).data(), imagelen);
        // Puts the icon on the screen so that a refused reload which redraws or clears the preview
        // would be caught.
        showimage();
        bytes oldbuffer = buffer();
        screenshot oldscreen = snap();
        EXPECT_EQ(reload(name), FAILED);
        EXPECT_EQ(storereason, "Unable to load " + name + ": " + o.reason);
        EXPECT_EQ(buffer(), oldbuffer);
        EXPECT_TRUE(screenis(oldscreen));
        EXPECT_EQ(describedir(d.path), before);
    }
}

// ---- preview ----

TEST_F(store, showimageThenCaptureimageRoundTripsThroughThePreview) {
    // Widths around the byte boundary and around the box: 8 fills its byte, 9 needs one bit of a
    // second, 191 leaves one spare column on the right, and 192 x 174 spans the box from side to
    // side.
    const struct { int w, h; } sizes[] = {{1, 1}, {8, 8}, {9, 2}, {13, 5}, {191, 3}, {192, 174}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        freeimage();
        // The cases share one screen, so the frame and icon of the previous size are wiped first.
        std::memset(screenbuf, 0, sizeof screenbuf);
        createimage(static_cast<int16_t>(s.w), static_cast<int16_t>(s.h));
        bytes file = iconbytes(s.w, s.h, pattern, {0x5A, 0xA5});
        ASSERT_EQ(imagelen, file.size());
        std::memcpy(imagebuf, file.data(), file.size());
        // Frame the preview rectangle in colour 3 to see that the icon stays inside it.
        int px = expectedpreviewx(s.w);
        setcolor(3);
        rectangle(px - 1, 143, px + s.w, 144 + s.h);
        screenshot framed = snap();
        showimage();
        EXPECT_TRUE(previewshows(s.w, s.h, pattern));
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                if (x < px || x >= px + s.w || y < 144 || y >= 144 + s.h) {
                    ASSERT_EQ(screenbuf[y][x], framed[static_cast<size_t>(y) * 640 + x])
                        << x << "," << y;
                }
        // Changes about a third of the pixels and leaves the rest as showimage drew them: (0, 0)
        // turns from 3 to 9, (1, 0) stays 10. A capture that skips changed pixels, or disturbs
        // unchanged ones, then differs from mixed.
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                if ((x + y) % 3 == 0) putpixel(px + x, 144 + y, otherpattern(x, y));
        auto mixed = [](int x, int y) {
            return (x + y) % 3 == 0 ? otherpattern(x, y) : pattern(x, y);
        };
        captureimage();
        // The tail is not on the screen, so the capture has to keep it from the buffer.
        EXPECT_EQ(buffer(), iconbytes(s.w, s.h, mixed, {0x5A, 0xA5}));
    }
}

TEST_F(store, clearimageBlackensTheWholePreviewBox) {
    const struct { int w, h; } sizes[] = {{1, 1}, {8, 8}, {13, 5}, {192, 174}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        freeimage();
        createimage(static_cast<int16_t>(s.w), static_cast<int16_t>(s.h));
        bytes file = iconbytes(s.w, s.h, pattern, {0x77, 0x88});
        std::memcpy(imagebuf, file.data(), file.size());
        // A background that is neither black nor in the buffer shows exactly which pixels
        // clearimage touches.
        std::memset(screenbuf, 5, sizeof screenbuf);
        screenshot before = snap();
        clearimage();
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                // The box is 192 x 182 whatever the size of the icon, eight rows taller than the
                // tallest icon here. Clearing only the icon's own rectangle would leave remains of
                // a larger one.
                bool inbox = x >= 448 && x <= 639 && y >= 144 && y <= 325;
                ASSERT_EQ(screenbuf[y][x], inbox ? 0 : before[static_cast<size_t>(y) * 640 + x])
                    << x << "," << y;
            }
        EXPECT_EQ(iconw, s.w);
        EXPECT_EQ(iconh, s.h);
        // The pixels in the buffer are blackened along with the screen, while the size and the
        // tail stay.
        EXPECT_EQ(buffer(), iconbytes(s.w, s.h, [](int, int) { return 0; }, {0x77, 0x88}));
        // The fill stays solid black for whoever fills next without setting it.
        bar(0, 0, 3, 3);
        EXPECT_EQ(getpixel(2, 2), 0);
    }
}

// ---- saving ----

// A limit on the size of files this process writes, with the signal that exceeding it raises
// ignored, so that a write past the limit fails with EFBIG. Root is bound by it too.
struct filesizelimit {
    rlimit old{};
    void (*oldhandler)(int);
    explicit filesizelimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &old);
        oldhandler = signal(SIGXFSZ, SIG_IGN);
        rlimit r = old;
        // Lowers the soft limit only. The hard limit stays, so the destructor can raise the soft
        // one again without special rights.
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~filesizelimit() {
        // The limit goes before the signal handler comes back, so at no time is the limit in force
        // while the signal has its former action.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldhandler);
    }
};

// A save that fails returns false with a reason naming the file, and leaves the
// old file, the directory's other contents, the buffer and the screen as they were.
void expectfailedsave(const std::string &name, const std::string &dirpath) {
    bool existed = fileexists(name);
    bytes oldfile = existed ? readbytes(name) : bytes{};
    std::set<std::string> oldlisting = listing(dirpath);
    bytes oldbuffer = buffer();
    screenshot oldscreen = snap();
    // Empties the reason, so that one left over from an earlier call cannot satisfy the check
    // below.
    storereason.clear();
    bool saved = save(name);
    EXPECT_FALSE(saved);
    EXPECT_NE(storereason.find(name), std::string::npos) << storereason;
    EXPECT_EQ(fileexists(name), existed);
    if (existed) {
        EXPECT_EQ(readbytes(name), oldfile);
    }
    EXPECT_EQ(listing(dirpath), oldlisting) << "no temporary file is left";
    EXPECT_EQ(buffer(), oldbuffer);
    EXPECT_TRUE(screenis(oldscreen));
}

TEST_F(store, saveThatCannotWriteTheWholeFileLeavesTheOldOne) {
    loadfrom("T.ICO", iconbytes(192, 174, pattern));
    // Makes the buffer differ from the file on disk; otherwise a wrongly completed save would look
    // the same as the old file.
    redraw(otherpattern);
    std::string name = dir.file("T.ICO");
    bytes old = readbytes(name);
    {
        // Half of 16710 bytes is 8355, so the write begins well and fails midway. The limit holds
        // for each file the process writes, hence the narrow scope.
        filesizelimit limit(imagelen / 2);
        expectfailedsave(name, dir.path);
    }
    EXPECT_EQ(readbytes(name), old);
    ASSERT_TRUE(save(name)) << "the save works once the limit is gone";
    EXPECT_EQ(readbytes(name), buffer());
}

TEST_F(store, saveIntoAMissingDirectoryFails) {
    createimage(9, 2);
    expectfailedsave(dir.file("nodir/T.ICO"), dir.path);
    // The save must not create the missing directory on its own either.
    EXPECT_FALSE(fileexists(dir.file("nodir")));
}

// Runs body as an account that permission bits stop: when the tests run as root, as nobody in
// a child process, with dir handed to nobody first; otherwise right here.
void asunprivileged(const std::string &dir, const std::function<void()> &body) {
    // Permission bits do not stop root, so as root these tests would see the save succeed.
    if (geteuid() != 0) {
        body();
        return;
    }
    const passwd *p = getpwnam("nobody");
    uid_t uid = p ? p->pw_uid : 65534;
    gid_t gid = p ? p->pw_gid : 65534;
    // The child gives up root before it runs body, so it could not create its files in a directory
    // that still belonged to root.
    ASSERT_EQ(chown(dir.c_str(), uid, gid), 0);
    // Output still buffered at the fork would exist in both processes and be printed twice.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        // The user goes last: once the process is no longer root it may not change its groups any
        // more.
        if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
            setresuid(uid, uid, uid) != 0)
            _exit(126);
        body();
        std::fflush(nullptr);
        // Failures recorded in the child never reach the parent's results, so the exit status
        // carries them across. _exit also skips the destructors, so the child does not remove the
        // temporary directory that the parent still uses; it skips flushing too, hence the fflush
        // before it.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failed as nobody";
}

TEST_F(store, saveIntoADirectoryWithoutWritePermissionFails) {
    asunprivileged(dir.path, [&] {
        std::string ro = dir.file("ro");
        ASSERT_EQ(mkdir(ro.c_str(), 0755), 0);
        writebytes(ro + "/T.ICO", iconbytes(9, 2, pattern));
        ASSERT_EQ(load((ro + "/T.ICO")), DONE);
        redraw(otherpattern);
        // Only now, since the icon had to be written and loaded first. Without write permission on
        // the directory no temporary file can be made in it.
        chmod(ro.c_str(), 0555);
        expectfailedsave(ro + "/T.ICO", ro);
        // Entries can be removed only from a directory that is writable, so the permission is
        // given back for the clean-up.
        chmod(ro.c_str(), 0755);
    });
}

TEST_F(store, saveOverAReadOnlyIconFails) {
    asunprivileged(dir.path, [&] {
        writebytes(dir.file("T.ICO"), iconbytes(9, 2, pattern));
        ASSERT_EQ(load(dir.file("T.ICO")), DONE);
        redraw(otherpattern);
        // The directory stays writable, and renaming a new file over this one asks for the
        // directory's permission only. The refusal therefore has to come from a look at the old
        // file's own mode.
        chmod(dir.file("T.ICO").c_str(), 0444);
        expectfailedsave(dir.file("T.ICO"), dir.path);
        chmod(dir.file("T.ICO").c_str(), 0644);
    });
}

TEST_F(store, saveThroughASymbolicLinkReplacesTheTargetAndKeepsTheLink) {
    ASSERT_EQ(mkdir(dir.file("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("b").c_str(), 0755), 0);
    // Relative targets count from the directory of the link, not from the working directory:
    // a/L.ICO pointing to ../b/T.ICO means b/T.ICO. In the chain the second link is again read
    // from a.
    const struct {
        const char *what;
        std::vector<std::pair<std::string, std::string>> links;  // name, what it points to
        std::string target;
    } cases[] = {
        {"relative, same directory", {{"a/L.ICO", "T.ICO"}}, "a/T.ICO"},
        {"relative, another directory", {{"a/L.ICO", "../b/T.ICO"}}, "b/T.ICO"},
        {"absolute", {{"a/L.ICO", dir.file("b/T.ICO")}}, "b/T.ICO"},
        {"a chain of two", {{"a/L.ICO", "M.ICO"}, {"a/M.ICO", "../b/T.ICO"}}, "b/T.ICO"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        freeimage();
        // The cases share both directories, so the links and icons of the previous case are
        // removed first; symlink would fail on a name that exists.
        for (const char *d : {"a", "b"})
            for (const std::string &n : listing(dir.file(d)))
                unlink(dir.file(std::string(d) + "/" + n).c_str());
        writebytes(dir.file(c.target), iconbytes(9, 2, pattern, {1, 2, 3}));
        for (const auto &[name, to] : c.links)
            ASSERT_EQ(symlink(to.c_str(), dir.file(name).c_str()), 0);
        // Taken after the setup and before the save, so that a temporary file left beside the link
        // or beside the target shows up.
        std::set<std::string> before_a = listing(dir.file("a")), before_b = listing(dir.file("b"));
        std::string link = dir.file("a/L.ICO");
        ASSERT_EQ(load(link), DONE);
        redraw(otherpattern);
        ASSERT_TRUE(save(link));
        EXPECT_EQ(readbytes(dir.file(c.target)), iconbytes(9, 2, otherpattern, {1, 2, 3}));
        for (const auto &[name, to] : c.links) {
            struct stat st {};
            // lstat looks at the link itself; stat would report on the target and could not tell
            // whether the link had been replaced by a plain file.
            ASSERT_EQ(lstat(dir.file(name).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << name << " is still a link";
            // readlink writes no terminating zero. The array starts zeroed and one byte is held
            // back from it, so the text always ends.
            char got[4096] = {};
            ASSERT_GT(readlink(dir.file(name).c_str(), got, sizeof got - 1), 0);
            EXPECT_EQ(std::string(got), to);
        }
        EXPECT_EQ(listing(dir.file("a")), before_a);
        EXPECT_EQ(listing(dir.file("b")), before_b);
    }
}

TEST_F(store, saveKeepsThePermissionBitsOfTheOldFile) {
    // In each mode the owner can read and write, as the load and the save need. 0604 gives others
    // more than the group, and 0755 and 0700 carry execute bits that a newly created file would
    // not get.
    for (mode_t mode : {0600, 0640, 0604, 0755, 0700}) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
        SCOPED_TRACE(std::string("mode ") + octal);
        freeimage();
        std::string name = dir.file("T.ICO");
        loadfrom("T.ICO", iconbytes(9, 2, pattern));
        ASSERT_EQ(chmod(name.c_str(), mode), 0);
        redraw(otherpattern);
        ASSERT_TRUE(save(name));
        EXPECT_EQ(permissions(name), mode);
        EXPECT_EQ(readbytes(name), iconbytes(9, 2, otherpattern));
        // The next case then starts from a new file and not from one with this mode.
        unlink(name.c_str());
    }
}

TEST_F(store, saveOfANewFileGivesThePermissionsOfAPlainCreation) {
    // A link whose target does not exist yet gets the target created and stays a link.
    ASSERT_EQ(symlink("NEW2.ICO", dir.file("L.ICO").c_str()), 0);
    const struct {
        const char *saved, *written;
    } cases[] = {{"NEW.ICO", "NEW.ICO"}, {"L.ICO", "NEW2.ICO"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.saved);
        freeimage();
        createimage(9, 2);
        // A plain creation asks for 0666, and the mask 027 takes away the group's write and the
        // others' bits: 0640. The mask belongs to the process, so it is put back before the
        // assertion can leave the test.
        mode_t oldmask = umask(027);
        bool saved = save(dir.file(c.saved));
        umask(oldmask);
        ASSERT_TRUE(saved);
        EXPECT_EQ(permissions(dir.file(c.written)), 0640u);
        EXPECT_EQ(readbytes(dir.file(c.written)), iconbytes(9, 2, [](int, int) { return 0; }));
    }
    struct stat st {};
    ASSERT_EQ(lstat(dir.file("L.ICO").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(listing(dir.path), (std::set<std::string>{"NEW.ICO", "NEW2.ICO", "L.ICO"}));
}

TEST_F(store, saveRefusesWhatIsNotARegularFileAndLinkLoops) {
    deadline guard(30);
    for (const oddfile &o : oddfiles()) {
        if (o.needsroot && geteuid() != 0) continue;
        SCOPED_TRACE(o.what);
        tempdir d;
        o.make(d.path, "T.ICO");
        std::string name = d.file("T.ICO"), before = describedir(d.path);
        freeimage();
        createimage(9, 2);
        // The image is not black after this, so an object replaced by the icon or a buffer changed
        // by the refusal can be told apart.
        redraw(otherpattern);
        bytes oldbuffer = buffer();
        screenshot oldscreen = snap();
        EXPECT_FALSE(save(name));
        // The reason comes from whysave() and not from the field that the load test uses, since
        // saving may refuse the same object in other words.
        EXPECT_EQ(storereason, "Unable to save " + name + ": " + o.whysave());
        EXPECT_EQ(describedir(d.path), before) << "nothing there is replaced or left behind";
        EXPECT_EQ(buffer(), oldbuffer);
        EXPECT_TRUE(screenis(oldscreen));
    }
}

TEST_F(store, saveFollowsAChainOfFortyLinks) {
    // As many links as the system follows in one lookup: the file at the end is replaced.
    makechain(dir.path, 40, iconbytes(9, 2, pattern));
    // Taken before T.ICO exists, and T.ICO is removed again before the save, so the two
    // descriptions differ only by what the save did.
    std::string first = describedir(dir.path);
    loadfrom("T.ICO", iconbytes(9, 2, pattern));
    unlink(dir.file("T.ICO").c_str());
    redraw(otherpattern);
    ASSERT_TRUE(save(dir.file("C0")));
    EXPECT_EQ(readbytes(dir.file("F.ICO")), iconbytes(9, 2, otherpattern));
    std::string after = describedir(dir.path);
    // Compares just the part ahead of F.ICO, which covers the links; what is said of F.ICO itself
    // may change, because its contents were replaced.
    EXPECT_EQ(after.substr(0, after.find("F.ICO")), first.substr(0, first.find("F.ICO")))
        << "the links stay as they were";
}

// The output of a command, or "" when it fails.
std::string commandoutput(const std::string &command) {
    std::string out;
    FILE *p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char chunk[256];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) out.append(chunk, n);
    // The exit status is known only at pclose, so what was read is thrown away if the command
    // turns out to have failed. A command that succeeds without output gives "" as well.
    return pclose(p) == 0 ? out : "";
}

TEST_F(store, saveKeepsOwnerAccessControlListAndExtendedAttributes) {
    const struct {
        const char *what;
        std::vector<std::string> commands;  // run on the icon's directory D and the icon F
    } cases[] = {
        {"an ACL and a user attribute",
         {"setfacl -m u:nobody:rw- F", "setfattr -n user.note -v kept F"}},
        {"no ACL, in a directory whose default ACL would give one",
         {"setfacl -d -m u:nobody:rwx D", "setfattr -n user.other -v 1 F"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        tempdir d;
        std::string name = d.file("T.ICO");
        freeimage();
        writebytes(name, iconbytes(9, 2, pattern));
        ASSERT_EQ(load(name), DONE);
        // The mode is set before the ACL commands run: on a file with an ACL, chmod changes the
        // ACL's mask and would alter the entry just made.
        ASSERT_EQ(chmod(name.c_str(), 0640), 0);
        if (geteuid() == 0) {
            // Only root can give a file away. With another owner the save has to hand the new file
            // over; without root the owner is the same in any case.
            ASSERT_EQ(chown(name.c_str(), 65534, 65534), 0);
        }
        for (std::string command : c.commands) {
            // Both patterns match only at the end of the command, so the letters elsewhere in it
            // are left alone, and quotes keep the path one argument.
            command = std::regex_replace(command, std::regex(" D$"), " '" + d.path + "'");
            command = std::regex_replace(command, std::regex(" F$"), " '" + name + "'");
            if (std::system((command + " 2>/dev/null").c_str()) != 0)
                GTEST_SKIP() << "setfacl and setfattr (packages acl, attr) and a file system "
                                "with ACLs and user attributes are needed";
        }
        std::string acl = "getfacl -cn '" + name + "'",
                    attrs = "getfattr -d -m . -e hex --absolute-names '" + name + "'";
        std::string aclbefore = commandoutput(acl), attrsbefore = commandoutput(attrs);
        // Two failed commands would both give "" and compare as equal, so the attributes must be
        // seen to exist before the save.
        ASSERT_NE(attrsbefore, "");
        struct stat before {};
        ASSERT_EQ(stat(name.c_str(), &before), 0);
        redraw(otherpattern);
        ASSERT_TRUE(save(name));
        EXPECT_EQ(readbytes(name), iconbytes(9, 2, otherpattern));
        EXPECT_EQ(commandoutput(acl), aclbefore);
        EXPECT_EQ(commandoutput(attrs), attrsbefore);
        struct stat after {};
        ASSERT_EQ(stat(name.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_NE(after.st_ino, before.st_ino) << "a new file took the old one's place";
    }
}

TEST_F(store, saveRemovesTemporaryFilesThatKilledSavesLeft) {
    ASSERT_EQ(mkdir(dir.file("other").c_str(), 0755), 0);
    // An old temporary file, or one that is still being written: its lock is held.
    auto temporary = [&](const std::string &name, time_t age) {
        writebytes(dir.file(name), bytes(100, 7));
        timespec times[2] = {{std::time(nullptr) - age, 0}, {std::time(nullptr) - age, 0}};
        // Sets the times on the entry itself even if it is a link. For .pixomat-Yz34Ab this makes
        // the link old, so that it survives for being a link and not for being young.
        utimensat(AT_FDCWD, dir.file(name).c_str(), times, AT_SYMLINK_NOFOLLOW);
    };
    // This one and the next are the only files the save should remove: the right name, old enough,
    // not locked, regular files beside the icon. Each of the others fails one of these conditions.
    temporary(".pixomat-Ab12Cd", 120);
    temporary(".pixomat-q9RsT0", 3600);
    temporary(".pixomat-Ef34Gh", 10);  // too young to be taken for stale
    temporary(".pixomat-Ij56Kl", 120);
    // The lock belongs to this open file and not to the process, so a separate open by the save,
    // though in the same process, still meets it. It has to stay open until the save is over;
    // closing it would release the lock.
    int held = open(dir.file(".pixomat-Ij56Kl").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    temporary(".pixomat-backups", 120);  // not six letters or digits
    temporary(".pixomat-bak", 120);
    temporary(".pixomat-Mn7_Op", 120);
    temporary("pixomat-Mn78Op", 120);
    temporary("other/.pixomat-Uv12Wx", 120);  // not beside the icon
    ASSERT_EQ(mkdir(dir.file(".pixomat-Qr90St").c_str(), 0755), 0);
    ASSERT_EQ(symlink("T.ICO", dir.file(".pixomat-Yz34Ab").c_str()), 0);
    temporary(".pixomat-Yz34Ab", 120);

    createimage(9, 2);
    ASSERT_TRUE(save(dir.file("T.ICO")));
    close(held);
    // Against what was made above, only .pixomat-Ab12Cd and .pixomat-q9RsT0 are gone, and T.ICO is
    // the saved icon.
    EXPECT_EQ(listing(dir.path),
              (std::set<std::string>{".pixomat-Ef34Gh", ".pixomat-Ij56Kl", ".pixomat-backups",
                                     ".pixomat-bak", ".pixomat-Mn7_Op", "pixomat-Mn78Op", "other",
                                     ".pixomat-Qr90St", ".pixomat-Yz34Ab", "T.ICO"}));
    EXPECT_EQ(listing(dir.file("other")), std::set<std::string>{".pixomat-Uv12Wx"});
}

TEST_F(store, abandonreplaceFromASignalHandlerLeavesNoTemporaryFile) {
    // A shutdown on a signal calls abandonreplace: whenever the signal comes, the old file or
    // the new one is there whole, and nothing else.
    std::string name = dir.file("T.ICO");
    // Four megabytes take long enough to write for a signal to arrive in the middle. The two fills
    // and lengths tell the old file, the new one and a mixture apart.
    bytes old(1000, 0x11), large(4 << 20, 0x33);
    writebytes(name, old);
    // A fixed seed repeats the same 20 delays, up to 30 milliseconds, in each run. Where in the
    // save they fall still depends on the machine.
    std::mt19937 random(15);
    std::uniform_int_distribution<int> moment(0, 30000);
    int interrupted = 0;
    for (int trial = 0; trial < 20; ++trial) {
        std::fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            // Set in the child alone. A signal that comes before this line ends the child by
            // default, before a save has begun, so the old file is still whole and the trial is
            // merely not counted.
            signal(SIGUSR1, [](int) {
                abandonreplace();
                _exit(2);
            });
            std::string reason;
            _exit(replacefile(name.c_str(), large.data(), large.size(), reason) ? 0 : 1);
        }
        usleep(static_cast<useconds_t>(moment(random)));
        // The child may have finished already. It has not been waited for yet, so its process
        // number cannot have passed to another process.
        kill(child, SIGUSR1);
        int status = 0;
        waitpid(child, &status, 0);
        // Counts status 2 only, the one the handler gives; 0 and 1 mean that replacefile returned
        // first.
        interrupted += WIFEXITED(status) && WEXITSTATUS(status) == 2;
        EXPECT_EQ(listing(dir.path), std::set<std::string>{"T.ICO"}) << "trial " << trial;
        bytes now = readbytes(name);
        EXPECT_TRUE(now == old || now == large) << "trial " << trial << ": " << now.size();
        writebytes(name, old);
    }
    // Printed and not asserted, since on a fast or a busy machine the number can be anything from
    // 0 to 20.
    std::printf("%d of 20 saves interrupted by the signal\n", interrupted);
}

TEST_F(store, newFileModeIsAPlainCreationsUnderASaneUmask) {
    // A umask that would take the owner's own read or write permission is a fault: 022 then.
    const struct {
        mode_t mask, mode;
    } cases[] = {{022, 0644},  {027, 0640},  {077, 0600},  {002, 0664},  {0, 0666},
                 {0777, 0644}, {0200, 0644}, {0400, 0644}, {0377, 0644}, {0177, 0600}};
    for (const auto &c : cases) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(c.mask));
        SCOPED_TRACE(std::string("umask ") + octal);
        freeimage();
        createimage(9, 2);
        std::string name = dir.file("NEW.ICO");
        // The file of the previous case has to go, because saving over an old file keeps that
        // file's mode and the umask would not matter.
        unlink(name.c_str());
        mode_t oldmask = umask(c.mask);
        bool saved = save(name);
        // umask can be read only by setting it, so this one call restores the old mask and tells
        // which one the save left behind.
        mode_t maskafter = umask(oldmask);
        ASSERT_TRUE(saved);
        EXPECT_EQ(permissions(name), c.mode);
        EXPECT_EQ(maskafter, c.mask) << "the process keeps its umask";
        EXPECT_EQ(reload(name), DONE) << "the new icon can be read back";
    }
}

// ---- reloading ----

TEST_F(store, reloadimageRestoresTheSavedStateInBufferAndPreview) {
    std::string name = dir.file("T.ICO");
    bytes saved = iconbytes(13, 3, pattern, {0x31, 0x32, 0x33});
    loadfrom("T.ICO", saved);
    showimage();
    redraw(otherpattern);
    // Makes sure that the preview shows the edit first; otherwise the last check could pass
    // without the reload having drawn at all.
    ASSERT_TRUE(previewshows(13, 3, otherpattern));
    EXPECT_EQ(reload(name), DONE);
    EXPECT_EQ(buffer(), saved);
    EXPECT_TRUE(previewshows(13, 3, pattern));
}

TEST_F(store, refusedReloadLeavesBufferAndPreviewAsTheyWere) {
    // The icon is 9 x 2: B = 2, 22 bytes.
    const struct {
        const char *what;
        bool exists;
        bytes file;
        storeoutcome result;
    } cases[] = {
        {"missing", false, {}, FAILED},
        {"three bytes", true, {8, 0, 1}, FAILED},
        {"width word 0xFFFF", true, headed(0xFFFF, 1, 22, 0xFF), FAILED},
        {"height word 0x7FFF", true, headed(8, 0x7FFF, 22, 0xFF), FAILED},
        {"pixel data one byte short", true, headed(8, 1, 19, 0xFF), FAILED},
        {"65536 bytes", true, headed(8, 1, 65536, 0xFF), FAILED},
        {"one row more", true, iconbytes(9, 3, otherpattern), WRONGSIZE},
        {"one column less", true, iconbytes(8, 2, otherpattern), WRONGSIZE},
        {"wider, the same length", true, iconbytes(16, 2, otherpattern), WRONGSIZE},
        {"one column more, the same length", true, iconbytes(10, 2, otherpattern), WRONGSIZE},
    };
    createimage(9, 2);
    std::memcpy(imagebuf, iconbytes(9, 2, pattern, {0x44, 0x55}).data(), imagelen);
    showimage();
    bytes oldbuffer = buffer();
    screenshot oldscreen = snap();
    std::string name = dir.file("R.ICO");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(name.c_str());
        if (c.exists) writebytes(name, c.file);
        storereason.clear();
        EXPECT_EQ(reload(name), c.result);
        // rfind with position 0 finds the text only at the very start, so this checks that the
        // reason begins with it.
        EXPECT_EQ(storereason.rfind("Unable to load " + name + ": ", 0), 0u) << storereason;
        EXPECT_EQ(buffer(), oldbuffer);
        EXPECT_TRUE(screenis(oldscreen));
        EXPECT_EQ(iconw, 9);
        EXPECT_EQ(iconh, 2);
    }
}

TEST_F(store, reloadOfAShorterOrLongerFileReplacesOnlyWhatTheBufferHolds) {
    std::string name = dir.file("T.ICO");
    loadfrom("T.ICO", iconbytes(9, 2, pattern, {0x44, 0x55, 0x66}));
    showimage();
    // In turn, on the buffer that the row before left.
    const struct {
        const char *what;
        colourrule colour;
        bytes filetail, buffertail;
    } cases[] = {
        {"without trailer", otherpattern, {}, {0x44, 0x55, 0x66}},
        {"half the trailer", pattern, {0x01}, {0x01, 0x55, 0x66}},
        {"longer than the buffer", otherpattern, {7, 8, 9, 10, 11}, {7, 8, 9}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writebytes(name, iconbytes(9, 2, c.colour, c.filetail));
        EXPECT_EQ(reload(name), DONE);
        EXPECT_EQ(buffer(), iconbytes(9, 2, c.colour, c.buffertail));
        EXPECT_TRUE(previewshows(9, 2, c.colour));
    }
}

// ---- small stacks ----

TEST_F(store, loadSaveAndReloadRunOnASixtyFourKilobyteStack) {
    // Some runtimes give the program no more stack than this.
    std::string name = dir.file("T.ICO");
    writebytes(name, iconbytes(192, 174, pattern));
    // The starting values are the failing ones, so a step that is never reached is reported as
    // failed and not as passed.
    struct outcome {
        std::string name;
        storeoutcome load = MALFORMED;
        bool save = false;
        storeoutcome reload = FAILED;
    } o{name};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // The icon alone is 16710 bytes, so a few copies of it held in local arrays would use up this
    // stack.
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 64 * 1024), 0);
    pthread_t thread;
    auto run = [](void *arg) -> void * {
        outcome &o = *static_cast<outcome *>(arg);
        o.load = load(o.name);
        // Each step runs only if the one before it succeeded, and the results are checked after
        // the join, on the main thread.
        if (o.load == DONE) o.save = save(o.name);
        if (o.save) o.reload = reload(o.name);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &o), 0);
    // o lives on this function's stack and the thread writes to it, so it must not be read or left
    // before the thread has ended.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(o.load, DONE);
    EXPECT_TRUE(o.save);
    EXPECT_EQ(o.reload, DONE);
    EXPECT_EQ(readbytes(name), iconbytes(192, 174, pattern));
}

}  // namespace
