// Runs every recorded editor session (the examples and examples-undo folders in tests/recorded)
// through the real binary under the event-script host and compares what comes out: exit status,
// standard output after the banner, the icon file byte for byte, and each shot pixel for pixel
// wherever its mask says the pixel is fixed. A differing shot is written with a difference
// picture to examples-failures/ in the test's working directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testutil.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::string text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A session: its folder's own name and the folder holding it.
struct example {
    std::string set, name;
};

void PrintTo(const example &e, std::ostream *os) {
    *os << e.set << "/" << e.name;
}

std::string setdir(const std::string &set) {
    return set == "undo" ? undoexamplesdir() : examplesdir();
}

std::vector<example> examplenames() {
    std::vector<example> found;
    for (std::string set : {"plain", "undo"}) {
        std::string dir = setdir(set);
        if (dir.empty() || !fs::is_directory(dir)) continue;
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(dir))
            if (e.is_directory() && fs::exists(e.path() / "script.txt"))
                names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        for (const std::string &n : names) found.push_back({set, n});
    }
    return found;
}

class examples : public ::testing::TestWithParam<example> {};

TEST_P(examples, sessionGivesTheRecordedResults) {
    const std::string name = GetParam().set + "-" + GetParam().name;
    const fs::path dir = fs::path(setdir(GetParam().set)) / GetParam().name;
    tempdir run;
    if (fs::is_directory(dir / "in")) {
        for (const auto &e : fs::directory_iterator(dir / "in")) {
            fs::path to = fs::path(run.path) / e.path().filename();
            fs::copy_file(e.path(), to);
            fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::add);
        }
    }
    std::vector<std::string> args = lines(dir / "args");
    std::string script = text(dir / "script.txt");
    runresult r = runpixomat(run.path, args, script.c_str());

    EXPECT_EQ(r.status, std::stoi(text(dir / "expected/status"))) << r.err;
    std::string out = r.out;
    if (r.status != 3) {
        ASSERT_EQ(out.rfind("Pixomat 1.10", 0), 0u) << out;
        out = out.substr(out.find('\n') + 1);
    }
    EXPECT_EQ(out, text(dir / "expected/stdout"));

    const std::string icon = args.at(0);
    fs::path expectedicon = dir / "expected/files" / icon;
    if (fs::exists(expectedicon)) {
        EXPECT_EQ(readbytes(run.file(icon)), readbytes(expectedicon)) << "icon file " << icon;
    } else {
        EXPECT_FALSE(fileexists(run.file(icon))) << icon << " must not exist";
    }

    for (const auto &e : fs::directory_iterator(dir / "expected")) {
        std::string shot = e.path().filename();
        if (e.path().extension() != ".png" || shot.find(".mask.") != std::string::npos) continue;
        picture expected = readpicture(e.path());
        picture mask =
            readpicture((dir / "expected" / (e.path().stem().string() + ".mask.png")).string());
        picture actual = readpicture(run.file(shot));
        ASSERT_EQ(actual.width, 640) << shot << " was not written";
        ASSERT_EQ(actual.height, 350);
        ASSERT_EQ(mask.pixels.size(), expected.pixels.size());
        EXPECT_EQ(compareshot("examples-failures/" + name, shot, actual, expected, mask), 0)
            << "pixels differ in " << shot;
    }
}

// A differing shot is counted where the mask fixes pixels only, and leaves the actual picture
// and one with the differences marked beside each other; an equal one leaves nothing.
TEST(shotcompare, countsFixedDifferencesAndWritesTheActualAndTheDifferences) {
    tempdir dir;
    picture expected{4, 3, std::vector<uint8_t>(12, 1)}, mask{4, 3, std::vector<uint8_t>(12, 1)};
    mask.pixels[5] = 0;  // (1, 1) may be anything
    picture actual = expected;
    actual.pixels[2] = 9;
    actual.pixels[5] = 9;
    actual.pixels[11] = 0;
    const std::string failures = dir.file("failures");
    EXPECT_EQ(compareshot(failures, "s.png", expected, expected, mask), 0);
    EXPECT_FALSE(fs::exists(failures));
    EXPECT_EQ(compareshot(failures, "s.png", actual, expected, mask), 2);
    EXPECT_EQ(readpicture(failures + "/s.png").pixels, actual.pixels);
    picture diff = readpicture(failures + "/diff-s.png");
    std::vector<uint8_t> marked = expected.pixels;
    marked[2] = marked[11] = 255;
    EXPECT_EQ(diff.pixels, marked);
    EXPECT_EQ(compareshot(failures, "t.png", picture{2, 2, std::vector<uint8_t>(4, 1)}, expected),
              13)
        << "a picture of another size differs everywhere";
}

// Without the recorded sessions the suite would silently run fewer tests.
TEST(examplesfolder, holdsRecordedSessions) {
    EXPECT_TRUE(fs::is_directory(examplesdir())) << "no examples folder at " << examplesdir();
    EXPECT_FALSE(examplenames().empty()) << "no recorded sessions in " << examplesdir();
}

INSTANTIATE_TEST_SUITE_P(recorded, examples, ::testing::ValuesIn(examplenames()),
                         [](const auto &info) {
                             return info.param.set == "undo" ? "undo_" + info.param.name
                                                             : info.param.name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(examples);

}  // namespace
