// Start-up and shutdown through the real binary under the event-script host: every refusal
// with its exact output and exit status, their order, the reading of the dimensions, malformed
// icon files, the event script's own errors and its end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/startup.h"
#include "hosts/script/hostscript.h"
#include "platform/extreal.h"
#include "testutil.h"

namespace {

const std::string SYNTAX =
    "Syntax:  PIXOMAT <existing icon file>\n"
    "     or  PIXOMAT <new icon file> <width> <height>\n";

// Standard output with the banner line checked and taken off.
std::string afterbanner(const runresult &r) {
    EXPECT_EQ(r.out.rfind("Pixomat 1.10", 0), 0u) << r.out;
    size_t nl = r.out.find('\n');
    return nl == std::string::npos ? "" : r.out.substr(nl + 1);
}

TEST(startup, refusalsPrintTheirMessageAndTheSyntax) {
    const struct {
        std::vector<std::string> args;
        const char *script;
        std::string message;
    } cases[] = {
        {{}, "", ""},
        {{"A.ICO", "8"}, "", ""},
        {{"A.ICO", "8", "8", "8"}, "", ""},
        {{"missing.ico"}, "", "Unable to open icon file missing.ico.\n"},
        {{"A.ICO", "abc", "8"}, "", "Invalid icon dimensions.\n"},
        {{"A.ICO", "8", "0"}, "", "Invalid icon dimensions.\n"},
        {{"A.ICO", "-3", "8"}, "", "Invalid icon dimensions.\n"},
        {{"A.ICO", "40000", "8"}, "", "Invalid icon dimensions.\n"},  // low 16 bits: -25536
        {{"A.ICO", "", "8"}, "", "Invalid icon dimensions.\n"},
        {{"A.ICO", "193", "8"}, "", "Size too large. Width <= 192, Height <= 174.\n"},
        {{"A.ICO", "8", "175"}, "", "Size too large. Width <= 192, Height <= 174.\n"},
        {{"A.ICO", "1000", "1000"}, "", "Size too large. Width <= 192, Height <= 174.\n"},
        // The size test comes before the mouse test.
        {{"A.ICO", "500", "8"}, "mouse none\n", "Size too large. Width <= 192, Height <= 174.\n"},
        {{"A.ICO", "8", "8"}, "mouse none\n", "Mouse required.\n"},
        // The dimension test comes before the mouse test too.
        {{"A.ICO", "0", "8"}, "mouse none\n", "Invalid icon dimensions.\n"},
    };
    for (const auto &c : cases) {
        tempdir dir;
        runresult r = runpixomat(dir.path, c.args, c.script);
        std::string shown = c.args.empty() ? "(none)" : c.args[0] + " ...";
        EXPECT_EQ(r.status, 1) << shown;
        EXPECT_EQ(afterbanner(r), c.message + SYNTAX) << shown;
        // Only the open error has a reason to give, on standard error.
        EXPECT_EQ(r.err, c.args.size() == 1 ? "Unable to open icon file missing.ico. No such "
                                              "file or directory\n"
                                            : "")
            << shown;
        EXPECT_FALSE(fileexists(dir.file("A.ICO"))) << shown;
    }
}

TEST(startup, dimensionsAreReadAsAtolInSixteenBits) {
    const struct {
        const char *text;
        int value;
    } cases[] = {{"12", 12},   {"  12", 12},      {"+12", 12}, {"12abc", 12},     {"\t7", 7},
                 {"abc", 0},   {"", 0},           {"-5", -5},  {"40000", -25536}, {"65600", 64},
                 {"65536", 0}, {"4294967297", 1}, {"- 5", 0},  {"0x10", 0}};
    for (const auto &c : cases) EXPECT_EQ(dimension(c.text), c.value) << '"' << c.text << '"';
}

TEST(startup, acceptedDimensionsStartTheEditor) {
    // Each of these starts, quits at once and prints only the banner; nothing is written.
    const std::vector<std::vector<std::string>> cases = {{"A.ICO", " 12", "+7"},
                                                         {"A.ICO", "12abc", "3"},
                                                         {"A.ICO", "65600", "10"},
                                                         {"A.ICO", "192", "174"},
                                                         {"A.ICO", "1", "1"}};
    for (const auto &args : cases) {
        tempdir dir;
        runresult r = runpixomat(dir.path, args, "key alt+x\n");
        EXPECT_EQ(r.status, 0) << args[1] << " " << args[2] << r.err;
        EXPECT_EQ(afterbanner(r), "");
        EXPECT_FALSE(fileexists(dir.file("A.ICO")));
    }
}

TEST(startup, existingFileIsNotTouchedByTheNewIconForm) {
    tempdir dir;
    std::vector<uint8_t> old = {1, 2, 3};
    writebytes(dir.file("A.ICO"), old);
    runresult r = runpixomat(dir.path, {"A.ICO", "8", "8"}, "key alt+x\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readbytes(dir.file("A.ICO")), old);
}

TEST(startup, malformedIconFilesAreRefused) {
    auto icon = [](int wminus1, int hminus1, size_t length) {
        std::vector<uint8_t> d(length, 0);
        if (length >= 2)
            d[0] = static_cast<uint8_t>(wminus1), d[1] = static_cast<uint8_t>(wminus1 >> 8);
        if (length >= 4)
            d[2] = static_cast<uint8_t>(hminus1), d[3] = static_cast<uint8_t>(hminus1 >> 8);
        return d;
    };
    const struct {
        std::vector<uint8_t> data;
        const char *reason;
    } cases[] = {
        {{}, "it is too short to hold a header"},
        {{7, 0, 7}, "it is too short to hold a header"},
        {icon(0x7FFF, 0, 64), "its header gives a width or height below 1"},
        {icon(0, 0xFFFF, 64), "its header gives a width or height below 1"},
        {icon(7, 7, 4 + 4 * 8 - 1), "it is shorter than the image its header describes"},
        {icon(7, 7, 65536), "it holds 65536 bytes or more"},
    };
    for (const auto &c : cases) {
        tempdir dir;
        writebytes(dir.file("BAD.ICO"), c.data);
        runresult r = runpixomat(dir.path, {"BAD.ICO"}, "key alt+x\n");
        EXPECT_EQ(r.status, 1) << c.reason;
        EXPECT_EQ(afterbanner(r),
                  "Invalid icon file BAD.ICO: " + std::string(c.reason) + ".\n" + SYNTAX);
    }
    // A file that lacks only its two trailer bytes is a good icon, and so is a header whose
    // size the editor refuses for being too large.
    tempdir dir;
    writebytes(dir.file("A.ICO"), icon(7, 7, 4 + 4 * 8));
    EXPECT_EQ(runpixomat(dir.path, {"A.ICO"}, "key alt+x\n").status, 0);
    writebytes(dir.file("B.ICO"), icon(192, 0, 4 + 4 * 25 + 2));
    EXPECT_EQ(afterbanner(runpixomat(dir.path, {"B.ICO"}, "key alt+x\n")),
              "Size too large. Width <= 192, Height <= 174.\n" + SYNTAX);
}

TEST(startup, normalEndPrintsOnlyTheBannerAndKeepsUnsavedWork) {
    tempdir dir;
    runresult r =
        runpixomat(dir.path, {"new.ico", "8", "8"}, "move 100 100\nclick left\nkey alt+x\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(afterbanner(r), "");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fileexists(dir.file("new.ico")));
    EXPECT_FALSE(fileexists(dir.file("NEW.ICO")));
}

TEST(eventscript, errorsFailTheGraphicsStart) {
    const struct {
        const char *script;
        std::string needle;
    } cases[] = {
        {"move 1 2\nfly away\n", "line 2"},
        {"move 640 0\n", "line 1"},
        {"move 1\n", "line 1"},
        {"# comment\n\nkey nosuchkey\n", "line 3"},
        {"click thumb\n", "line 1"},
        {"wait -1\n", "line 1"},
        {"move 1 1\nmouse none\n", "line 2"},
    };
    for (const auto &c : cases) {
        tempdir dir;
        runresult r = runpixomat(dir.path, {"A.ICO", "8", "8"}, c.script);
        EXPECT_EQ(r.status, 1) << c.script;
        std::string out = afterbanner(r);
        EXPECT_EQ(out.rfind("Graphics error: ", 0), 0u) << out;
        EXPECT_NE(out.find("script.txt"), std::string::npos) << out;
        EXPECT_NE(out.find(c.needle), std::string::npos) << out;
        EXPECT_EQ(out.find("Syntax:"), std::string::npos) << out;
    }
}

TEST(eventscript, unreadableScriptFailsTheGraphicsStart) {
    tempdir dir;
    runresult r = runpixomatwith(dir.path, {"A.ICO", "8", "8"}, dir.file("absent.txt").c_str());
    EXPECT_EQ(r.status, 1);
    std::string out = afterbanner(r);
    EXPECT_EQ(out.rfind("Graphics error: ", 0), 0u) << out;
    EXPECT_NE(out.find("absent.txt"), std::string::npos) << out;
    EXPECT_NE(out.find("No such file"), std::string::npos) << out;
}

TEST(eventscript, exhaustedScriptEndsWithStatusThree) {
    tempdir dir;
    runresult r = runpixomat(dir.path, {"A.ICO", "8", "8"}, "move 100 100\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "event script ended before quit\n");
}

#if !PIXOMAT_SOFT_EXTENDED && (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__)

uint16_t x87control() {
    uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

void setx87control(uint16_t word) {
    __asm__ volatile("fldcw %0" : : "m"(word));
}

std::string filetext(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A runtime may leave the x87 unit at a 53-bit significand; the start-up sets 64 bits again.
// The recorded sessions that end with the quit command run in this process, each started at
// 53 bits, and must give their recorded icon files and shots (at 53 bits a good share of
// them do not).
TEST(startup, sets64BitPrecisionBeforeTheEditorRuns) {
    namespace fs = std::filesystem;
    const uint16_t normal = x87control();
    ASSERT_EQ(normal & 0x0F00, 0x0300) << "the test starts with a 64-bit significand";
    const fs::path examples = examplesdir();
    if (!fs::is_directory(examples)) GTEST_SKIP() << "no recorded sessions at " << examples;
    const fs::path home = fs::current_path();
    registerhost(&scripthost);
    int sessions = 0;
    for (const auto &e : fs::directory_iterator(examples)) {
        const fs::path dir = e.path();
        if (filetext(dir / "expected/status") != "0\n" && filetext(dir / "expected/status") != "0")
            continue;
        tempdir run;
        if (fs::is_directory(dir / "in"))
            for (const auto &f : fs::directory_iterator(dir / "in"))
                fs::copy_file(f.path(), fs::path(run.path) / f.path().filename());
        std::vector<std::string> args = {"pixomat"};
        std::istringstream lines(filetext(dir / "args"));
        for (std::string a; std::getline(lines, a);) args.push_back(a);
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        setenv("PIXOMAT_SCRIPT", (dir / "script.txt").c_str(), 1);
        fs::current_path(run.path);
        setx87control(static_cast<uint16_t>((normal & ~0x0300) | 0x0200));  // 53 bits
        int status = pixomatmain(static_cast<int>(args.size()), argv.data());
        const uint16_t after = x87control();
        setx87control(normal);
        fs::current_path(home);
        unsetenv("PIXOMAT_SCRIPT");
        ++sessions;
        const std::string name = dir.filename().string();
        EXPECT_EQ(after & 0x0F00, 0x0300) << name << ": precision after the run";
        EXPECT_EQ(status, 0) << name;
        fs::path icon = dir / "expected/files" / args[1];
        if (fs::exists(icon)) {
            EXPECT_EQ(readbytes(run.file(args[1])), readbytes(icon.string())) << name;
        }
        for (const auto &f : fs::directory_iterator(dir / "expected")) {
            const std::string shot = f.path().filename().string();
            if (f.path().extension() != ".png" || shot.find(".mask.") != std::string::npos)
                continue;
            picture want = readpicture(f.path().string()), got = readpicture(run.file(shot));
            picture mask =
                readpicture((dir / "expected" / (f.path().stem().string() + ".mask.png")).string());
            ASSERT_EQ(got.pixels.size(), want.pixels.size()) << name << " " << shot;
            int differing = 0;
            for (size_t i = 0; i < want.pixels.size(); ++i)
                differing += mask.pixels[i] && got.pixels[i] != want.pixels[i];
            EXPECT_EQ(differing, 0) << name << " " << shot;
        }
    }
    EXPECT_GT(sessions, 0);
}

#endif

}  // namespace
