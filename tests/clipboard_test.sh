#!/usr/bin/env bash
# The system clipboard in the window, under a virtual X server: Ctrl+A and Ctrl+C put the icon
# on the clipboard in the converter's text form, which another program (xclip) reads; text that
# another program put there comes back with Ctrl+V and is placed with Space at the cursor;
# Ctrl+Right then shifts the icon. A clipboard of 100 MB, which its holder (a background
# xclip) sends in pieces, is refused with a notice on screen and the reason on standard error;
# after a second xclip has taken the clipboard from it, a fresh editor given no input goes on
# running until it is told to quit. Every session says on standard error why it ended.
# Usage: clipboard_test.sh path/to/pixomat path/to/pixomat-convert. Exits 77 (skipped) when
# the X tools are missing.
set -uo pipefail

pixomat=$(realpath "$1")
convert=$(realpath "$2")
testname="clipboard test"
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
needtools Xvfb xdotool xclip xwd convert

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

grep -qx 'The editor ends: quit with Alt+X.' "$work/session.out" ||
    fail "the session did not say why it ended: $(cat "$work/session.out")"

# Light blue pixels in window $1: the title bar of a notice adds thousands.
lightblue() {
    local n
    n=$(xwd -silent -id "$1" 2>/dev/null | convert xwd:- -fill black +opaque "#5555FF" \
        -fill white -opaque "#5555FF" -format "%[fx:round(mean*w*h)]" info: 2>/dev/null)
    echo "${n:-0}"
}
# Starts an editor on a new icon NAME; sets session and wid.
startsession() {
    (cd "$work" && PIXOMAT_SCALE=2 exec "$pixomat" "$1" 16 16) >"$work/$1.out" 2>&1 &
    session=$!
    pids+=("$session")
    wid=$(timeout 10 xdotool search --sync --onlyvisible --pid "$session" | head -1)
    [[ -n $wid ]] || { fail "no window appeared for $1: $(cat "$work/$1.out")"; return 1; }
    xdotool windowfocus "$wid"
}
# Ends the session with Alt+X: status 0, and the reason said.
quitsession() {
    xdotool key --window "$wid" alt+x
    waitfor 15 ended || { fail "$1 did not quit on Alt+X"; kill "$session"; }
    wait "$session"
    local status=$?
    [[ $status -eq 0 ]] || fail "$1 ended with status $status: $(cat "$work/$1.out")"
    grep -qx 'The editor ends: quit with Alt+X.' "$work/$1.out" ||
        fail "$1 did not say why it ended: $(cat "$work/$1.out")"
}

# 100 MB on the clipboard, held by a background xclip, are refused on screen and on stderr.
head -c 100000000 /dev/zero | tr '\0' 7 | xclip -i -selection clipboard
startsession BIG.ICO && {
    before=$(lightblue "$wid")
    xdotool key --window "$wid" ctrl+v
    refused() { grep -q '^Not pasted: The clipboard holds [0-9]* bytes or more, more than the 1048576 bytes a paste takes\.$' "$work/BIG.ICO.out"; }
    waitfor 15 refused || fail "no refusal of the large clipboard on stderr: $(cat "$work/BIG.ICO.out")"
    shown() { (($(lightblue "$wid") > before + 2000)); }
    waitfor 15 shown || fail "no notice of the large clipboard on screen"
    xdotool key --window "$wid" Return
    quitsession BIG.ICO
}
# A second xclip takes the clipboard; a fresh editor with no input keeps running. The Alt+X
# that ended the last one can leave Alt and X held down in the server: that editor ended on
# the press, and xdotool, finding the window gone, ended before it released them. The server
# then repeats the X into the fresh editor, which must not take it for a press of its own.
echo 0F | xclip -i -selection clipboard
startsession FRESH.ICO && {
    if waitfor 8 ended; then
        wait "$session"
        fail "the fresh editor ended by itself with status $?: $(cat "$work/FRESH.ICO.out")"
    else
        xdotool keyup alt x
        quitsession FRESH.ICO
    fi
}

((failures == 0)) && echo "clipboard test: all passed"
((failures == 0))
