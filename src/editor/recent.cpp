// The recent icons: the full paths of the icons opened, made or saved, newest first, one a line
// in the file "recent" of the state directory, beside the recovery copies. The list is written
// by desktop sessions and by sessions that went through the start screen or the open, new and
// save-as commands; an event script on a classic command line leaves no state behind.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/editstate.h"
#include "editor/recovery.h"
#include "platform/files.h"
#include "platform/host.h"

bool recentwanted;

namespace {

const char RECENT[] = "recent";

// The list as the state directory holds it, when the directory and the list are the user's
// alone; false for a list another user could have written, which is said and left as it is.
bool readrecent(int folder, std::vector<std::string> &list) {
    list.clear();
    std::vector<uint8_t> data;
    std::string reason;
    if (!readownfile(folder, RECENT, 1 << 20, data, reason)) {
        if (!existsin(folder, RECENT)) return true;
        notestatefault("The recent list " + recoverydir() + "/" + RECENT +
                       " is ignored: " + reason + ".");
        return false;
    }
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
    return true;
}

}  // namespace

std::vector<std::string> recenticons() {
    std::vector<std::string> list;
    std::string reason;
    int folder = openstatefolder(false, reason);
    if (folder < 0) return list;
    readrecent(folder, list);
    closeownfolder(folder);
    return list;
}

void noterecent(const char *name) {
    if (!recentwanted && !(activehost && activehost->desktop)) return;
    // A name the working folder cannot make absolute is not one to reopen.
    const std::string full = normalpath(absolutepath(name));
    if (full.empty() || full[0] != '/') return;
    // The list is a convenience: a failure to keep it costs the user nothing else.
    std::string reason;
    int folder = openstatefolder(true, reason);
    if (folder < 0) return;
    std::vector<std::string> list;
    // A list of the user's own that others may write (an older one, made under the umask) is
    // replaced by one of the user's alone; another user's list is left as it is.
    if (readrecent(folder, list) || ownsfile(folder, RECENT)) {
        list.erase(std::remove(list.begin(), list.end(), full), list.end());
        list.insert(list.begin(), full);
        if (list.size() > static_cast<size_t>(RECENT_KEPT)) list.resize(RECENT_KEPT);
        std::string text;
        for (const auto &l : list)
            if (l.find('\n') == std::string::npos) text += l + "\n";
        writeownfile(folder, RECENT, reinterpret_cast<const uint8_t *>(text.data()), text.size(),
                     nullptr, "", reason);
    }
    closeownfolder(folder);
}
