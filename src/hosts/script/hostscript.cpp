// The event-script host: runs the editor without a display, from a script of input events
// named by PIXOMAT_SCRIPT. The whole script is read and checked when graphics starts. The
// clock is virtual and moves only in `wait`. The host watches the program's reads: a read is
// idle when it finds nothing new (no key waiting, or the same pointer report as the previous
// read). After four idle reads in a row the program has finished reacting, and the next command
// takes effect: a pointer move or button change, keys queued, one tick of a wait, or a shot of
// the framebuffer. When the script is exhausted and the program is idle again, the run ends
// with exit status 3.
#include "hosts/script/hostscript.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/script/shot.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace {

enum commandkind { CMD_MOVE, CMD_BUTTONS, CMD_KEYS, CMD_WAIT, CMD_SHOT };

struct scriptcommand {
    commandkind kind;
    int x = 0, y = 0;        // CMD_MOVE: the position; CMD_BUTTONS: x = button bit, y = down
    std::vector<int> codes;  // CMD_KEYS: the codes queued at once
    std::string file;        // CMD_SHOT
    int line = 0;
};

// Idle reads in a row after which the next command takes effect. After a one-byte key the
// program's second kbhit already finds nothing, so a smaller count could act too early.
constexpr int IDLE_READS = 4;

std::vector<scriptcommand> commands;
size_t nextcommand;
int idlereads;
int32_t now;
int waitleft;
int buttons;

bool parsenumber(const std::string &word, int low, int high, int &value) {
    if (word.empty() || word.size() > 6) return false;
    for (char c : word)
        if (c < '0' || c > '9') return false;
    value = std::atoi(word.c_str());
    return value >= low && value <= high;
}

// The codes one typed key produces: a character, or 0 and a scan code for an extended key.
bool parsekey(const std::string &word, std::vector<int> &codes) {
    static const struct {
        const char *name;
        int code;
        bool extended;
    } named[] = {{"space", 32, false}, {"enter", 13, false},    {"esc", 27, false},
                 {"tab", 9, false},    {"backspace", 8, false}, {"up", 72, true},
                 {"down", 80, true},   {"left", 75, true},      {"right", 77, true},
                 {"home", 71, true},   {"end", 79, true},       {"pgup", 73, true},
                 {"pgdn", 81, true},   {"ins", 82, true},       {"del", 83, true}};
    if (word.size() == 1 && word[0] > ' ' && word[0] < 127) {
        codes.push_back(static_cast<unsigned char>(word[0]));
        return true;
    }
    for (const auto &k : named) {
        if (word == k.name) {
            if (k.extended) codes.push_back(0);
            codes.push_back(k.code);
            return true;
        }
    }
    int f;
    if (word.size() >= 2 && word[0] == 'f' && parsenumber(word.substr(1), 1, 10, f)) {
        codes.push_back(0);
        codes.push_back(58 + f);
        return true;
    }
    if (word.size() == 5 && word.compare(0, 4, "alt+") == 0 && altscancode(word[4])) {
        codes.push_back(0);
        codes.push_back(altscancode(word[4]));
        return true;
    }
    return false;
}

int buttonbit(const std::string &word) {
    if (word == "left") return 1;
    if (word == "right") return 2;
    if (word == "middle") return 4;
    return 0;
}

// Parses one line into commands; returns an error text, empty when the line is good.
std::string parseline(const std::string &text, int lineno, bool &nomouse) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty() || words[0][0] == '#') return "";
    const std::string &verb = words[0];
    scriptcommand c;
    c.line = lineno;
    size_t args = words.size() - 1;
    if (verb == "mouse" && args == 1 && words[1] == "none") {
        if (!commands.empty()) return "\"mouse none\" must come before the first event";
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
        if (!c.x) return "unknown button \"" + words[1] + "\"";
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
            if (!parsekey(words[i], c.codes)) return "unknown key \"" + words[i] + "\"";
        commands.push_back(c);
        return "";
    }
    if (verb == "wait" && args == 1) {
        if (!parsenumber(words[1], 0, 999999, c.x)) return "the tick count must be a number";
        c.kind = CMD_WAIT;
        commands.push_back(c);
        return "";
    }
    if (verb == "shot" && args == 1) {
        c.kind = CMD_SHOT;
        c.file = words[1];
        commands.push_back(c);
        return "";
    }
    return "cannot understand \"" + text + "\"";
}

void endrun() {
    std::fflush(stdout);
    std::fputs("event script ended before quit\n", stderr);
    std::exit(3);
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
            if (c.x > 0) {
                ++now;
                waitleft = c.x - 1;
            }
            break;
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
    commands.clear();
    nextcommand = 0;
    idlereads = 0;
    now = 0;
    waitleft = 0;
    buttons = 0;
    // A FIFO or a device would block the start or never end.
    std::string fault;
    if (path && !regularfile(path, fault)) {
        reason = std::string("cannot read event script ") + path + ": " + fault;
        return false;
    }
    std::ifstream in(path ? path : "");
    if (!in) {
        reason = std::string("cannot read event script ") + (path ? path : "") + ": " +
                 std::strerror(errno);
        return false;
    }
    bool nomouse = false;
    int lineno = 0;
    for (std::string text; std::getline(in, text);) {
        ++lineno;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::string error = parseline(text, lineno, nomouse);
        if (!error.empty()) {
            reason = std::string("event script ") + path + " line " + std::to_string(lineno) +
                     ": " + error;
            return false;
        }
    }
    if (in.bad()) {
        reason = std::string("cannot read event script ") + path;
        return false;
    }
    mouseattach(!nomouse);
    keyflush();
    return true;
}

void scriptstop() {}

void scriptread(bool idle) {
    if (!idle) {
        idlereads = 0;
        return;
    }
    if (++idlereads < IDLE_READS) return;
    idlereads = 0;
    if (waitleft > 0) {
        ++now;
        --waitleft;
        return;
    }
    if (nextcommand >= commands.size()) endrun();
    apply(commands[nextcommand++]);
}

int32_t scriptticks() {
    return now;
}

void scriptwarp(int, int) {}

void scripttitle(const char *) {}

bool scriptwanted() {
    const char *path = std::getenv("PIXOMAT_SCRIPT");
    return path && *path;
}

}  // namespace

const hostprocs scripthost = {"script",   scriptwanted, scriptstart, scriptstop,
                              scriptread, scriptticks,  scriptwarp,  scripttitle};
