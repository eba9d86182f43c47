// Shared helpers of the tests: running the real binary under the event-script host in a fresh
// directory, reading files and indexed PNG pictures, and starting the editor's platform in
// process for unit tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/iconfile.h"

struct runresult {
    int status = -1;
    std::string out, err;
    long maxrsskb = 0;       // the run's peak resident memory, when measured
    bool signalled = false;  // a signal ended it (status is then 128 + the signal)
};

// A fresh empty directory, removed when the object goes.
struct tempdir {
    std::string path;
    tempdir();
    ~tempdir();
    std::string file(const std::string &name) const { return path + "/" + name; }
};

// Runs pixomat with the arguments in dir, the script's text written to dir/script.txt and
// named by PIXOMAT_SCRIPT (no script at all when script is null). With measure, the run's peak
// memory is measured too.
runresult runpixomat(const std::string &dir, const std::vector<std::string> &args,
                     const char *script, bool measure = false);
// The same with PIXOMAT_SCRIPT naming scriptpath as it stands (unset when null).
runresult runpixomatwith(const std::string &dir, const std::vector<std::string> &args,
                         const char *scriptpath, bool measure = false);

// The same as a user whom permission bits stop: when the tests run as root, as the account
// nobody, who owns dir for the run (what the test made in it stays root's) and has its state
// folder in dir/.state, removed afterwards.
runresult runpixomatasother(const std::string &dir, const std::vector<std::string> &args,
                            const std::string &script);

// The same in two halves, for a test that acts on the running editor between them.
pid_t startpixomat(const std::string &dir, const std::vector<std::string> &args,
                   const char *scriptpath, bool measure = false);
runresult finishpixomat(pid_t pid, const std::string &dir, bool measure = false);

std::string pixomatbinary();
std::string examplesdir();
// The recorded sessions with undo and redo.
std::string undoexamplesdir();

// A whole file as text; empty when it cannot be read.
std::string slurp(const std::string &path);
// A word the shell takes as it is, in single quotes.
std::string shellquoted(const std::string &s);
// Runs a shell command in dir; its exit status (-1 when a signal ended it).
int shellin(const std::string &dir, const std::string &command);
// Runs pixomat-convert (PIXOMAT_CONVERT, else fallback) with the arguments in dir, standard
// input empty; its status and output.
runresult runconverter(const std::string &dir, const std::vector<std::string> &args,
                       const char *fallback);
std::vector<uint8_t> readbytes(const std::string &path);
void writebytes(const std::string &path, const std::vector<uint8_t> &data);
bool fileexists(const std::string &path);

// A picture as one byte per pixel: the palette index of an indexed PNG, or 0/1 for a 1-bit
// grey mask. Empty when the file cannot be read.
struct picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
picture readpicture(const std::string &path);
// The screen as it stands, as a picture.
picture screenpicture();
// Whether the text stands somewhere in the picture in the screen's font, in the colour, on a
// background of any other colour: every pixel of its glyphs' cells as the font draws it.
bool showstext(const picture &p, const std::string &text, int colour = 15);
// Writes an indexed picture with the EGA palette (pixel values 0..15; 255 shown as grey-pink
// for marking differences).
void writepicture(const std::string &path, const picture &p);

// Counts the pixels where a shot differs from the expected picture, only where the mask is set
// (all of them when the mask is empty). On any difference, writes the actual shot and a
// difference picture (the expected one with the differing pixels marked 255) into failuredir
// as shot and diff-shot, for a person to look at. Pictures of different sizes differ in every
// pixel.
int compareshot(const std::string &failuredir, const std::string &shot, const picture &actual,
                const picture &expected, const picture &mask = {});

// Whether the editor's notice strip under the size labels shows exactly this text in light red.
::testing::AssertionResult noticeshows(const picture &p, const std::string &text);

// Starts the platform headless for in-process tests: the event-script host with an empty
// script, graphics open, a mouse present.
void startheadless();
void stopheadless();

// The entries of a directory, one line each and sorted: name, type, permission bits, and the
// target of a link or the length and a checksum of a regular file's contents. Other nodes are
// never opened. Two equal descriptions mean nothing in the directory changed.
std::string describedir(const std::string &dir);

// An icon of w x h whose pixel (x, y) has colour(x, y), with the given tail (trailer and more).
iconpicture makeicon(int w, int h, const std::function<int(int, int)> &colour,
                     const std::vector<uint8_t> &tail = {0, 0});

// A picture in the EGA colours as ImageMagick reads it: pixel (x, y) in colour(x, y)'s colour;
// a binary PPM, or with clear a PAM whose alpha is 0 where clear(x, y) holds.
void writenetpbm(const std::string &path, int w, int h, const std::function<int(int, int)> &colour,
                 const std::function<bool(int, int)> &clear = {});

// A Unix socket at path, for the refusals of files that are not regular.
void makesocket(const std::string &path);
// A ring of count symbolic links in dir: name0 -> name1 -> ... -> name0.
void makering(const std::string &dir, const std::string &name, int count);

// What a save or a load may find at the end of a name instead of a regular file: something
// else, a link loop, or nothing it can reach. make builds the entry called name in dir (with
// what it points to); reason is what the system says when it is opened as an icon file.
struct oddfile {
    const char *what;
    std::function<void(const std::string &dir, const std::string &name)> make;
    std::string reason;
    bool needsroot = false;       // makes a device node
    std::string savereason = {};  // why a save there fails, when not the reason
    const std::string &whysave() const { return savereason.empty() ? reason : savereason; }
};
std::vector<oddfile> oddfiles();
