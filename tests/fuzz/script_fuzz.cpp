// Fuzzes the event-script parser through the host's start, which reads and checks the whole
// script: any bytes are either accepted or refused with a reason that names the script and a
// line and echoes no more than a short, printable excerpt of it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosts/script/hostscript.h"
#include "scratch.h"

namespace {

std::string dir, scriptpath;

void startonce() {
    if (!dir.empty()) return;
    dir = fuzzscratchdir();
    scriptpath = dir + "/script.txt";
    setenv("PIXOMAT_SCRIPT", scriptpath.c_str(), 1);
    std::atexit([] {
        std::remove(scriptpath.c_str());
        rmdir(dir.c_str());
    });
}

// Whether the text is printable ASCII and whole UTF-8 sequences only.
bool printable(const std::string &text) {
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        if (c < 0x80 && (c < ' ' || c == 127)) return false;
        if (c >= 0x80 && ((c & 0xC0) == 0x80 || c >= 0xF8 || i + length > text.size()))
            return false;
        for (size_t k = 1; k < length && c >= 0x80; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    startonce();
    FILE *f = std::fopen(scriptpath.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
    std::string reason;
    bool started = scripthost.start(reason);
    if (started) {
        scripthost.stop();
        return 0;
    }
    const std::string prefix = "event script " + scriptpath + " line ";
    if (reason.compare(0, prefix.size(), prefix) != 0) std::abort();
    std::string rest = reason.substr(prefix.size());
    // A line number, a short message and an excerpt of at most 40 bytes, each shown in up to four.
    if (rest.size() > 64 + 4 * 40 || !printable(rest)) std::abort();
    return 0;
}
