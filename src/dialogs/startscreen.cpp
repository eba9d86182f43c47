// The start screen, over the whole screen. Its parts take the focus in turn (Tab, Shift+Tab;
// Up and Down outside the lists): the name, width and height fields, the common sizes, Create,
// the recent icons, the recovered drawings, Browse and the way out. It returns what the user
// chose; opening it is the editor's business, which shows the screen again with the reason when
// the open fails.
#include <algorithm>
#include <cstdlib>

#include "dialogs/dialogs.h"
#include "image/iconfile.h"
#include "platform/endrequest.h"
#include "platform/graphics.h"

namespace {

// The order of the values is the focus order and the order in which a click is tested. The gap
// between P_SIZE16 (3) and P_SIZE64 (7) leaves 4, 5 and 6 for the sizes 24, 32 and 48, which are
// reached by arithmetic. The text fields stay first, because the click code takes anything above
// P_HEIGHT as a part that acts.
enum part {
    P_NAME,
    P_WIDTH,
    P_HEIGHT,
    P_SIZE16,
    P_SIZE64 = P_SIZE16 + 4,
    P_CREATE,
    P_RECENT,
    P_RECOVERED,
    P_BROWSE,
    P_LEAVE,
    P_COUNT
};

// Indexed by part minus P_SIZE16, so the five entries must match the range up to P_SIZE64 and the
// loop in drawstart.
const char *const SIZES[] = {"16", "24", "32", "48", "64"};
constexpr int ROW = 10, RECENT_TOP = 92, RECENT_ROWS = 9, RECOVERED_TOP = 212, RECOVERED_ROWS = 6,
              FOOT = 336;

// What the screen shows between events. The offer is held by reference and must outlive the state;
// recent and recovered are the selected indexes into its lists. The scroll position is not kept,
// as it follows from the selection.
struct startstate {
    const startoffer &offer;
    std::string name, width = "32", height = "32", reason;
    int focus = P_NAME, recent = 0, recovered = 0;
};

// The area of a part, with its right and bottom edges included. Drawing takes its positions from
// here and clicks are tested against it, but drawstart repeats the top coordinates of fields and
// buttons as numbers, so moving a row means changing both.
box partbox(int p) {
    if (p == P_NAME) return {112, 24, 112 + 8 * 48 + 7, 24 + BUTTON_HEIGHT - 1};
    if (p == P_WIDTH) return {112, 44, 112 + 8 * 5 + 7, 44 + BUTTON_HEIGHT - 1};
    if (p == P_HEIGHT) return {248, 44, 248 + 8 * 5 + 7, 44 + BUTTON_HEIGHT - 1};
    if (p >= P_SIZE16 && p <= P_SIZE64) {
        // The buttons stand 40 pixels apart: 48 is the fourth, so it starts at 320 + 3 * 40 = 440.
        int x = 320 + (p - P_SIZE16) * 40;
        return {x, 44, x + buttonwidth("16") - 1, 44 + BUTTON_HEIGHT - 1};
    }
    if (p == P_CREATE) return {528, 44, 528 + buttonwidth("Create") - 1, 44 + BUTTON_HEIGHT - 1};
    if (p == P_RECENT) return {16, RECENT_TOP, 623, RECENT_TOP + ROW * RECENT_ROWS - 1};
    if (p == P_RECOVERED) return {16, RECOVERED_TOP, 623, RECOVERED_TOP + ROW * RECOVERED_ROWS - 1};
    if (p == P_BROWSE)
        return {16, 300, 16 + buttonwidth("Browse folders") - 1, 300 + BUTTON_HEIGHT - 1};
    return {160, 300, 160 + buttonwidth("Cancel") - 1, 300 + BUTTON_HEIGHT - 1};
}

// An empty list can neither be stepped to nor clicked. take() and the Del key rely on this when
// they index a list without checking it.
bool usable(const startstate &s, int p) {
    if (p == P_RECENT) return !s.offer.recent.empty();
    if (p == P_RECOVERED) return !s.offer.recovered.empty();
    return true;
}

void drawlist(const startstate &s, int p, const std::vector<std::string> &rows, int selected,
              int shown, const char *empty) {
    box b = partbox(p);
    setfillstyle(SOLID_FILL, 0);
    bar(b.left, b.top, b.right, b.bottom);
    setcolor(s.focus == p ? 14 : 7);
    rectangle(b.left - 2, b.top - 2, b.right + 2, b.bottom + 2);
    if (rows.empty()) drawtext(b.left + 4, b.top + 1, 8, empty);
    // Scrolls just far enough to keep the selection in view as the last row: with 9 rows shown and
    // row 11 selected, rows 3 to 11 appear. The click code in startscreen repeats this formula and
    // must change with it.
    int first = selected >= shown ? selected - shown + 1 : 0;
    for (int i = first; i < static_cast<int>(rows.size()) && i < first + shown; ++i) {
        int y = b.top + (i - first) * ROW;
        bool mark = i == selected && s.focus == p;
        if (mark) {
            setfillstyle(SOLID_FILL, 3);
            bar(b.left, y, b.right, y + ROW - 1);
        }
        drawtext(b.left + 4, y + 1, mark ? 15 : 7, pathtail(rows[i], 75));
    }
}

// Keeps the order of the offer, one row an entry, so that a row's index is also the index of its
// drawing.
std::vector<std::string> recoveredrows(const startoffer &o) {
    std::vector<std::string> rows;
    for (const auto &r : o.recovered)
        rows.push_back(r.when + "  " + pathtail(r.shown.empty() ? r.icon : r.shown, 54));
    return rows;
}

// Paints everything anew from the state, so the event code changes the state and leaves the
// drawing to the next pass.
void drawstart(const startstate &s) {
    drawpanel(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1, "Pixomat 1.10 - Start");
    drawtext(16, 15, 14, "New icon");
    drawtext(16, 27, 15, "Name:");
    drawtext(16, 47, 15, "Width:");
    drawtext(176, 47, 15, "Height:");
    drawfield(partbox(P_NAME).left, 24, 48, s.name, s.focus == P_NAME);
    drawfield(partbox(P_WIDTH).left, 44, 5, s.width, s.focus == P_WIDTH);
    drawfield(partbox(P_HEIGHT).left, 44, 5, s.height, s.focus == P_HEIGHT);
    for (int i = 0; i < 5; ++i)
        drawbutton(partbox(P_SIZE16 + i).left, 44, buttonwidth("16"), SIZES[i],
                   s.focus == P_SIZE16 + i);
    drawbutton(partbox(P_CREATE).left, 44, buttonwidth("Create"), "Create", s.focus == P_CREATE);
    drawtext(16, 64, 7, "Any size up to " + iconmaxsize() + ".");
    drawtext(16, 80, 14, "Recent icons");
    drawlist(s, P_RECENT, s.offer.recent, s.recent, RECENT_ROWS, "(none yet)");
    drawtext(16, 200, 14, "Recovered drawings, newer than their icons");
    drawlist(s, P_RECOVERED, recoveredrows(s.offer), s.recovered, RECOVERED_ROWS, "(none)");
    drawbutton(partbox(P_BROWSE).left, 300, buttonwidth("Browse folders"), "Browse folders",
               s.focus == P_BROWSE);
    const char *leave = s.offer.iconopen ? "Cancel" : "Quit";
    drawbutton(partbox(P_LEAVE).left, 300, buttonwidth(leave), leave, s.focus == P_LEAVE);
    drawtext(320, 303, 8, "Tab: next  Enter: take  Esc: leave");
    if (s.focus == P_RECOVERED) drawtext(320, 288, 8, "Del: dismiss the recovered drawing");
    // Two lines at most are shown, at 324 and 334; the rest of a longer reason is dropped. A
    // reason stays until take() sets another.
    std::vector<std::string> lines = wraptext(s.reason, 76);
    for (size_t i = 0; i < lines.size() && i < 2; ++i)
        drawtext(16, FOOT - 12 + 10 * static_cast<int>(i), 12, lines[i]);
}

int step(const startstate &s, int from, int by) {
    int p = from;
    // Adding P_COUNT keeps the remainder from going negative: one back from P_NAME is (0 - 1 + 13)
    // % 13 = 12, P_LEAVE. The loop ends because the parts other than the lists are usable. With
    // both lists empty, Create steps straight to Browse.
    do p = (p + by + P_COUNT) % P_COUNT;
    while (!usable(s, p));
    return p;
}

// Takes 1 to high in at most three digits, so "032" passes as 32. On failure value is left as it
// was.
bool number(const std::string &text, int high, int16_t &value) {
    // The length is checked before the conversion, which keeps the number within what atoi and
    // int16_t can hold.
    if (text.empty() || text.size() > 3) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    int v = std::atoi(text.c_str());
    if (v < 1 || v > high) return false;
    value = static_cast<int16_t>(v);
    return true;
}

// What Enter or a click on a part does; true when the screen is done.
bool take(startstate &s, int p, startchoice &choice, std::string &folder) {
    // A common size fills both fields and leaves the screen open; the icon is made by a later
    // Create.
    if (p >= P_SIZE16 && p <= P_SIZE64) {
        s.width = s.height = SIZES[p - P_SIZE16];
        return false;
    }
    switch (p) {
        case P_NAME:
        case P_WIDTH:
        case P_HEIGHT:
        case P_CREATE:
            // Enter in any of the three fields does the same as Create, so the checks sit here and
            // not in the typing.
            if (s.name.empty()) {
                s.reason = "The new icon needs a name.";
                s.focus = P_NAME;
                return false;
            }
            // The width is stored before the height is checked, so choice.width may already be set
            // when the height is refused. The kind becomes NEW only after both pass.
            if (!number(s.width, ICON_MAX_WIDTH, choice.width) ||
                !number(s.height, ICON_MAX_HEIGHT, choice.height)) {
                s.reason = "Width 1 to " + std::to_string(ICON_MAX_WIDTH) + " and height 1 to " +
                           std::to_string(ICON_MAX_HEIGHT) + ".";
                return false;
            }
            choice.kind = startchoice::NEW;
            choice.name = s.name;
            return true;
        case P_RECENT:
            choice.kind = startchoice::OPEN;
            choice.name = s.offer.recent[s.recent];
            return true;
        case P_RECOVERED:
            choice.kind = startchoice::RESTORE;
            choice.name = s.offer.recovered[s.recovered].icon;
            choice.copy = s.offer.recovered[s.recovered].copy;
            return true;
        case P_BROWSE: {
            std::string chosen;
            // Backing out of the folder browser returns to the start screen with its fields
            // unchanged.
            if (!browsefolder(folder, false, "", chosen)) return false;
            choice.kind = startchoice::OPEN;
            choice.name = chosen;
            return true;
        }
        default:
            choice.kind = startchoice::LEAVE;
            return true;
    }
}

}  // namespace

startchoice startscreen(const startoffer &offer) {
    savedarea covered;
    savearea(0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1, covered);
    startstate s{offer, offer.name, "32", "32", offer.reason};
    if (!offer.fornew && !offer.recent.empty()) s.focus = P_RECENT;
    // Tested after the recent list, so a wanted recovered drawing wins the focus. The index is
    // held to the list: 5 with three entries becomes 2.
    if (!offer.fornew && offer.recoveredat >= 0 && !offer.recovered.empty()) {
        s.focus = P_RECOVERED;
        s.recovered = std::min(offer.recoveredat, static_cast<int>(offer.recovered.size()) - 1);
    }
    std::string folder = offer.folder;
    startchoice choice;
    for (bool done = false; !done;) {
        drawstart(s);
        dialogevent e = dialogwait(true);
        if (e.kind == dialogevent::DROP) {
            choice.kind = startchoice::OPEN;
            choice.name = e.path;
            break;
        }
        if (e.kind == dialogevent::CLOSE) {
            // The window is to close: the screen goes, and the request is the editor's.
            closeevent();
            choice.kind = startchoice::LEAVE;
            break;
        }
        if (e.kind == dialogevent::CLICK) {
            // The first usable part under the pointer gets the click, and the loop stops there.
            for (int p = 0; p < P_COUNT; ++p) {
                box b = partbox(p);
                if (!usable(s, p) || !b.holds(e.x, e.y)) continue;
                s.focus = p;
                if (p == P_RECENT || p == P_RECOVERED) {
                    // A click at y 125 in the recent list is row (125 - 92) / 10 = 3; scrolled to
                    // first = 3, it means entry 6.
                    int row = (e.y - b.top) / ROW,
                        count = p == P_RECENT ? static_cast<int>(offer.recent.size())
                                              : static_cast<int>(offer.recovered.size());
                    int shown = p == P_RECENT ? RECENT_ROWS : RECOVERED_ROWS;
                    int &sel = p == P_RECENT ? s.recent : s.recovered;
                    int first = sel >= shown ? sel - shown + 1 : 0;
                    // A click below the last entry gives the list the focus but opens nothing.
                    if (first + row >= count) break;
                    sel = first + row;
                }
                // A field just takes the focus; any other part acts at once, so a single click on
                // a list row opens or restores it.
                if (p > P_HEIGHT) done = take(s, p, choice, folder);
                break;
            }
            continue;
        }
        int k = e.key;
        bool inlist = s.focus == P_RECENT || s.focus == P_RECOVERED;
        // Null outside the text fields, which is how the keys below tell typing from pressing a
        // button.
        std::string *field = s.focus == P_NAME     ? &s.name
                             : s.focus == P_WIDTH  ? &s.width
                             : s.focus == P_HEIGHT ? &s.height
                                                   : nullptr;
        if (k == KEY_ESC) {
            choice.kind = startchoice::LEAVE;
            done = true;
        } else if (k == KEY_TAB || (k == KEY_DOWN && !inlist)) {
            s.focus = step(s, s.focus, 1);
        } else if (k == KEY_SHIFT_TAB || (k == KEY_UP && !inlist)) {
            s.focus = step(s, s.focus, -1);
        } else if (inlist && (k == KEY_UP || k == KEY_DOWN)) {
            int &sel = s.focus == P_RECENT ? s.recent : s.recovered;
            int count = s.focus == P_RECENT ? static_cast<int>(offer.recent.size())
                                            : static_cast<int>(offer.recovered.size());
            // The selection stops at both ends instead of wrapping or leaving the list.
            sel = k == KEY_UP ? (sel > 0 ? sel - 1 : 0) : (sel + 1 < count ? sel + 1 : sel);
        } else if (s.focus == P_RECOVERED && k == KEY_DEL) {
            const recoveredicon &r = offer.recovered[s.recovered];
            std::string text = "Remove the recovered drawing of " +
                               (r.shown.empty() ? r.icon : r.shown) + " from " + r.when +
                               "? It cannot be restored afterwards.";
            // Nothing is deleted here: answer 0 hands the copy's name to the caller as DISMISS,
            // and any other answer returns to the list.
            if (askquestion("Dismiss", text, {"Remove", "Keep"}, 1, 1) == 0) {
                choice.kind = startchoice::DISMISS;
                choice.copy = r.copy;
                done = true;
            }
        } else if (k == KEY_ENTER || (k == ' ' && !field)) {
            // A space presses buttons and list rows, but in a field it falls through to the typing
            // below.
            done = take(s, s.focus, choice, folder);
        } else if (field && k == KEY_BACKSPACE) {
            // pop_back on an empty string is undefined, hence the test.
            if (!field->empty()) field->pop_back();
        } else if (field && k >= 32 && k < 127) {
            // The name may grow to 255 characters, beyond the 48 the field is drawn for; width and
            // height take three digits, the most number() accepts.
            if (field == &s.name ? field->size() < 255
                                 : (k >= '0' && k <= '9' && field->size() < 3))
                *field += static_cast<char>(k);
        }
    }
    // Every way out of the loop leads here, so a new exit should break or set done, not return, or
    // the covered screen is not put back.
    restorearea(covered);
    return choice;
}
