// The emergency copy. A crash leaves the program no safe way through its shutdown, so the
// handler of a deadly signal writes the image buffer as it is into the recovery copy itself,
// with nothing but system calls that are safe in a signal handler and a path prepared
// beforehand, under the same rules as every copy (the user's own directory, a new 0600 file made
// without following links, renamed into place), names it on standard error, then lets the
// signal take its default action (or what handled it before, such as a sanitizer).
#include <limits.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "editor/recovery.h"
#include "image/imagestore.h"
#include "platform/files.h"

namespace {

// The signals of a crash, and what handled each before.
const int CRASHSIGNALS[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE};
constexpr size_t CRASHES = sizeof CRASHSIGNALS / sizeof CRASHSIGNALS[0];
struct sigaction before[CRASHES];

// The directory, the copy's name and the name it is written under first, ready for the
// handler; and the image buffer as the icon file holds it.
char emergencydir[PATH_MAX];
char emergencyname[NAME_MAX + 1];
char emergencytemp[NAME_MAX + 1];
char emergencypath[PATH_MAX];
const uint8_t *volatile baseline;
volatile size_t baselinelength;

bool changed() {
    const uint8_t *b = baseline;
    if (!imagebuf) return false;
    if (!b || baselinelength != imagelen) return true;
    for (size_t i = 0; i < imagelen; ++i)
        if (b[i] != imagebuf[i]) return true;
    return false;
}

bool emergencywrite() {
    if (!emergencyname[0] || !changed()) return false;
    return writeownfilenow(emergencydir, emergencytemp, emergencyname, imagebuf, imagelen);
}

void oncrash(int signal) {
    int saved = errno;
    if (emergencywrite()) {
        saynow("The unsaved drawing is kept in ");
        saynow(emergencypath);
        saynow("\n");
    }
    errno = saved;
    // What was there before (the default action, or a sanitizer's report) takes over: a fault
    // returns to the faulting instruction and meets it there, a signal sent from outside here.
    for (size_t i = 0; i < CRASHES; ++i)
        if (CRASHSIGNALS[i] == signal) sigaction(signal, &before[i], nullptr);
    raise(signal);
}

}  // namespace

void watchcrashes() {
    struct sigaction action = {};
    action.sa_handler = oncrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER;
    for (size_t i = 0; i < CRASHES; ++i) {
        struct sigaction was;
        sigaction(CRASHSIGNALS[i], &action, &was);
        // A second start in the same process keeps the first one's record of what was there.
        if (was.sa_handler != oncrash) before[i] = was;
    }
}

void armemergency(const std::string &path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    std::string temp = "." + name + ".part";
    if (path.size() >= sizeof emergencypath || temp.size() >= sizeof emergencytemp) {
        emergencyname[0] = 0;
        return;
    }
    // The name goes last: the handler uses nothing while it is empty.
    emergencyname[0] = 0;
    std::memcpy(emergencydir, dir.c_str(), dir.size() + 1);
    std::memcpy(emergencytemp, temp.c_str(), temp.size() + 1);
    std::memcpy(emergencypath, path.c_str(), path.size() + 1);
    std::memcpy(emergencyname + 1, name.c_str() + 1, name.size());
    emergencyname[0] = name[0];
}

void emergencybaseline(const uint8_t *data, size_t length) {
    baseline = nullptr;
    baselinelength = length;
    baseline = data;
}
