#!/usr/bin/env bash
# The window host end to end, under a virtual X server: a session driven with real pointer and
# key events (paint cells, step the colour with C, change the mode with Alt+M, save with Alt+S,
# quit with Alt+X) must save the expected icon, exit 0 and show the expected colours; a refused
# start must never map a window; and without a display start-up must fail with a graphics
# error. Usage: window_test.sh path/to/pixomat. Exits 77 (skipped) when the X tools are missing.
set -uo pipefail

pixomat=$(realpath "$1")
for tool in Xvfb xdotool xwd xev convert; do
    command -v "$tool" >/dev/null || { echo "window test: skipped, needs $tool" >&2; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The program runs in the window host as a user starts it: no event script, no forced video
# driver, the default picture shape.
unset PIXOMAT_SCRIPT PIXOMAT_ASPECT PIXOMAT_SCALE SDL_VIDEODRIVER WAYLAND_DISPLAY

# An X server on a free display; it writes the display's number when it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "window test: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")

# Every top-level window created and mapped on the display, as xev reports them.
xev -root -event substructure >"$work/xev.log" 2>/dev/null &
pids+=($!)
sleep 0.5
events() { grep -c "^$1 event" "$work/xev.log"; }

# The centre of cell (col, row) of an 8 x 8 icon in window pixels, at scale 2 with the 4:3
# stretch: screen x covers window columns 2x and 2x + 1, screen y starts at row y * 960 / 350.
cellinwindow() {
    awk -v c="$1" -v r="$2" 'BEGIN {
        x = int(47 + c * 43.5 + 21.75); y = int(1 + r * 43.5 + 21.75)
        printf "%d %d", 2 * x, int(y * 960 / 350) }'
}
screeninwindow() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%d %d", 2 * x, int(y * 960 / 350) }'; }

# 1. A refused start (no arguments) creates its hidden window but never maps it.
created=$(events CreateNotify)
mapped=$(events MapNotify)
(cd "$work" && "$pixomat") >"$work/refused.out" 2>&1
status=$?
sleep 0.5
[[ $status -eq 1 ]] || fail "refused start: exit status $status, expected 1"
grep -q "Syntax:" "$work/refused.out" || fail "refused start: no syntax text in: $(cat "$work/refused.out")"
(($(events CreateNotify) > created)) || fail "refused start: xev saw no window created (watcher not working?)"
(($(events MapNotify) == mapped)) || fail "refused start: a window was mapped"

# 2. Without a display start-up fails with a graphics error, before any file is made.
(cd "$work" && env -u DISPLAY "$pixomat" NODISP.ICO 8 8) >"$work/nodisplay.out" 2>&1
status=$?
[[ $status -eq 1 ]] || fail "no display: exit status $status, expected 1"
grep -q "Graphics error: " "$work/nodisplay.out" || fail "no display: no graphics error in: $(cat "$work/nodisplay.out")"
[[ ! -e $work/NODISP.ICO ]] || fail "no display: an icon file was written"

# 3. A session on a new 8 x 8 icon.
mapped=$(events MapNotify)
(cd "$work" && PIXOMAT_SCALE=2 exec "$pixomat" T.ICO 8 8) >"$work/session.out" 2>&1 &
session=$!
pids+=($session)
wid=$(timeout 10 xdotool search --sync --onlyvisible --name Pixomat | head -1)
if [[ -z $wid ]]; then
    fail "session: no window named Pixomat appeared"
    exit 1
fi
(($(events MapNotify) > mapped)) || fail "session: xev saw no window mapped"
xdotool getwindowname "$wid" | grep -q "T.ICO" || fail "session: title does not name the icon: $(xdotool getwindowname "$wid")"
geometry=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')
[[ $geometry == 1280x960 ]] || fail "session: window is $geometry, expected 1280x960 (scale 2, 4:3)"
xdotool windowfocus "$wid"

origin=$(xdotool getwindowgeometry "$wid" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')

clickcell() {
    xdotool mousemove --window "$wid" $(cellinwindow "$1" "$2") click 1
}

# The middle of the window pixels that show the centre of cell (col, row): where the editor
# puts the pointer after every key command.
cellwarp() {
    awk -v c="$1" -v r="$2" 'BEGIN {
        x = int(47 + c * 43.5 + 21.75); y = int(1 + r * 43.5 + 21.75)
        a = int(y * 960 / 350); b = int((y + 1) * 960 / 350)
        printf "%d %d", 2 * x, int((a + b - 1) / 2) }'
}

# A key command at cursor cell (col, row), with the xdotool arguments that give it; it waits
# for the editor's answer, the pointer put back on the cell's centre (moved off it before).
keycommand() {
    local col=$1 row=$2 want got
    shift 2
    xdotool mousemove --window "$wid" $(cellwarp "$col" "$row" | awk '{print $1 + 6, $2 + 6}')
    xdotool "$@"
    want=$(cellwarp "$col" "$row" | awk -v o="$origin" 'BEGIN {split(o, p, " ")} {print $1 + p[1], $2 + p[2]}')
    for _ in $(seq 50); do
        got=$(xdotool getmouselocation | awk '{sub("x:", "", $1); sub("y:", "", $2); print $1, $2}')
        [[ $got == "$want" ]] && return
        sleep 0.1
    done
    fail "key $*: the pointer is at $got, not at the cursor cell's centre $want"
}
typec() { for _ in $(seq "$3"); do keycommand "$1" "$2" type C; done; }

clickcell 0 0      # white (15)
typec 0 0 2        # 15 -> 0 -> 1
clickcell 7 0      # blue (1)
typec 7 0 3        # -> 4
clickcell 2 5      # red (4)
typec 2 5 8        # -> 12
keycommand 2 5 key alt+m
clickcell 0 7      # Line: the anchor
clickcell 5 7      # the line to (5, 7) in light red (12)
keycommand 5 7 key alt+s
for _ in $(seq 50); do [[ -s $work/T.ICO ]] && break; sleep 0.1; done

# Off the grid the cursor cell stays at (5, 7), blinking; the pointer's tip at (600, 200).
xdotool mousemove --window "$wid" $(screeninwindow 600 200)
sleep 0.5
xwd -id "$wid" -silent | convert xwd:- "$work/shot.png" || fail "session: no screenshot"
pixel() { convert "$work/shot.png" -format "%[hex:u.p{$1,$2}]" info:; }
checkcell() {
    local got
    got=$(pixel $(cellinwindow "$1" "$2"))
    [[ $got == "$3" ]] || fail "shot: cell ($1, $2) is $got, expected $3"
}
checkcell 0 0 FFFFFF
checkcell 7 0 0000AA
checkcell 2 5 AA0000
checkcell 0 7 FF5555
checkcell 3 7 FF5555
checkcell 4 4 000000
checkcell 6 7 000000
# The pointer's white body just below its tip, over the black panel.
got=$(pixel $(screeninwindow 601 203))
[[ $got == FFFFFF ]] || fail "shot: no pointer drawn at (601, 203): $got"

xdotool key alt+x
for _ in $(seq 100); do kill -0 "$session" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$session" 2>/dev/null; then
    fail "session: still running after Alt+X"
else
    wait "$session"
    status=$?
    [[ $status -eq 0 ]] || fail "session: exit status $status, expected 0; output: $(cat "$work/session.out")"
fi

# The icon: header words 7, 7; per row the plane rows 3, 2, 1, 0 (leftmost pixel in bit 7);
# two trailer bytes.
expected=$(awk 'BEGIN {
    for (i = 0; i < 64; ++i) pix[i] = 0
    pix[0 * 8 + 0] = 15; pix[0 * 8 + 7] = 1; pix[5 * 8 + 2] = 4
    for (c = 0; c <= 5; ++c) pix[7 * 8 + c] = 12
    printf "07000700"
    for (r = 0; r < 8; ++r)
        for (p = 3; p >= 0; --p) {
            b = 0
            for (c = 0; c < 8; ++c) if (int(pix[r * 8 + c] / 2 ^ p) % 2) b += 2 ^ (7 - c)
            printf "%02x", b
        }
    printf "0000\n" }')
actual=$(od -An -v -tx1 "$work/T.ICO" 2>/dev/null | tr -d ' \n')
[[ $actual == "$expected" ]] || fail "icon file: got $actual, expected $expected"

if ((failures)); then
    if [[ -e $work/shot.png ]]; then
        cp "$work/shot.png" window_test_shot.png && echo "window test: the window's picture is in $PWD/window_test_shot.png" >&2
    fi
    echo "window test: $failures failures" >&2
    exit 1
fi
echo "window test: passed"
