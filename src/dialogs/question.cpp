// Questions in a box over the middle of the screen. The box is as wide as its text and buttons
// need, up to most of the screen; what it covers comes back when it is answered.
#include <algorithm>
#include <cctype>

#include "dialogs/dialogs.h"
#include "platform/graphics.h"

namespace {
// A line of 66 characters at 8 pixels each takes 528 pixels, which with the 32 of side room makes
// a box 560 wide.
constexpr size_t TEXT_CHARS = 66;
constexpr int BUTTON_GAP = 8;
}  // namespace

// Gives back the index of the chosen button, or cancel as passed when the box is left by Esc or a
// close. There must be at least one button, since moving the focus divides by their count, and
// focus and cancel must not be negative, since the loop runs on while the answer is.
int askquestion(const char *title, const std::string &text,
                const std::vector<const char *> &buttons, int focus, int cancel) {
    std::vector<std::string> lines = wraptext(text, TEXT_CHARS);
    // Starts one gap short, so that three buttons count two gaps between them and none after the
    // last.
    int rowwidth = -BUTTON_GAP;
    for (const char *b : buttons) rowwidth += buttonwidth(b) + BUTTON_GAP;
    size_t widest = std::char_traits<char>::length(title) + 2;
    for (const auto &l : lines) widest = std::max(widest, l.size());
    int width = std::max(rowwidth, 8 * static_cast<int>(widest)) + 32;
    // One line of text gives 50 plus BUTTON_HEIGHT. The first 22 pixels are the offset at which
    // the text is drawn below, so the two must change together.
    int height = 12 + 10 + 10 * static_cast<int>(lines.size()) + 8 + BUTTON_HEIGHT + 10;
    int left = (SCREEN_WIDTH - width) / 2, top = (SCREEN_HEIGHT - height) / 2;
    int right = left + width - 1, bottom = top + height - 1;
    int buttontop = bottom - 9 - BUTTON_HEIGHT, buttonleft = left + (width - rowwidth) / 2;

    // The area must be saved before the panel is drawn over it, or the restore would put back the
    // box itself.
    savedarea covered;
    savearea(left, top, right, bottom, covered);
    drawpanel(left, top, right, bottom, title);
    for (size_t i = 0; i < lines.size(); ++i)
        drawtext(left + 16, top + 22 + 10 * static_cast<int>(i), 15, lines[i]);
    int count = static_cast<int>(buttons.size()), answer = -1;
    // Both the drawing and the click test take a button's place from here, so they cannot drift
    // apart.
    auto buttonat = [&](int i) {
        int x = buttonleft;
        for (int j = 0; j < i; ++j) x += buttonwidth(buttons[j]) + BUTTON_GAP;
        return x;
    };
    while (answer < 0) {
        for (int i = 0; i < count; ++i)
            drawbutton(buttonat(i), buttontop, buttonwidth(buttons[i]), buttons[i], i == focus);
        dialogevent e = dialogwait();
        if (e.kind == dialogevent::CLOSE) {
            answer = cancel;
        } else if (e.kind == dialogevent::CLICK) {
            // A click beside the buttons leaves the answer at -1 and the box stays up.
            for (int i = 0; i < count; ++i) {
                box b = {buttonat(i), buttontop, buttonat(i) + buttonwidth(buttons[i]) - 1,
                         buttontop + BUTTON_HEIGHT - 1};
                if (b.holds(e.x, e.y)) answer = i;
            }
        } else if (e.key == KEY_ESC) {
            answer = cancel;
        } else if (e.key == KEY_ENTER || e.key == ' ') {
            answer = focus;
        } else if (e.key == KEY_RIGHT || e.key == KEY_TAB) {
            focus = (focus + 1) % count;
        } else if (e.key == KEY_LEFT || e.key == KEY_SHIFT_TAB) {
            // Adds count - 1 instead of taking 1 away, as % of a negative number is negative in
            // C++: with three buttons, 0 goes to 2.
            focus = (focus + count - 1) % count;
        } else if (e.key < 256) {
            // A button's first letter in either case picks it; where two labels share a letter,
            // the later one wins.
            for (int i = 0; i < count; ++i)
                if (std::tolower(static_cast<unsigned char>(buttons[i][0])) == std::tolower(e.key))
                    answer = i;
        }
    }
    restorearea(covered);
    return answer;
}

int asksave(const char *name, const char *leaving) {
    // The answer is a position in the button list below, so the constants must follow its order.
    static_assert(ANSWER_SAVE == 0 && ANSWER_DISCARD == 1 && ANSWER_CANCEL == 2);
    return askquestion("Unsaved changes",
                       std::string("Save the changes to ") + name + " before " + leaving + "?",
                       {"Save", "Don't save", "Cancel"}, ANSWER_SAVE, ANSWER_CANCEL);
}

// Focus and cancel are both on button 1, so an Enter pressed without looking, Esc or a close all
// give false.
bool askreplace(const char *name) {
    return askquestion("Replace file", std::string(name) + " already exists. Replace it?",
                       {"Replace", "Cancel"}, 1, 1) == 0;
}

void tellfailure(const char *title, const std::string &reason) {
    askquestion(title, reason, {"OK"}, 0, 0);
}
