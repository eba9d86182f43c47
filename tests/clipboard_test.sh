#!/usr/bin/env bash
# The system clipboard in the window, under a virtual X server: Ctrl+A and Ctrl+C put the icon
# on the clipboard in the converter's text form, which another program (xclip) reads; text that
# another program put there comes back with Ctrl+V and is placed with Space at the cursor;
# Ctrl+Right then shifts the icon.
# Usage: clipboard_test.sh path/to/pixomat path/to/pixomat-convert. Exits 77 (skipped) when
# the X tools are missing.
set -uo pipefail

pixomat=$(realpath "$1")
convert=$(realpath "$2")
testname="clipboard test"
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
needtools Xvfb xdotool xclip

work=$(mktemp -d)
trap 'stopall; rm -rf "$work"' EXIT

unset PIXOMAT_SCRIPT PIXOMAT_ASPECT SDL_VIDEODRIVER WAYLAND_DISPLAY
export XDG_STATE_HOME=$work/state
startxvfb 1280x1024

# An 8 x 8 icon whose rows and columns all differ.
for r in 0 1 2 3 4 5 6 7; do
    line=
    for c in 0 1 2 3 4 5 6 7; do line+=$(printf %X $(((r * 5 + c * 3 + r * c) % 16))); done
    echo "$line"
done >"$work/icon.txt"
"$convert" "$work/icon.txt" "$work/T.ICO" || { echo "clipboard test: cannot make the icon" >&2; exit 1; }

# The centre of cell (col, row) of an 8 x 8 icon in window pixels, at scale 2 with the 4:3
# stretch.
cellinwindow() {
    awk -v c="$1" -v r="$2" 'BEGIN {
        x = int(47 + c * 43.5 + 21.75); y = int(1 + r * 43.5 + 21.75)
        printf "%d %d", 2 * x, int(y * 960 / 350) }'
}

(cd "$work" && PIXOMAT_SCALE=2 exec "$pixomat" T.ICO) >"$work/session.out" 2>&1 &
session=$!
pids+=($session)
wid=$(timeout 10 xdotool search --sync --onlyvisible --name Pixomat | head -1)
[[ -n $wid ]] || { echo "FAIL: no window appeared" >&2; exit 1; }
xdotool windowfocus "$wid"
sleep 0.3

# Out: the whole icon as text.
xdotool key ctrl+a ctrl+c
# The editor takes the keys in its own time: the clipboard is read until it holds the text.
holdsicon() {
    xclip -o -selection clipboard >"$work/out.txt" 2>"$work/xclip.err" &&
        cmp -s "$work/out.txt" "$work/icon.txt"
}
waitfor 15 holdsicon
cmp -s "$work/out.txt" "$work/icon.txt" ||
    fail "the clipboard holds $(od -c "$work/out.txt" | head -5), not the icon's text"

# In: a 3 x 2 picture from another program, placed with its top-left pixel at cell (2, 3).
printf '0F1\r\nA5c\r\n' | xclip -i -selection clipboard
xdotool key Escape
xdotool mousemove --window "$wid" $(cellinwindow 2 3)
sleep 0.3
xdotool key ctrl+v
sleep 0.3
xdotool key space
sleep 0.3
# Ctrl+Right reaches the editor as its own code: the whole icon shifts right, wrapping around.
xdotool key ctrl+Right
sleep 0.3
xdotool key alt+s
sleep 0.3
xdotool key alt+x
ended() { ! kill -0 "$session" 2>/dev/null; }
waitfor 15 ended
wait "$session"
status=$?
[[ $status -eq 0 ]] || fail "the session ended with status $status: $(cat "$work/session.out")"

awk 'NR == 4 { $0 = substr($0, 1, 2) "0F1" substr($0, 6) }
     NR == 5 { $0 = substr($0, 1, 2) "A5C" substr($0, 6) }
     { print substr($0, 8) substr($0, 1, 7) }' "$work/icon.txt" >"$work/want.txt"
"$convert" "$work/T.ICO" "$work/got.txt" || fail "cannot read the saved icon"
cmp -s "$work/got.txt" "$work/want.txt" ||
    fail "the saved icon is $(cat "$work/got.txt"), expected $(cat "$work/want.txt")"

((failures == 0)) && echo "clipboard test: all passed"
((failures == 0))
