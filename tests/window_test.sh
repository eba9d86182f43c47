#!/usr/bin/env bash
# The window host end to end, under a virtual X server, one section at a time (each its own
# ctest entry and its own X server): refused (a refused start never maps a window), nodisplay
# (without a display start-up fails with one plain message), session (a session driven with
# real pointer and key events: paint cells, step the colour with C, change the mode with Alt+M,
# save with Alt+S, quit with Alt+X; the expected icon, exit 0, the expected colours, the pointer
# in sight while a button is held, full screen and back without a window manager), clamp (the
# starting size fits the desktop), stroke (a fast stroke in Paint paints every cell it
# crosses), close (the close request as wmclose sends it like a window manager: without unsaved
# changes it quits, with them the message box asks, and Cancel, Don't save and Save do what they
# say; the title marks unsaved changes; SIGTERM, kill -9 and a lost display leave a recovery
# copy equal to the drawing), laptop (the starting size on a small desktop), lostdisplay (a lost
# display ends the editor through its shutdown) and windowmanager (under openbox full screen
# works and 50 starts and quits end without an X error). Every wait is for a condition (a
# window mapped, a pixel changed, a file written) within a time limit.
# Usage: window_test.sh path/to/pixomat path/to/wmclose [SECTION] (all sections without one).
# Exits 77 (skipped) when the X tools are missing; windowmanager is skipped without openbox.
set -uo pipefail

pixomat=$(realpath "$1")
wmclose=${2:-}
section=${3:-all}
testname="window test"
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
[[ -n $wmclose ]] || { echo "window test: skipped, needs wmclose (built with libX11)" >&2; exit 77; }
needtools Xvfb xdotool xwd xev xwininfo convert

work=$(mktemp -d)
# Each section ends what it started (X servers, the window manager, editors still running).
trap 'stopall; rm -rf "$work"' EXIT

# The program runs in the window host as a user starts it: no event script, no forced video
# driver, the default picture shape.
unset PIXOMAT_SCRIPT PIXOMAT_ASPECT PIXOMAT_SCALE SDL_VIDEODRIVER WAYLAND_DISPLAY
# Recovery copies go to the test's own state directory.
export XDG_STATE_HOME=$work/state
copies=$XDG_STATE_HOME/pixomat

# Every top-level window created, mapped and destroyed on the display, as xev reports them.
# xev says nothing when it is ready: refused starts (which create a window and never map it)
# are made until it has reported one.
events() { grep -c "^$1 event" "$work/xev.log"; }
startxev() {
    xev -root -event substructure >"$work/xev.log" 2>/dev/null &
    pids+=($!)
    seen() {
        (cd "$work" && "$pixomat") >/dev/null 2>&1
        waitfor 1 test "$(events DestroyNotify)" -gt 0
    }
    waitfor 20 seen || { echo "window test: xev reported no window" >&2; exit 1; }
}

# The centre of cell (col, row) of an 8 x 8 icon in window pixels, at scale 2 with the 4:3
# stretch: screen x covers window columns 2x and 2x + 1, screen y starts at row y * 960 / 350.
cellinwindow() {
    awk -v c="$1" -v r="$2" 'BEGIN {
        x = int(47 + c * 43.5 + 21.75); y = int(1 + r * 43.5 + 21.75)
        printf "%d %d", 2 * x, int(y * 960 / 350) }'
}
screeninwindow() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%d %d", 2 * x, int(y * 960 / 350) }'; }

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
pointerat() {
    got=$(xdotool getmouselocation | awk '{sub("x:", "", $1); sub("y:", "", $2); print $1, $2}')
    [[ $got == "$1" ]]
}
keycommand() {
    local col=$1 row=$2 want
    shift 2
    xdotool mousemove --window "$wid" $(cellwarp "$col" "$row" | awk '{print $1 + 6, $2 + 6}')
    xdotool "$@"
    want=$(cellwarp "$col" "$row" | awk -v o="$origin" 'BEGIN {split(o, p, " ")} {print $1 + p[1], $2 + p[2]}')
    waitfor 15 pointerat "$want" ||
        fail "key $*: the pointer is at $got, not at the cursor cell's centre $want"
}
typec() { for _ in $(seq "$3"); do keycommand "$1" "$2" type C; done; }

# A picture of the window in $work/shot.png, and the colour of one of its pixels.
shot() { xwd -id "$wid" -silent | convert xwd:- "$work/shot.png"; }
pixel() { convert "$work/shot.png" -format "%[hex:u.p{$1,$2}]" info:; }
# A fresh picture whose pixel (x, y) is the colour.
shows() { shot && [[ $(pixel "$1" "$2") == "$3" ]]; }
checkcell() {
    local got
    got=$(pixel $(cellinwindow "$1" "$2"))
    [[ $got == "$3" ]] || fail "shot: cell ($1, $2) is $got, expected $3"
}
# The editor has drawn its screen in a window of scale 2: the palette's blue swatch shows.
drawn() { shows $(screeninwindow 480 330) 0000AA; }
editorready() { waitfor 30 drawn || fail "$1: the window never showed the editor's screen"; }
place() { xdotool getwindowgeometry "$wid" | awk '/Position/ {p = $2} /Geometry/ {g = $2} END {print p, g}'; }
size() { xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}'; }
placeis() { [[ $(place) == "$1" ]]; }
sizeis() { [[ $(size) == "$1" ]]; }
running() { kill -0 "$session" 2>/dev/null; }
ended() { ! running; }

# Starts the editor on a new icon with the given environment, waits for its window and sets
# wid; the editor's standard output and error go to $work/$1.out and $work/$1.err.
visible() { wid=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1); [[ -n $wid ]]; }
startsession() {
    local name=$1 w=$2 h=$3
    shift 3
    (cd "$work" && exec env "$@" "$pixomat" "$name.ICO" "$w" "$h") >"$work/$name.out" 2>"$work/$name.err" &
    session=$!
    pids+=($session)
    wid=
    waitfor 30 visible "$name.ICO" && return 0
    fail "$name: no window appeared; output: $(cat "$work/$name.out" "$work/$name.err")"
    return 1
}
# Quits with Alt+X and checks the ending: status 0, the banner, no X error.
quitsession() {
    local name=$1 status
    xdotool key alt+x
    waitfor 15 ended || { fail "$name: still running after Alt+X"; kill "$session"; }
    wait "$session"
    status=$?
    [[ $status -eq 0 ]] || fail "$name: exit status $status; output: $(cat "$work/$name.out" "$work/$name.err")"
    grep -q "^Pixomat " "$work/$name.out" || fail "$name: no banner; output: $(cat "$work/$name.out")"
    ! grep -qE "X Error|X server refused" "$work/$name.err" || fail "$name: an X error: $(cat "$work/$name.err")"
}

# A refused start (no arguments) creates its hidden window but never maps it.
section_refused() {
    startxvfb 1280x1024
    startxev
    local created mapped destroyed status
    created=$(events CreateNotify) mapped=$(events MapNotify) destroyed=$(events DestroyNotify)
    (cd "$work" && "$pixomat") >"$work/refused.out" 2>&1
    status=$?
    [[ $status -eq 1 ]] || fail "refused start: exit status $status, expected 1"
    grep -q "Syntax:" "$work/refused.out" || fail "refused start: no syntax text in: $(cat "$work/refused.out")"
    # Its window goes when it ends; a map would have come before.
    waitfor 20 test "$(events DestroyNotify)" -gt "$destroyed" || fail "refused start: xev saw no window destroyed"
    (($(events CreateNotify) > created)) || fail "refused start: xev saw no window created"
    (($(events MapNotify) == mapped)) || fail "refused start: a window was mapped"
}

# Without a display start-up fails with a graphics error, before any file is made.
section_nodisplay() {
    local status
    (cd "$work" && env -u DISPLAY "$pixomat" NODISP.ICO 8 8) >"$work/nodisplay.out" 2>"$work/nodisplay.err"
    status=$?
    [[ $status -eq 1 ]] || fail "no display: exit status $status, expected 1"
    grep -q "Graphics error: " "$work/nodisplay.out" || fail "no display: no graphics error in: $(cat "$work/nodisplay.out")"
    [[ ! -e $work/NODISP.ICO ]] || fail "no display: an icon file was written"
    # One line in the user's terms, and nothing from the libraries on standard error.
    [[ $(tail -1 "$work/nodisplay.out") == "Graphics error: no display: set DISPLAY or run from a desktop session" ]] ||
        fail "no display: the message is: $(tail -1 "$work/nodisplay.out")"
    [[ ! -s $work/nodisplay.err ]] || fail "no display: standard error has: $(cat "$work/nodisplay.err")"
    (cd "$work" && DISPLAY=:999 "$pixomat" NODISP.ICO 8 8) >"$work/nodisplay.out" 2>"$work/nodisplay.err"
    grep -qx "Graphics error: no display: cannot reach display :999 (set DISPLAY or run from a desktop session)" \
        "$work/nodisplay.out" || fail "unreachable display: the message is: $(tail -1 "$work/nodisplay.out")"
    [[ ! -s $work/nodisplay.err ]] || fail "unreachable display: standard error has: $(cat "$work/nodisplay.err")"
}

# A session on a new 8 x 8 icon.
section_session() {
    startxvfb 1280x1024
    startxev
    local mapped geometry position after status expected actual c
    mapped=$(events MapNotify)
    (cd "$work" && PIXOMAT_SCALE=2 exec "$pixomat" T.ICO 8 8) >"$work/session.out" 2>&1 &
    session=$!
    pids+=($session)
    if ! waitfor 30 visible Pixomat; then
        fail "session: no window named Pixomat appeared"
        return
    fi
    waitfor 15 test "$(events MapNotify)" -gt "$mapped" || fail "session: xev saw no window mapped"
    xdotool getwindowname "$wid" | grep -q "T.ICO" || fail "session: title does not name the icon: $(xdotool getwindowname "$wid")"
    geometry=$(size)
    [[ $geometry == 1280x960 ]] || fail "session: window is $geometry, expected 1280x960 (scale 2, 4:3)"
    xdotool windowfocus "$wid"
    origin=$(xdotool getwindowgeometry "$wid" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')
    editorready session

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
    waitfor 15 test -s "$work/T.ICO" || fail "session: Alt+S wrote no icon file"

    # Off the grid the cursor cell stays at (5, 7), blinking; the pointer's tip at (600, 200),
    # its white body just below the tip, over the black panel.
    xdotool mousemove --window "$wid" $(screeninwindow 600 200)
    waitfor 15 shows $(screeninwindow 601 203) FFFFFF || fail "shot: no pointer drawn at (601, 203): $(pixel $(screeninwindow 601 203))"
    checkcell 0 0 FFFFFF
    checkcell 7 0 0000AA
    checkcell 2 5 AA0000
    checkcell 0 7 FF5555
    checkcell 3 7 FF5555
    checkcell 4 4 000000
    checkcell 6 7 000000

    # While the Line tool waits for the button's release the editor has the pointer hidden; the
    # window shows it all the same, in every picture taken while the button is held.
    xdotool mousedown 1
    for _ in $(seq 8); do
        shows $(screeninwindow 601 203) FFFFFF || { fail "held button: no pointer drawn at (601, 203): $(pixel $(screeninwindow 601 203))"; break; }
    done
    xdotool mouseup 1

    # Full screen without a window manager: a window over the whole display with the picture
    # fitted into it (the 4:3 picture is 1280 x 960 between bars of 32 rows), and back to the
    # very window it was.
    position=$(xdotool getwindowgeometry "$wid" | awk '/Position/ {print $2}')
    xdotool key alt+Return
    waitfor 15 sizeis 1280x1024 || fail "full screen: the window is $(size), expected 1280x1024"
    incell() { cellinwindow "$1" "$2" | awk '{print $1, $2 + 32}'; }
    waitfor 15 shows $(incell 0 0) FFFFFF || fail "full screen: cell (0, 0) is $(pixel $(incell 0 0))"
    for c in "7 0 0000AA" "2 5 AA0000" "4 4 000000"; do
        set -- $c
        got=$(pixel $(incell "$1" "$2"))
        [[ $got == "$3" ]] || fail "full screen: cell ($1, $2) is $got, expected $3"
    done
    got=$(pixel 640 10)
    [[ $got == 000000 ]] || fail "full screen: the bar above the picture is $got"
    xdotool key alt+Return
    waitfor 15 placeis "$position 1280x960" ||
        fail "back from full screen: the window is at $(place), expected $position 1280x960"
    waitfor 15 shows $(cellinwindow 7 0) 0000AA || fail "back from full screen: cell (7, 0) is $(pixel $(cellinwindow 7 0))"
    checkcell 2 5 AA0000

    xdotool key alt+x
    if ! waitfor 20 ended; then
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
}

# The starting size: a scale that does not fit is clamped, and said so.
section_clamp() {
    startxvfb 1280x1024
    if startsession CLAMP 8 8 PIXOMAT_SCALE=3; then
        [[ $(size) == 1280x960 ]] || fail "PIXOMAT_SCALE=3: the window is $(size), expected 1280x960"
        grep -q "PIXOMAT_SCALE=3 does not fit the desktop (1280 x 1024): the window opens at 1280 x 960" \
            "$work/CLAMP.err" || fail "PIXOMAT_SCALE=3: no word of the clamping: $(cat "$work/CLAMP.err")"
        quitsession CLAMP
    fi
}

# A fast stroke in Paint on the largest icon: the pointer jumps hundreds of window pixels
# between reports, and every cell it crossed is painted. On 192 x 174 the cells are 2 screen
# pixels from x = 29 and y = 1; at scale 2 screen row 100 (icon row 49) shows at window row
# 275, and window column 824 shows screen column 412 (icon column 191). The save comes after
# the stroke in the same queue of events.
section_stroke() {
    startxvfb 1280x1024
    local expected actual
    if startsession STROKE 192 174 PIXOMAT_SCALE=2; then
        editorready STROKE
        xdotool mousemove --window "$wid" 60 275 mousedown 1
        xdotool mousemove --window "$wid" 400 275
        xdotool mousemove --window "$wid" 824 275
        xdotool mousemove --window "$wid" 824 700
        xdotool mousemove --window "$wid" 824 900 mouseup 1
        xdotool key alt+s
        waitfor 15 test -s "$work/STROKE.ICO" || fail "stroke: Alt+S wrote no icon file"
        quitsession STROKE
        expected=$(awk 'BEGIN {
            printf "bf00ad00"
            for (r = 0; r < 174; ++r)
                for (p = 3; p >= 0; --p)
                    for (i = 0; i < 24; ++i)
                        printf "%s", r == 49 ? "ff" : (r > 49 && r <= 163 && i == 23) ? "01" : "00"
            printf "0000\n" }')
        actual=$(od -An -v -tx1 "$work/STROKE.ICO" 2>/dev/null | tr -d ' \n')
        [[ $actual == "$expected" ]] || fail "stroke: the icon is not row 49 and column 191 from row 49 to 163: $actual"
    fi
}

# The close request, the unsaved mark and the recovery copies. Every session paints the cell
# (0, 0) white; the same drawing made headless and saved is what each copy must hold.

# Starts a session on icon $1 (8 x 8, scale 2); sets session and wid.
startunsaved() {
    (cd "$work" && PIXOMAT_SCALE=2 exec "$pixomat" "$1" 8 8) >"$work/$1.out" 2>"$work/$1.err" &
    session=$!
    pids+=($session)
    if ! waitfor 30 visible "$(titlepattern "$1 - Pixomat")"; then
        fail "$1: no window appeared ($(running && echo running || echo ended);" \
            "windows: $(xwininfo -root -tree 2>&1 | grep -o '"[^"]*"' | sort -u | tr '\n' ' ');" \
            "standard output: $(cat "$work/$1.out"); standard error: $(cat "$work/$1.err");" \
            "X server $(kill -0 "$xserver" 2>/dev/null && echo runs || echo gone)," \
            "$(xdpyinfo >/dev/null 2>&1 && echo answers || echo "does not answer"))"
    fi
    xdotool windowfocus "$wid" 2>/dev/null
    editorready "$1"
}
titleis() { got=$(windowname "$wid"); [[ $got == "$1" ]]; }
waittitle() { waitfor 20 titleis "$1" || fail "title is \"$got\", expected \"$1\""; }
# Waits up to 20 s for the session to end; sets status (-1 while it still runs).
waitexit() {
    status=-1
    waitfor 20 ended || return
    { wait "$session"; } 2>/dev/null
    status=$?
}
# Light blue pixels in the window: the question's title bar adds thousands to the few of the
# panel's title.
lightblue() {
    local n
    n=$(xwd -silent -id "$wid" 2>/dev/null | convert xwd:- -fill black +opaque "#5555FF" \
        -fill white -opaque "#5555FF" -format "%[fx:round(mean*w*h)]" info: 2>/dev/null)
    echo "${n:-0}"
}
questionshown() { (($(lightblue) > before + 2000)); }
questiongone() { ! questionshown; }
# Sends the close request, waits for the question in the window and answers it with button $1
# (1 Save, 2 Don't save, 3 Cancel) by its key.
closeanswer() {
    before=$(lightblue)
    "$wmclose" "$wid" || fail "wmclose failed"
    if ! waitfor 20 questionshown; then
        fail "close request: no question appeared in the window"
        return
    fi
    local keys=(s d Escape)
    # Save and Don't save end the editor on the key's press, so the release that follows can
    # find the window gone: xdotool's complaint about it is no fault.
    xdotool key --window "$wid" "${keys[$1 - 1]}" 2>/dev/null
    waitfor 15 questiongone || fail "the question is still shown after its answer"
}
# The recovery copy that the session's standard error names, checked against the reference.
checkcopy() {
    local copy
    copy=$(sed -n 's/^The unsaved drawing is kept in //p' "$work/$1.err")
    if [[ -z $copy ]]; then
        fail "$1: no recovery copy named: $(cat "$work/$1.err")"
    elif [[ $copy != "$copies"/* ]]; then
        fail "$1: recovery copy $copy is not in $copies"
    elif ! cmp -s "$copy" "$work/ref/R.ICO"; then
        fail "$1: recovery copy $copy differs from the drawing"
    fi
}
checkbanner() {
    head -1 "$work/$1.out" | grep -q "^Pixomat 1.10" || fail "$1: no banner: $(cat "$work/$1.out")"
}
copyexists() { compgen -G "$copies/$1-*" >/dev/null; }
# The one live copy of icon $1 holds the drawing.
livecopy() {
    live=$(compgen -G "$copies/$1-*.ICO")
    [[ $(echo "$live" | grep -c .) -eq 1 ]] && cmp -s "$live" "$work/ref/R.ICO"
}

section_close() {
    startxvfb 1280x1024
    origin="0 0"
    local live
    mkdir -p "$work/ref"
    printf 'move 68 22\nclick left\nkey alt+s\nkey alt+x\n' >"$work/ref/script.txt"
    (cd "$work/ref" && PIXOMAT_SCRIPT=script.txt "$pixomat" R.ICO 8 8 >/dev/null 2>&1)
    [[ -s $work/ref/R.ICO ]] || fail "reference: the headless session saved no icon"

    # Without unsaved changes the close request quits at once.
    startunsaved Q.ICO
    waittitle "Q.ICO - Pixomat"
    "$wmclose" "$wid"
    waitexit
    [[ $status -eq 0 ]] || fail "Q.ICO: close without changes: status $status, expected 0"
    xwininfo -root -tree | grep -q '"Unsaved changes - Pixomat"' && fail "Q.ICO: a message box was shown"

    # Cancel keeps the editor; Don't save quits and leaves the recovery copy.
    startunsaved C.ICO
    clickcell 0 0
    waittitle "*C.ICO - Pixomat"
    # The whole title: the size, the cursor's cell and its colour, the mode and the states on.
    wholetitle() { got=$(xdotool getwindowname "$wid" 2>/dev/null); [[ $got == "$1" ]]; }
    waitfor 20 wholetitle "*C.ICO (8 x 8) 0, 0 colour 15 - Paint - Pixomat" ||
        fail "C.ICO: the title is \"$got\""
    xdotool key alt+m ctrl+w
    waitfor 20 wholetitle "*C.ICO (8 x 8) 0, 0 colour 15 - Line, mirror - Pixomat" ||
        fail "C.ICO: after Alt+M and Ctrl+W the title is \"$got\""
    closeanswer 3
    waittitle "*C.ICO - Pixomat"
    running || fail "C.ICO: the editor ended after Cancel"
    closeanswer 2
    waitexit
    [[ $status -eq 0 ]] || fail "C.ICO: Don't save: status $status, expected 0"
    checkbanner C.ICO
    checkcopy C.ICO
    [[ -e $work/C.ICO ]] && fail "C.ICO: Don't save wrote the icon file"

    # Alt+X quits without a question and leaves the recovery copy.
    startunsaved X.ICO
    clickcell 0 0
    waittitle "*X.ICO - Pixomat"
    xdotool key alt+x
    waitexit
    [[ $status -eq 0 ]] || fail "X.ICO: Alt+X: status $status, expected 0"
    checkbanner X.ICO
    checkcopy X.ICO

    # Undo and redo in the window move the mark; Save writes the file and removes the live copy
    # written meanwhile.
    startunsaved S.ICO
    origin=$(xdotool getwindowgeometry "$wid" | awk '/Position/ {split($2, p, ","); print p[1], p[2]}')
    clickcell 0 0
    waittitle "*S.ICO - Pixomat"
    keycommand 0 0 key ctrl+z
    waittitle "S.ICO - Pixomat"
    keycommand 0 0 key ctrl+y
    waittitle "*S.ICO - Pixomat"
    waitfor 20 copyexists S || fail "S.ICO: no live copy was written"
    closeanswer 1
    waitexit
    [[ $status -eq 0 ]] || fail "S.ICO: Save: status $status, expected 0"
    cmp -s "$work/S.ICO" "$work/ref/R.ICO" || fail "S.ICO: the saved file differs from the drawing"
    copyexists S && fail "S.ICO: a recovery copy is left: $(ls "$copies")"

    # SIGTERM ends through the shutdown with the recovery copy.
    startunsaved K.ICO
    clickcell 0 0
    waittitle "*K.ICO - Pixomat"
    kill -TERM "$session"
    waitexit
    [[ $status -eq 143 ]] || fail "K.ICO: SIGTERM: status $status, expected 143"
    checkbanner K.ICO
    checkcopy K.ICO

    # kill -9 once the live copy holds the drawing: the copy stays, and the next start on the
    # icon names it.
    startunsaved N.ICO
    clickcell 0 0
    waittitle "*N.ICO - Pixomat"
    if waitfor 20 livecopy N; then
        kill -KILL "$session"
        waitexit
        livecopy N || fail "N.ICO: after kill -9 the live copy is not the drawing: $(ls "$copies")"
        printf 'key alt+x\n' >"$work/quit.txt"
        (cd "$work" && PIXOMAT_SCRIPT=quit.txt "$pixomat" N.ICO 8 8) >/dev/null 2>"$work/next.err"
        grep -qF "pixomat $live" "$work/next.err" || fail "N.ICO: the next start does not name $live: $(cat "$work/next.err")"
    else
        fail "N.ICO: no one live copy holding the drawing: $(ls "$copies")"
        kill -KILL "$session"
        waitexit
    fi

    # A lost display ends the editor with the recovery copy too.
    startunsaved L.ICO
    clickcell 0 0
    waittitle "*L.ICO - Pixomat"
    kill "$xserver"
    waitexit
    [[ $status -ne -1 ]] || fail "L.ICO: still running after the display was lost"
    checkbanner L.ICO
    checkcopy L.ICO
}

# On a laptop's desktop the window opens between scale 1 and 2, 4:3, filling the height less
# a title bar.
section_laptop() {
    startxvfb 1366x768
    if startsession LAPTOP 8 8; then
        [[ $(size) == 960x720 ]] || fail "1366 x 768 desktop: the window is $(size), expected 960x720"
        quitsession LAPTOP
    fi
}

# A lost display ends the editor through its shutdown: a message, the banner, no Xlib text.
section_lostdisplay() {
    startxvfb 1366x768
    local status
    if startsession LOST 8 8; then
        kill "$xserver"
        wait "$xserver" 2>/dev/null
        if ! waitfor 15 ended; then
            fail "lost display: the editor still runs"
        else
            wait "$session"
            status=$?
            # The end of a hangup: 128 + SIGHUP.
            [[ $status -eq 129 ]] || fail "lost display: exit status $status, expected 129"
            grep -q "^Pixomat " "$work/LOST.out" || fail "lost display: no banner: $(cat "$work/LOST.out")"
            [[ $(cat "$work/LOST.err") == "window: the connection to the display was lost; the editor quits" ]] ||
                fail "lost display: standard error has: $(cat "$work/LOST.err")"
        fi
    fi
}

# Under a window manager: full screen and back, and 50 starts, each quit at once with Alt+X,
# without an X error.
managed() { xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= '; }
section_windowmanager() {
    if ! command -v openbox >/dev/null; then
        echo "window test: the parts under a window manager skipped, needs openbox" >&2
        exit 77
    fi
    startxvfb 1280x1024
    startopenbox
    local before after
    if startsession WM 8 8 PIXOMAT_SCALE=1; then
        waitfor 15 managed || fail "the window manager did not frame the window"
        before=$(place)
        xdotool windowfocus --sync "$wid" key alt+Return
        waitfor 15 sizeis 1280x1024 || fail "full screen under a window manager: the window is $(size)"
        xdotool key alt+Return
        waitfor 15 placeis "$before" || fail "back from full screen under a window manager: $(place), expected $before"
        quitsession WM
    fi
    before=$failures
    for i in $(seq 50); do
        startsession CYCLE 8 8 || break
        quitsession CYCLE
        ((failures > before)) && { echo "window test: start-and-quit cycle $i failed" >&2; break; }
    done
}

sections=(refused nodisplay session clamp stroke close laptop lostdisplay windowmanager)
if [[ $section == all ]]; then
    for s in "${sections[@]}"; do
        (
            trap stopall EXIT
            "section_$s"
            exit $((failures > 0))
        )
        rc=$?
        ((rc == 0 || rc == 77)) || failures=$((failures + 1))
    done
elif [[ " ${sections[*]} " == *" $section "* ]]; then
    "section_$section"
else
    echo "window test: no section $section (${sections[*]})" >&2
    exit 2
fi

if ((failures)); then
    if [[ -e $work/shot.png ]]; then
        cp "$work/shot.png" "window_test_$section.png" &&
            echo "window test: the window's last picture is in $PWD/window_test_$section.png" >&2
    fi
    echo "window test: $section: $failures failures" >&2
    exit 1
fi
echo "window test: $section passed"
