// The recent icons: the full paths of the icons opened, made or saved, newest first, one a line
// in the file "recent" of the state directory, beside the recovery copies. The list is written
// by desktop sessions and by sessions that went through the start screen or the open, new and
// save-as commands; an event script on a classic command line leaves no state behind.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/editstate.h"
#include "editor/recovery.h"
#include "platform/files.h"
#include "platform/host.h"

namespace fs = std::filesystem;

bool recentwanted;

namespace {

std::string recentfile() {
    return recoverydir() + "/recent";
}

}  // namespace

std::vector<std::string> recenticons() {
    std::vector<uint8_t> data;
    std::string reason;
    std::vector<std::string> list;
    if (!readwholefile(recentfile().c_str(), 1 << 20, data, reason)) return list;
    std::string line;
    for (uint8_t c : data) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        if (!line.empty() && line[0] == '/' &&
            std::find(list.begin(), list.end(), line) == list.end() &&
            list.size() < static_cast<size_t>(RECENT_KEPT))
            list.push_back(line);
        line.clear();
    }
    return list;
}

void noterecent(const char *name) {
    if (!recentwanted && !(activehost && activehost->desktop)) return;
    std::error_code ec;
    fs::path full = fs::absolute(name, ec).lexically_normal();
    if (ec) return;
    std::vector<std::string> list = recenticons();
    list.erase(std::remove(list.begin(), list.end(), full.string()), list.end());
    list.insert(list.begin(), full.string());
    if (list.size() > static_cast<size_t>(RECENT_KEPT)) list.resize(RECENT_KEPT);
    std::string text;
    for (const auto &l : list)
        if (l.find('\n') == std::string::npos) text += l + "\n";
    std::string dir = recoverydir(), reason;
    fs::create_directories(dir, ec);
    if (ec) return;
    chmod(dir.c_str(), 0700);
    // The list is a convenience: a failure to keep it costs the user nothing else.
    replacefile(recentfile().c_str(), reinterpret_cast<const uint8_t *>(text.data()), text.size(),
                reason);
}
