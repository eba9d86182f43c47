#!/usr/bin/env bash
# The icon file against a second editor and other programs, in real windows under a virtual X
# server with openbox. Two editors on one icon: the second asks in its window whether to open
# it read-only or anyway; opened anyway it saves, and the first editor's Alt+S then asks before
# overwriting and keeps the second's version as a recovery copy. A file replaced by cp while
# open: Alt+S asks, Cancel leaves the file and keeps it as a copy too. A state folder where no
# recovery copy can be written: Alt+X with unsaved changes asks instead of quitting, Cancel goes
# on and Don't save quits.
# Usage: disk_window.sh path/to/pixomat. Exits 77 (skipped) when the X tools or openbox are
# missing.
set -uo pipefail

pixomat=$(realpath "$1")
testname="disk window test"
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
needtools Xvfb openbox xdotool xwd xprop convert

work=$(mktemp -d)
trap 'stopall; chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT

unset PIXOMAT_SCRIPT PIXOMAT_ASPECT SDL_VIDEODRIVER WAYLAND_DISPLAY
export PIXOMAT_SCALE=1
export XDG_STATE_HOME=$work/state
copies=$XDG_STATE_HOME/pixomat

startxvfb 1024x768
startopenbox

# Light blue pixels in window $1: the title bar of the editor's own screens adds thousands to
# the few of the panel's title.
lightblue() {
    local n
    n=$(xwd -silent -id "$1" 2>/dev/null | convert xwd:- -fill black +opaque "#5555FF" \
        -fill white -opaque "#5555FF" -format "%[fx:round(mean*w*h)]" info: 2>/dev/null)
    echo "${n:-0}"
}
# Waits until window $1 shows a question (more than $2 light blue pixels).
asking() { (($(lightblue "$1") > $2 + 2000)); }
waitquestion() { waitfor 15 asking "$@"; }
notasking() { ! asking "$@"; }
# Waits until window $1 shows the editor's screen: the panel's title is light blue.
painted() { (($(lightblue "$1") > 0)); }
waitpainted() { waitfor 15 painted "$1" || fail "window $1 shows nothing"; }
# The visible window of process $1.
shown() { w=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1); [[ -n $w ]]; }
windowof() {
    local w
    waitfor 20 shown "$1"
    echo "$w"
}
# Keys to window $1, made active first so that they reach it.
keys() {
    local w=$1
    shift
    xdotool windowactivate --sync "$w" 2>/dev/null
    xdotool key --clearmodifiers "$@"
    sleep 0.3
}
# A click on cell (col, row) of an 8 x 8 icon in window $1 (350 screen rows in 480), repeated
# until the title shows the unsaved mark.
draw() {
    local w=$1 x y
    x=$(awk -v c="$2" 'BEGIN { print int(47 + c * 43.5 + 21.75) }')
    y=$(awk -v r="$3" 'BEGIN { print int((1 + r * 43.5 + 21.75) * 480 / 350) }')
    xdotool windowactivate --sync "$w" 2>/dev/null
    for _ in $(seq 20); do
        xdotool mousemove --window "$w" "$x" "$y" click 1
        sleep 0.2
        [[ $(xdotool getwindowname "$w") == "*"* ]] && return 0
    done
    fail "no unsaved changes after a click in $(xdotool getwindowname "$w")"
}
# Waits for process $1 to end, its exit status then in status; fails when it goes on.
gone() { ! kill -0 "$1" 2>/dev/null; }
ended() {
    if ! waitfor 15 gone "$1"; then
        fail "$2: the editor did not end"
        return 1
    fi
    wait "$1"
    status=$?
    ((status == 0)) || fail "$2: status $status"
}
# A blank 8 x 8 icon file, as a headless editor saves one.
blankicon() {
    (cd "$(dirname "$1")" && printf 'key alt+s\nkey alt+x\n' >blank.txt &&
        PIXOMAT_SCRIPT=blank.txt "$pixomat" "$(basename "$1")" 8 8 >/dev/null && rm blank.txt)
}

# 1. Two editors on T.ICO.
blankicon "$work/T.ICO"
(cd "$work" && exec "$pixomat" T.ICO) >"$work/a.out" 2>"$work/a.err" &
first=$!
pids+=($first)
a=$(windowof "$first")
[[ -n $a ]] || fail "the first editor shows no window"
waitpainted "$a"
quiet=$(lightblue "$a")
compgen -G "$copies/T.ICO-*.lock" >/dev/null || fail "the first editor holds no lock: $(ls "$copies" 2>&1)"
(cd "$work" && exec "$pixomat" T.ICO) >"$work/b.out" 2>"$work/b.err" &
second=$!
pids+=($second)
b=$(windowof "$second")
[[ -n $b ]] || fail "the second editor shows no window"
waitquestion "$b" "$quiet" || fail "the second editor does not say the icon is open elsewhere"
keys "$b" o
waitfor 10 notasking "$b" "$quiet" || fail "the question stays after Open anyway"
draw "$b" 5 5
keys "$b" alt+s
theirs=$(md5sum <"$work/T.ICO")
keys "$b" alt+x
ended "$second" "the second editor's Alt+X after its save"
draw "$a" 2 2
keys "$a" alt+s
waitquestion "$a" "$quiet" || fail "the first editor's Alt+S does not ask about the changed file"
[[ $(md5sum <"$work/T.ICO") == "$theirs" ]] || fail "the file was replaced before the answer"
kept=no
for f in "$copies"/T-*.ICO; do [[ -f $f && $(md5sum <"$f") == "$theirs" ]] && kept=yes; done
[[ $kept == yes ]] || fail "the second editor's version is not kept: $(ls "$copies")"
keys "$a" o
[[ $(md5sum <"$work/T.ICO") != "$theirs" ]] || fail "Overwrite did not save"
[[ $(windowname "$a") == "T.ICO - Pixomat" ]] || fail "after Overwrite the title is $(windowname "$a")"
keys "$a" alt+x
ended "$first" "the first editor's Alt+X after its save"
compgen -G "$copies/*.lock" >/dev/null && fail "a lock is left: $(ls "$copies")"

# 2. cp over the open icon, then Alt+S and Cancel; Alt+X then quits at once, the copy safe.
blankicon "$work/C.ICO"
cp "$work/T.ICO" "$work/OTHER.ICO"
(cd "$work" && exec "$pixomat" C.ICO) >"$work/c.out" 2>"$work/c.err" &
editor=$!
pids+=($editor)
c=$(windowof "$editor")
waitpainted "$c"
draw "$c" 3 3
cp "$work/OTHER.ICO" "$work/C.ICO"
keys "$c" alt+s
waitquestion "$c" "$quiet" || fail "Alt+S after cp does not ask"
keys "$c" Escape
cmp -s "$work/OTHER.ICO" "$work/C.ICO" || fail "Cancel: the file copied in was replaced"
# Among the copies of C.ICO (the live copy of the drawing too) is the file copied in.
kept=no
for f in "$copies"/C-*.ICO; do cmp -s "$f" "$work/OTHER.ICO" && kept=yes; done
[[ $kept == yes ]] || fail "Cancel: the file copied in is not kept as a copy"
keys "$c" alt+x
if ended "$editor" "Alt+X with unsaved changes and a safe copy"; then
    grep -q "The unsaved drawing is kept in" "$work/c.err" || fail "no recovery copy named: $(cat "$work/c.err")"
fi

# 3. No recovery copy can be written: the state folder is read-only (root writes anywhere, so
# for root a file stands where the folder would go).
export XDG_STATE_HOME=$work/readonly
mkdir -p "$XDG_STATE_HOME"
if ((EUID == 0)); then
    : >"$XDG_STATE_HOME/pixomat"
else
    chmod a-w "$XDG_STATE_HOME"
fi
(cd "$work" && exec "$pixomat" D.ICO 8 8) >"$work/d.out" 2>"$work/d.err" &
editor=$!
pids+=($editor)
d=$(windowof "$editor")
waitpainted "$d"
draw "$d" 4 4
# The copy that cannot be written is told once, in a box, when the drawing pauses.
waitquestion "$d" "$quiet" || fail "the failed recovery copy is not told on screen"
grep -q "^Unable to write the recovery copy " "$work/d.err" || fail "no reason on standard error: $(cat "$work/d.err")"
keys "$d" Return
waitfor 15 notasking "$d" "$quiet" || fail "the box of the failed recovery copy stays after Enter"
keys "$d" alt+x
waitquestion "$d" "$quiet" || fail "Alt+X without a recovery copy does not ask"
kill -0 "$editor" 2>/dev/null || fail "Alt+X without a recovery copy quit at once"
keys "$d" Escape
kill -0 "$editor" 2>/dev/null || fail "Cancel ended the editor"
(($(lightblue "$d") > quiet + 2000)) && fail "the question stays after Cancel"
keys "$d" alt+x
waitquestion "$d" "$quiet" || fail "the second Alt+X does not ask"
keys "$d" d
ended "$editor" "Don't save"
[[ -e $work/D.ICO ]] && fail "Don't save wrote D.ICO"

((failures == 0)) || { echo "disk window test: $failures failures" >&2; exit 1; }
echo "disk window test: passed"
