/*
 * Turns a key press into codes by testing modifier rules in order, the first match deciding.
 */
#include "hosts/common/keys.h"

#include "platform/keyboard.h"

namespace {

hostkeys codesof(int key) {
    hostkeys k = {0, {0, 0}, false};
    k.count = keybytes(key, k.code);
    return k;
}

}  // namespace

hostkeys keysfor(const keypress &press) {
    if (press.alt && press.fixed == KEY_ENTER) return {0, {0, 0}, true};
    if (press.shift && press.fixed == KEY_TAB) return codesof(KEY_SHIFT_TAB);
    // Ctrl wins over Shift when both are held.
    if (press.fixed)
        return codesof(press.ctrl    ? withctrl(press.fixed)
                       : press.shift ? withshift(press.fixed)
                                     : press.fixed);
    // Tested before Ctrl, so Ctrl+Alt+X sends what Alt+X does.
    if (press.alt && press.position) return codesof(altkey(press.position));
    if (press.ctrl && !press.alt) {
        if (press.letter >= 'a' && press.letter <= 'z') return codesof(ctrlkey(press.letter));
        // Reached when letter is 0 or outside a to z.
        if (press.position >= 'a' && press.position <= 'z') return codesof(ctrlkey(press.position));
    }
    return {0, {0, 0}, false};
}
