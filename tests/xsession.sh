# shellcheck shell=bash
# What the window tests share, sourced by them: an X server of their own, a window manager
# when they need one, failures counted rather than ending the test, and waits for a condition
# within a time limit.
#
# The caller sets testname (the name its messages begin with) and work (its private folder)
# before it calls these, and ends what it started from its own EXIT trap with stopall, e.g.
#     trap 'stopall; rm -rf "$work"' EXIT
# Every process started here, and every one the caller adds to pids, is ended there.

pids=()
failures=0

# Notes a failure and goes on, so that one run reports every fault it finds.
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Skips the test (status 77) unless every tool named is on PATH.
needtools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$testname: skipped, needs $tool" >&2; exit 77; }
    done
}

# Runs the command every 50 ms until it succeeds, for at most $1 seconds; false when the time
# ran out first.
waitfor() {
    local limit=$1 deadline
    shift
    deadline=$(($(date +%s%N) + limit * 1000000000))
    until "$@"; do
        (($(date +%s%N) < deadline)) || return 1
        sleep 0.05
    done
}

# A window's title without the editor's status (the icon's size, the cursor's cell and colour,
# the mode and the states that are on): "*Q.ICO (8 x 8) 3, 5 colour 12 - Paint - Pixomat"
# reads "*Q.ICO - Pixomat", as the tests name the window.
windowname() {
    xdotool getwindowname "$1" 2>/dev/null |
        sed -E 's/ \([0-9]+ x [0-9]+\) [0-9]+, [0-9]+ colour [0-9]+ - [A-Za-z ,]+ - Pixomat$/ - Pixomat/'
}

# The pattern for xdotool search --name of the window whose title reads $1 without the status,
# e.g. "Q.ICO - Pixomat".
titlepattern() {
    [[ $1 == Pixomat ]] && { printf '^Pixomat$'; return; }
    local name=${1% - Pixomat}
    name=$(printf '%s' "$name" | sed -E 's/[][\\.*^$(){}+?|]/\\&/g')
    printf '^%s( \([0-9]+ x [0-9]+\) .*)? - Pixomat$' "$name"
}

# Ends every process in pids with the signal (TERM unless one is given) and waits for them.
stopall() {
    local p
    for p in "${pids[@]}"; do kill "-${1:-TERM}" "$p" 2>/dev/null; done
    wait 2>/dev/null
    pids=()
}

# An X server with one screen of the size given (WIDTHxHEIGHT) on a free display: it writes the
# display's number once it takes clients. Sets DISPLAY to that display and xserver to the
# server's process; ends the test when the server does not come up. The server never resets:
# by default it resets when its last client leaves, and drops a client that connects just
# then, as an editor started between two xdotool calls does.
xservers=0
startxvfb() {
    local file=$work/display.$((++xservers))
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$file" 2>"$work/xvfb.log" &
    xserver=$!
    pids+=("$xserver")
    waitfor 20 test -s "$file" ||
        { echo "$testname: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    export DISPLAY=:$(cat "$file")
}

# Openbox on DISPLAY, waited for until it handles new windows: it announces itself first and
# has settled once it has set up its desktops. False (with the failure noted) when it does not.
wmready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wmsettled() { xprop -root _NET_CURRENT_DESKTOP 2>/dev/null | grep -q '= '; }
startopenbox() {
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=("$!")
    waitfor 20 wmready || { fail "openbox did not announce itself: $(cat "$work/openbox.log")"; return 1; }
    waitfor 20 wmsettled || { fail "openbox set up no desktop: $(cat "$work/openbox.log")"; return 1; }
}
