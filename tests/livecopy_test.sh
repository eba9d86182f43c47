#!/usr/bin/env bash
# The live recovery copy of a window session, under a virtual X server: while the user draws
# steadily (a click every half second for ten seconds) the copy keeps up, so kill -9 leaves a
# copy that equals the drawing of at most a second before; and when no copy can be written the
# window says so in its notice, and standard error gives the reason.
# Usage: livecopy_test.sh path/to/pixomat. Exits 77 (skipped) when the X tools are missing.
set -uo pipefail

pixomat=$(realpath "$1")
testname="live copy test"
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
needtools Xvfb xdotool xwd convert od

work=$(mktemp -d)
trap 'stopall KILL; rm -rf "$work"' EXIT

unset PIXOMAT_SCRIPT PIXOMAT_ASPECT PIXOMAT_SCALE SDL_VIDEODRIVER WAYLAND_DISPLAY

startxvfb 1280x1024

# The centre of cell (col, row) of an 8 x 8 icon in window pixels, at scale 2 with the 4:3
# stretch (as in window_test.sh).
cellinwindow() {
    awk -v c="$1" -v r="$2" 'BEGIN {
        x = int(47 + c * 43.5 + 21.75); y = int(1 + r * 43.5 + 21.75)
        printf "%d %d", 2 * x, int(y * 960 / 350) }'
}
# Starts a session on the new 8 x 8 icon $1 with the state folder $2; sets session and wid.
start() {
    (cd "$work" && XDG_STATE_HOME=$2 PIXOMAT_SCALE=2 exec "$pixomat" "$1" 8 8) \
        >"$work/$1.out" 2>"$work/$1.err" &
    session=$!
    pids+=($session)
    wid=$(timeout 10 xdotool search --sync --onlyvisible --name "$(titlepattern "$1 - Pixomat")" | head -1)
    [[ -n $wid ]] || { fail "$1: no window appeared"; return 1; }
    xdotool windowfocus "$wid" 2>/dev/null
}
now() { date +%s.%N; }
# The light blue pixels in the window; a box of the editor's own adds its title bar, thousands
# more than the panel's title ($base, counted before) has.
lightblue() {
    local n
    n=$(xwd -silent -id "$wid" 2>/dev/null | convert xwd:- -fill black +opaque "#5555FF" \
        -fill white -opaque "#5555FF" -format "%[fx:round(mean*w*h)]" info: 2>/dev/null)
    echo "${n:-0}"
}
boxshown() { (($(lightblue) > base + 8000)); }
# The notice's place in the panel (screen 448..639 x 136..143) as the window shows it.
notice() {
    xwd -silent -id "$wid" | convert xwd:- -crop 384x22+896+373 +repage -format '%#' info:
}
noticeshown() { ! boxshown && [[ $(notice) != "$blank" ]]; }

# 1. Steady drawing: cell i (row-major) painted white at about 0.5 s * i, then kill -9.
start STEADY.ICO "$work/state" || exit 1
clicks=()
begin=$(now)
for i in $(seq 0 19); do
    wake=$(awk -v b="$begin" -v i="$i" -v n="$(now)" 'BEGIN { d = b + 0.5 * i - n; print (d > 0 ? d : 0) }')
    sleep "$wake"
    xdotool mousemove --window "$wid" $(cellinwindow $((i % 8)) $((i / 8))) click 1
    clicks+=("$(now)")
done
sleep "$(awk -v b="$begin" -v n="$(now)" 'BEGIN { d = b + 10 - n; print (d > 0 ? d : 0) }')"
killed=$(now)
kill -KILL "$session"
wait "$session" 2>/dev/null
copy=$(compgen -G "$work/state/pixomat/STEADY-*.ICO")
if [[ $(echo "$copy" | grep -c .) -ne 1 ]]; then
    fail "steady drawing: kill -9 left $(echo "$copy" | grep -c .) recovery copies, expected 1"
else
    # The painted cells as a string of 0 and 1, row-major: bit 7 - col of plane 0 of each row
    # (white sets all four planes, which must agree).
    cells=$(od -An -v -tu1 -j4 -N32 "$copy" | tr -s ' \n' ' ' | awk '{
        for (r = 0; r < 8; ++r) {
            for (p = 1; p < 4; ++p) if ($(r * 4 + p + 1) != $(r * 4 + 1)) bad = 1
            for (c = 0; c < 8; ++c) printf "%d", int($(r * 4 + 1) / 2 ^ (7 - c)) % 2
        }
        if (bad) printf " planes"
    }')
    painted=$(echo "$cells" | tr -cd 1 | wc -c)
    # Every click more than a second before the kill must be in the copy (with a fifth of a
    # second for the event's way from xdotool through the X server to the editor on a busy
    # machine).
    needed=0
    for t in "${clicks[@]}"; do
        awk -v t="$t" -v k="$killed" 'BEGIN { exit !(t < k - 1.2) }' && needed=$((needed + 1))
    done
    prefix=$(printf '1%.0s' $(seq "$painted"))$(printf '0%.0s' $(seq $((64 - painted))))
    [[ $cells == "$prefix" ]] || fail "steady drawing: the copy is not the drawing of some moment: $cells"
    ((painted >= needed)) ||
        fail "steady drawing: the copy holds $painted of the cells, the drawing had $needed a second before the kill"
    echo "live copy test: the copy held $painted cells; $needed were painted a second before the kill, ${#clicks[@]} in all"
fi

# 2. The copy cannot be written (a file stands where the state folder would be): a notice in
# the window and the reason on standard error; with a good folder the notice's place stays
# blank.
: >"$work/blocked"
for case in good:"$work/goodstate" blocked:"$work/blocked"; do
    name=${case%%:*}
    state=${case#*:}
    start "$name.ICO" "$state" || continue
    blank=$(notice)
    base=$(lightblue)
    xdotool mousemove --window "$wid" $(cellinwindow 3 3) click 1
    if [[ $name == good ]]; then
        waitfor 10 compgen -G "$state/pixomat/good-*.ICO" >/dev/null || fail "good folder: no live copy"
        [[ $(notice) == "$blank" ]] || fail "good folder: something is shown at the notice's place"
    else
        # The reason is told in a box, which Enter closes; the notice stays.
        if waitfor 10 boxshown; then
            xdotool windowactivate --sync "$wid" 2>/dev/null
            xdotool key --clearmodifiers Return
        fi
        waitfor 10 noticeshown || fail "blocked folder: no notice in the window"
        grep -q "^Unable to write the recovery copy $state/pixomat\. " "$work/$name.ICO.err" ||
            fail "blocked folder: standard error has: $(cat "$work/$name.ICO.err")"
    fi
    kill -KILL "$session"
    wait "$session" 2>/dev/null
done

if ((failures)); then
    echo "live copy test: $failures failures" >&2
    exit 1
fi
echo "live copy test: passed"
