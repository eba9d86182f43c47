// The event-script host: runs the editor without a display, from a script of input events
// named by PIXOMAT_SCRIPT. When graphics starts the whole script is read once and checked, a
// line at a time, so that a bad script is refused before the editor runs; the run then reads it
// again from the start, one line whenever the commands of the previous one are used up, so
// memory stays bounded however long the script is. The clock is virtual and moves only in `wait`.
// The host watches the program's reads with the feeder's rule of quiet reads: once the program
// has finished reacting, the next command takes effect: a pointer move or button change, keys
// queued, one tick of a wait, or a shot of the framebuffer. Unlike the window's input, the
// commands go in as written: a move jumps, and the keys of one `keys` line are queued at once.
// Within a wait the clock also stops at each moment the program asks to be woken by (the fine
// clock of playback), as a window's sleep would end there. When
// the script is exhausted and the program is idle again, the run ends with exit status 3.
#include "hosts/script/hostscript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/pacing.h"
#include "hosts/script/shot.h"
#include "platform/endrequest.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/tickclock.h"

namespace {

enum commandkind {
    CMD_MOVE,
    CMD_BUTTONS,
    CMD_KEYS,
    CMD_WAIT,
    CMD_SHOT,
    CMD_CLOSE,
    CMD_CLIPPUT,
    CMD_CLIPSAVE,
    CMD_DROP,
    CMD_TITLE
};

struct scriptcommand {
    commandkind kind;
    int x = 0, y = 0;        // CMD_MOVE: the position; CMD_BUTTONS: x = button bit, y = down;
                             // CMD_CLOSE: x = the key that answers the question, or 0
    std::vector<int> codes;  // CMD_KEYS: the codes queued at once
    std::string file;        // CMD_SHOT, CMD_CLIPPUT, CMD_CLIPSAVE, CMD_DROP, CMD_TITLE
    int line = 0;
};

// The longest line a script may hold, without its line end.
constexpr size_t LINE_LIMIT = 4096;
// Bytes of a bad line or word shown in a message.
constexpr size_t ECHO_LIMIT = 40;

// The commands of the line being run (a click is two).
std::vector<scriptcommand> commands;
size_t nextcommand;
// Whether an earlier line held an event, which "mouse none" must precede.
bool eventseen;
std::FILE *script;
std::string scriptpath;
int scriptline;
quietreads quiet;
int32_t now;
int64_t nowns;  // the fine clock, within the tick now
int waitleft;
int buttons;
// The key that answers the question of a close request, once the editor has taken it.
int closeanswer;
// The system clipboard of a headless run.
std::string clipboardtext;
// The title a window would show now, for the script's `title`.
std::string titletext = "Pixomat";

// The bytes for a message, in quotes: printable characters and whole UTF-8 sequences as they
// are, every other byte as \xHH, and no more than ECHO_LIMIT bytes of it.
std::string quoted(const std::string &text) {
    std::string out = "\"";
    size_t i = 0;
    while (i < text.size() && i < ECHO_LIMIT) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80             ? 1
                        : (c & 0xE0) == 0xC0 ? 2
                        : (c & 0xF0) == 0xE0 ? 3
                        : (c & 0xF8) == 0xF0 ? 4
                                             : 0;
        bool whole = length > 1 && i + length <= text.size() && i + length <= ECHO_LIMIT;
        for (size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (whole) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        if (c >= ' ' && c < 127) {
            if (c == '"' || c == '\\') out += '\\';
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
        ++i;
    }
    out += '"';
    if (i < text.size()) out += "...";
    return out;
}

bool parsenumber(const std::string &word, int low, int high, int &value) {
    if (word.empty() || word.size() > 6) return false;
    for (char c : word)
        if (c < '0' || c > '9') return false;
    value = std::atoi(word.c_str());
    return value >= low && value <= high;
}

// The codes one typed key produces: a character, or 0 and a scan code for an extended key.
bool parsekey(const std::string &word, std::vector<int> &codes) {
    int key = keynamed(word);
    if (!key) return false;
    int bytes[2];
    codes.insert(codes.end(), bytes, bytes + keybytes(key, bytes));
    return true;
}

int buttonbit(const std::string &word) {
    if (word == "left") return 1;
    if (word == "right") return 2;
    if (word == "middle") return 4;
    return 0;
}

// The characters that separate the words of a line.
constexpr const char *BLANKS = " \t\n\v\f\r";

// Parses one line into commands; returns an error text, empty when the line is good.
std::string parseline(const std::string &text, int lineno, bool &nomouse) {
    // Blank lines and comments, the bulk of a long script, cost no more than their reading.
    size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string::npos || text[first] == '#') return "";
    // The words are split here rather than by a string stream, whose construction on every
    // line looks up the locale's facets.
    std::vector<std::string> words;
    for (size_t from = first; from != std::string::npos;) {
        size_t to = text.find_first_of(BLANKS, from);
        words.emplace_back(text, from, to == std::string::npos ? std::string::npos : to - from);
        from = text.find_first_not_of(BLANKS, to);
    }
    if (words.empty() || words[0][0] == '#') return "";
    const std::string &verb = words[0];
    scriptcommand c;
    c.line = lineno;
    size_t args = words.size() - 1;
    if (verb == "mouse" && args == 1 && words[1] == "none") {
        if (eventseen) return "\"mouse none\" must come before the first event";
        nomouse = true;
        return "";
    }
    if (verb == "move" && args == 2) {
        if (!parsenumber(words[1], 0, 639, c.x) || !parsenumber(words[2], 0, 349, c.y))
            return "the position must be 0..639 and 0..349";
        c.kind = CMD_MOVE;
        commands.push_back(c);
        return "";
    }
    if ((verb == "down" || verb == "up" || verb == "click") && args == 1) {
        c.kind = CMD_BUTTONS;
        c.x = buttonbit(words[1]);
        if (!c.x) return "unknown button " + quoted(words[1]);
        c.y = verb != "up";
        commands.push_back(c);
        if (verb == "click") {
            c.y = 0;
            commands.push_back(c);
        }
        return "";
    }
    if ((verb == "key" && args == 1) || (verb == "keys" && args >= 1)) {
        c.kind = CMD_KEYS;
        for (size_t i = 1; i < words.size(); ++i)
            if (!parsekey(words[i], c.codes)) return "unknown key " + quoted(words[i]);
        commands.push_back(c);
        return "";
    }
    if (verb == "type" && args >= 1) {
        // The characters after the word, inner blanks included, each as its key.
        size_t from = text.find_first_not_of(" \t", text.find(verb) + verb.size());
        size_t to = text.find_last_not_of(" \t\r");
        c.kind = CMD_KEYS;
        for (size_t i = from; i <= to; ++i) {
            unsigned char ch = static_cast<unsigned char>(text[i]);
            if (ch < 32 || ch > 126) return "only printable ASCII can be typed: " + quoted(text);
            c.codes.push_back(ch);
        }
        commands.push_back(c);
        return "";
    }
    if (verb == "wait" && args == 1) {
        if (!parsenumber(words[1], 0, 999999, c.x)) return "the tick count must be a number";
        c.kind = CMD_WAIT;
        commands.push_back(c);
        return "";
    }
    if (verb == "close" && args <= 1) {
        // The answer is the key that takes its button in the editor's question; "ask" leaves
        // the question to the commands that follow.
        static const struct {
            const char *word;
            int key;
        } answers[] = {{"save", 's'}, {"dontsave", 'd'}, {"cancel", 27}, {"ask", 0}};
        c.kind = CMD_CLOSE;
        c.x = 27;
        if (args == 1) {
            auto a = std::find_if(std::begin(answers), std::end(answers),
                                  [&](const auto &a) { return words[1] == a.word; });
            if (a == std::end(answers))
                return "the answer to close must be save, dontsave, cancel or ask";
            c.x = a->key;
        }
        commands.push_back(c);
        return "";
    }
    if (verb == "drop" && args == 1) {
        c.kind = CMD_DROP;
        c.file = words[1];
        commands.push_back(c);
        return "";
    }
    if ((verb == "clipboard" || verb == "clipsave") && args == 1) {
        c.kind = verb == "clipboard" ? CMD_CLIPPUT : CMD_CLIPSAVE;
        c.file = words[1];
        commands.push_back(c);
        return "";
    }
    if ((verb == "shot" || verb == "title") && args == 1) {
        c.kind = verb == "shot" ? CMD_SHOT : CMD_TITLE;
        c.file = words[1];
        commands.push_back(c);
        return "";
    }
    return "cannot understand " + quoted(text);
}

// Asks for the end of the run when the script is used up, or, with a reason, when a line read
// during the run cannot be used (the file changed after it was checked).
[[noreturn]] void endrun(const std::string &why) {
    requestend({END_SCRIPT, 3, "", (why.empty() ? "event script ended before quit" : why) + "\n"});
}

enum lineresult { LINE_READ, LINE_END, LINE_TOOLONG, LINE_FAILED };

// Reads the script's next line into text, without its line end (LF or CR LF), and counts it.
// Stops reading a line as soon as it is known to be too long.
lineresult readline(std::string &text) {
    text.clear();
    ++scriptline;
    int c;
    while ((c = std::getc(script)) != EOF && c != '\n') {
        text += static_cast<char>(c);
        if (text.size() > LINE_LIMIT + 1) return LINE_TOOLONG;
    }
    if (c == EOF && std::ferror(script)) return LINE_FAILED;
    if (c == EOF && text.empty()) return LINE_END;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    // A byte-order mark, as some editors save, is no part of the first line.
    if (scriptline == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    return text.size() > LINE_LIMIT ? LINE_TOOLONG : LINE_READ;
}

// Reads lines until one holds commands, which replace the previous ones; at the end of the
// script none are left. A line that cannot be read or used gives false and the reason.
bool readcommands(bool &nomouse, std::string &reason) {
    commands.clear();
    nextcommand = 0;
    std::string text;
    while (commands.empty()) {
        // Made only for a line that fails: a blank line costs no more than reading it.
        auto where = [] {
            return "event script " + scriptpath + " line " + std::to_string(scriptline);
        };
        switch (readline(text)) {
            case LINE_END:
                return true;
            case LINE_FAILED:
                reason = "cannot read event script " + scriptpath + ": " + std::strerror(errno);
                return false;
            case LINE_TOOLONG:
                reason = where() + ": longer than " + std::to_string(LINE_LIMIT) + " bytes";
                return false;
            case LINE_READ:
                break;
        }
        std::string error = parseline(text, scriptline, nomouse);
        if (!error.empty()) {
            reason = where() + ": " + error;
            return false;
        }
    }
    eventseen = true;
    return true;
}

void closescript() {
    if (script) std::fclose(script);
    script = nullptr;
}

// Goes back to the start of the script for the run.
void rewindscript() {
    commands.clear();
    nextcommand = 0;
    eventseen = false;
    scriptline = 0;
}

// One step of a wait: the clock moves to the next tick, or to the moment between that the
// program asked to be woken by, which spends no tick of the wait. A run never asking so moves
// a tick at a time.
void waitstep() {
    const int64_t next = tickstartns(now + 1);
    if (int64_t wake = wakeasked(nowns); wake && wake < next) {
        nowns = wake;
        return;
    }
    ++now;
    nowns = next;
    --waitleft;
}

void apply(const scriptcommand &c) {
    int x, y, b;
    mouseposition(&x, &y, &b);
    switch (c.kind) {
        case CMD_MOVE:
            mouseevent(c.x, c.y, buttons);
            break;
        case CMD_BUTTONS:
            buttons = c.y ? (buttons | c.x) : (buttons & ~c.x);
            mouseevent(x, y, buttons);
            break;
        case CMD_KEYS:
            for (int code : c.codes) keyevent(code);
            break;
        case CMD_WAIT:
            waitleft = c.x;
            if (waitleft > 0) waitstep();
            break;
        case CMD_CLOSE:
            closeanswer = c.x;
            closeevent();
            break;
        case CMD_DROP:
            dropevent(c.file.c_str());
            break;
        case CMD_CLIPPUT: {
            std::vector<uint8_t> data;
            std::string reason;
            // Larger than a paste takes, so that a script shows the refusal too.
            if (readwholefile(c.file.c_str(), 2 * CLIPBOARD_LIMIT, data, reason))
                clipboardtext.assign(data.begin(), data.end());
            else
                std::fprintf(stderr, "event script line %d: cannot read %s: %s\n", c.line,
                             c.file.c_str(), reason.c_str());
            break;
        }
        case CMD_CLIPSAVE: {
            std::string reason;
            if (!replacefile(c.file.c_str(),
                             reinterpret_cast<const uint8_t *>(clipboardtext.data()),
                             clipboardtext.size(), reason, nullptr))
                std::fprintf(stderr, "event script line %d: cannot write %s: %s\n", c.line,
                             c.file.c_str(), reason.c_str());
            break;
        }
        case CMD_TITLE: {
            std::string line = titletext + "\n", reason;
            if (!replacefile(c.file.c_str(), reinterpret_cast<const uint8_t *>(line.data()),
                             line.size(), reason, nullptr))
                std::fprintf(stderr, "event script line %d: cannot write %s: %s\n", c.line,
                             c.file.c_str(), reason.c_str());
            break;
        }
        case CMD_SHOT: {
            std::string reason;
            if (!writeshot(c.file.c_str(), reason))
                std::fprintf(stderr, "event script line %d: cannot write %s: %s\n", c.line,
                             c.file.c_str(), reason.c_str());
            break;
        }
    }
}

bool scriptstart(std::string &reason) {
    const char *path = std::getenv("PIXOMAT_SCRIPT");
    scriptpath = path ? path : "";
    rewindscript();
    quiet.restart();
    now = 0;
    nowns = 0;
    waitleft = 0;
    buttons = 0;
    closeanswer = 0;
    clipboardtext.clear();
    titletext = "Pixomat";
    closescript();
    // A FIFO or a device would block the start or never end.
    std::string fault;
    if (path && !regularfile(path, fault)) {
        reason = "cannot read event script " + scriptpath + ": " + fault;
        return false;
    }
    // Opened without waiting and checked again, in case the name changed in between.
    int fd = open(scriptpath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        fault = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        fault = "Not a regular file";
    else if (!(script = fdopen(fd, "rb")))
        fault = std::strerror(errno);
    if (!script) {
        if (fd >= 0) close(fd);
        reason = "cannot read event script " + scriptpath + ": " + fault;
        return false;
    }
    bool nomouse = false;
    do {
        if (!readcommands(nomouse, reason)) {
            closescript();
            return false;
        }
    } while (!commands.empty());
    if (std::fseek(script, 0, SEEK_SET) != 0) {
        reason = "cannot read event script " + scriptpath + " again: " + std::strerror(errno);
        closescript();
        return false;
    }
    rewindscript();
    mouseattach(!nomouse);
    keyflush();
    return true;
}

void scriptstop() {
    closescript();
}

void scriptread(bool idle) {
    if (closeanswer && !closewaiting()) {
        keyevent(closeanswer);
        closeanswer = 0;
        return;
    }
    if (!quiet.read(idle)) return;
    quiet.restart();
    if (waitleft > 0) {
        waitstep();
        return;
    }
    if (nextcommand >= commands.size()) {
        bool nomouse = false;
        std::string reason;
        if (!readcommands(nomouse, reason)) endrun(reason);
        if (commands.empty()) endrun("");
    }
    apply(commands[nextcommand++]);
}

int32_t scriptticks() {
    return now;
}

int64_t scriptnanos() {
    return nowns;
}

void scriptwarp(int, int) {}

void scripttitle(const char *name, bool unsaved, const char *status) {
    titletext = windowtitle(name, unsaved, status);
}

void scriptsetclipboard(const std::string &text) {
    clipboardtext = text;
}

bool scriptgetclipboard(std::string &text, std::string &reason) {
    if (clipboardtext.size() > CLIPBOARD_LIMIT) {
        reason = clipboardtoolarge(clipboardtext.size());
        return false;
    }
    text = clipboardtext;
    return !text.empty();
}

bool scriptwanted() {
    const char *path = std::getenv("PIXOMAT_SCRIPT");
    return path && *path;
}

}  // namespace

const hostprocs scripthost = {.name = "script",
                              .wanted = scriptwanted,
                              .alone = true,
                              .start = scriptstart,
                              .stop = scriptstop,
                              .read = scriptread,
                              .ticks = scriptticks,
                              .nanos = scriptnanos,
                              .warp = scriptwarp,
                              .title = scripttitle,
                              .setclipboard = scriptsetclipboard,
                              .getclipboard = scriptgetclipboard};
