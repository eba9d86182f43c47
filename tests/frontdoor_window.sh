#!/usr/bin/env bash
# The front door in a real window under a virtual X server with openbox: the start screen that
# the desktop entry's command shows, and the close question asked in the window itself. While
# the question is up for 5 s the window answers every ping of the window manager, so its title
# never gets "[Not Responding]", and it keeps showing the question; Cancel keeps the editor
# running, and Don't save then ends it. A session killed with kill -9 is restored from the
# start screen. A file dropped on the window opens, after the question when there are unsaved
# changes; a PNG dropped comes in as a new icon.
# Usage: frontdoor_window.sh path/to/pixomat path/to/wmping path/to/pixomat.desktop
# path/to/xdnddrop. Exits 77
# (skipped) when the X tools or openbox are missing.
set -uo pipefail

pixomat=$(realpath "$1")
wmping=$(realpath "$2")
desktop=$(realpath "$3")
xdnddrop=$(realpath "$4")
testname="front door window test"
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
needtools Xvfb openbox xdotool xwd xprop convert

work=$(mktemp -d)
trap 'stopall; rm -rf "$work"' EXIT

unset PIXOMAT_SCRIPT PIXOMAT_ASPECT SDL_VIDEODRIVER WAYLAND_DISPLAY
export PIXOMAT_SCALE=1
export XDG_STATE_HOME=$work/state

startxvfb 1024x768
startopenbox

# Light blue pixels in the window: the title bar of the editor's own screens adds thousands to
# the few of the panel's title.
lightblue() {
    local n
    n=$(xwd -silent -id "$wid" 2>/dev/null | convert xwd:- -fill black +opaque "#5555FF" \
        -fill white -opaque "#5555FF" -format "%[fx:round(mean*w*h)]" info: 2>/dev/null)
    echo "${n:-0}"
}
# The title as the window manager shows it (its visible name, else the window's own).
shownname() {
    local v
    v=$(xprop -id "$wid" _NET_WM_VISIBLE_NAME 2>/dev/null | sed -n 's/.* = "\(.*\)"$/\1/p')
    [[ -n $v ]] || v=$(xdotool getwindowname "$wid" 2>/dev/null)
    echo "$v"
}
# A key that ends the session: its window goes at the press, so xdotool's release finds no
# window and is sent again to the display, lest the key stay down for the next window.
lastkey() {
    xdotool key --window "$wid" "$1" 2>/dev/null
    xdotool keyup "$1" 2>/dev/null
}
# The editor of the session has ended; the title is the one given; the close question is shown
# (thousands more light blue pixels than before it was asked); a live copy of icon $1 exists,
# its name then in copy.
ended() { ! kill -0 "$session" 2>/dev/null; }
titleis() { [[ $(windowname "$wid") == "$1" ]]; }
asking() { (($(lightblue) > before + 2000)); }
notasking() { ! asking; }
# The start screen's light blue panel is up; the window takes drops.
startshown() { (($(lightblue) > 5000)); }
dropready() { xprop -id "$wid" XdndAware 2>/dev/null | grep -q '= '; }
livecopy() { copy=$(compgen -G "$XDG_STATE_HOME/pixomat/$1-*" | head -1); [[ -n $copy ]]; }
findwindow() {
    wid=$(timeout 10 xdotool search --sync --onlyvisible --name "$(titlepattern "$1")" | head -1)
    [[ -n $wid ]] || fail "no window named \"$1\" appeared"
}

# The desktop entry's command, as a launcher runs it without a file: the start screen.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[[ $exec_line == "pixomat --open %f" ]] || fail "the desktop entry runs \"$exec_line\""
command=${exec_line//%f/}
(cd "$work" && exec "$pixomat" ${command#pixomat }) >"$work/start.out" 2>&1 &
session=$!
pids+=($session)
findwindow "Pixomat"
if [[ -n $wid ]]; then
    waitfor 10 startshown || fail "the start screen is not shown"
    # Its Quit button, at (170, 305) of the screen: the window shows the screen's 350 rows
    # in 480.
    xdotool mousemove --window "$wid" 170 $((305 * 480 / 350)) click 1
    waitfor 15 ended
    kill -0 "$session" 2>/dev/null && fail "Quit on the start screen did not quit"
fi

# The close question, left open for 5 s.
(cd "$work" && exec "$pixomat" Q.ICO 8 8) >"$work/q.out" 2>"$work/q.err" &
session=$!
pids+=($session)
findwindow "Q.ICO - Pixomat"
# A cell drawn (the click repeated until the window has taken it) makes unsaved changes.
for _ in $(seq 20); do
    xdotool mousemove --window "$wid" 60 60 click 1
    sleep 0.2
    [[ $(windowname "$wid") == "*Q.ICO - Pixomat" ]] && break
done
[[ $(windowname "$wid") == "*Q.ICO - Pixomat" ]] || fail "no unsaved changes after a click"
before=$(lightblue)
"$wmping" close "$wid" || fail "wmping close failed"
waitfor 15 asking
(($(lightblue) > before + 2000)) || fail "close: no question in the window"
slowest=$("$wmping" ping "$wid" 5) || fail "a ping went unanswered while the question was up: $slowest"
echo "slowest answer to a ping while asking: ${slowest} ms"
[[ $(shownname) == *"Not Responding"* ]] && fail "the title became \"$(shownname)\""
(($(lightblue) > before + 2000)) || fail "the question is no longer shown after 5 s"
xdotool key --window "$wid" Escape
waitfor 10 notasking || fail "the question is still shown after Cancel"
kill -0 "$session" 2>/dev/null || fail "Cancel ended the editor"
[[ $(windowname "$wid") == "*Q.ICO - Pixomat" ]] || fail "the title after Cancel: $(windowname "$wid")"
"$wmping" close "$wid"
waitfor 15 asking
lastkey d
waitfor 15 ended
if kill -0 "$session" 2>/dev/null; then
    fail "Don't save did not end the editor"
else
    wait "$session"
    status=$?
    ((status == 0)) || fail "Don't save: status $status"
    grep -q "The unsaved drawing is kept in" "$work/q.err" || fail "no recovery copy named: $(cat "$work/q.err")"
fi

# A window session killed with kill -9 leaves its live recovery copy; the start screen offers
# it among the recovered drawings, and restoring and saving it gives the drawing back.
printf 'key alt+s\nkey alt+x\n' >"$work/save.txt"
(cd "$work" && PIXOMAT_SCRIPT=save.txt "$pixomat" K.ICO 8 8 >/dev/null 2>&1)
(cd "$work" && exec "$pixomat" --open K.ICO) >"$work/k.out" 2>"$work/k.err" &
session=$!
pids+=($session)
findwindow "K.ICO - Pixomat"
for _ in $(seq 20); do
    xdotool mousemove --window "$wid" 200 200 click 1
    sleep 0.2
    [[ $(windowname "$wid") == "*K.ICO - Pixomat" ]] && break
done
copy=""
waitfor 15 livecopy K
kill -9 "$session"
wait "$session" 2>/dev/null
if [[ -z $copy ]]; then
    fail "the killed session left no recovery copy"
else
    cp "$copy" "$work/drawing.ICO"
    cmp -s "$work/drawing.ICO" "$work/K.ICO" && fail "the copy equals the saved file"
    (cd "$work" && exec "$pixomat" --open) >"$work/r.out" 2>"$work/r.err" &
    session=$!
    pids+=($session)
    findwindow "Pixomat"
    waitfor 10 startshown || fail "the start screen is not shown"
    # The recent list has the focus; Tab goes to the recovered drawings, Enter restores.
    xdotool key --window "$wid" Tab Return
    waitfor 15 titleis "*K.ICO - Pixomat"
    [[ $(windowname "$wid") == "*K.ICO - Pixomat" ]] ||
        fail "restored: the title is \"$(windowname "$wid")\""
    xdotool key --window "$wid" alt+s
    waitfor 15 titleis "K.ICO - Pixomat"
    cmp -s "$work/drawing.ICO" "$work/K.ICO" || fail "the restored and saved icon differs from the drawing"
    [[ -e $copy ]] && fail "the save left the recovery copy"
    lastkey alt+x
    waitfor 15 ended
    kill -0 "$session" 2>/dev/null && fail "Alt+X did not end the restored session"
fi

# Files dropped on the window (an XDND drop, as from a file manager) open at once, the icon
# before them kept open with its changes.
cp "$work/K.ICO" "$work/E.ICO"
(cd "$work" && exec "$pixomat" D.ICO 8 8) >"$work/d.out" 2>"$work/d.err" &
session=$!
pids+=($session)
findwindow "D.ICO - Pixomat"
waitfor 10 dropready || fail "the window does not take drops"
"$xdnddrop" "$wid" "$work/K.ICO" || fail "the drop of K.ICO was not taken"
waitfor 15 titleis "K.ICO - Pixomat"
[[ $(windowname "$wid") == "K.ICO - Pixomat" ]] ||
    fail "dropped K.ICO: the title is \"$(windowname "$wid")\""
for _ in $(seq 20); do
    xdotool mousemove --window "$wid" 300 300 click 1
    sleep 0.2
    [[ $(windowname "$wid") == "*K.ICO - Pixomat" ]] && break
done
"$xdnddrop" "$wid" "$work/E.ICO" || fail "the drop of E.ICO was not taken"
waitfor 15 titleis "E.ICO - Pixomat"
[[ $(windowname "$wid") == "E.ICO - Pixomat" ]] ||
    fail "dropped E.ICO: the title is \"$(windowname "$wid")\""
# K.ICO stays open beside it, its changes kept: dropped again, it is switched to.
"$xdnddrop" "$wid" "$work/K.ICO" || fail "the second drop of K.ICO was not taken"
waitfor 15 titleis "*K.ICO - Pixomat"
[[ $(windowname "$wid") == "*K.ICO - Pixomat" ]] ||
    fail "K.ICO dropped again: the title is \"$(windowname "$wid")\""
"$xdnddrop" "$wid" "$work/E.ICO" || fail "the second drop of E.ICO was not taken"
waitfor 15 titleis "E.ICO - Pixomat"
# A PNG dropped comes in as a new icon named after it, unsaved until Alt+S writes it.
convert -size 6x4 xc:black -fill '#55FF55' -draw 'point 1,2' "$work/arrow.png"
"$xdnddrop" "$wid" "$work/arrow.png" || fail "the drop of arrow.png was not taken"
waitfor 15 titleis "*ARROW.ICO - Pixomat"
[[ $(windowname "$wid") == "*ARROW.ICO - Pixomat" ]] ||
    fail "dropped arrow.png: the title is \"$(windowname "$wid")\""
xdotool key --window "$wid" alt+s
waitfor 15 test -s "$work/ARROW.ICO"
[[ -s $work/ARROW.ICO ]] || fail "Alt+S did not write the icon of the dropped arrow.png"
lastkey alt+x
waitfor 15 ended

((failures == 0)) || { echo "front door window test: $failures failures" >&2; exit 1; }
echo "front door window test: passed"
