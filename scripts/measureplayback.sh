#!/usr/bin/env bash
# Measures playback in the window under a virtual X server: the processor time of an editor
# playing six 192 x 174 icons at 30 frames a second (Shift+F4, then Up to the fastest rate),
# beside the same editor idle on the same icon, side by side for every binary given.
# Usage: scripts/measureplayback.sh path/to/pixomat [another/pixomat ...]. Needs Xvfb and
# xdotool. Everything the editors write stays in one fresh temporary folder, which goes at the
# end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

binaries=()
for bin in "$@"; do binaries+=("$(realpath "$bin")"); done
convert=$(realpath -m "${PIXOMAT_BUILD_DIR:-$here/../build}/pixomat-convert")
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
unset PIXOMAT_SCRIPT PIXOMAT_SCALE PIXOMAT_ASPECT SDL_VIDEODRIVER WAYLAND_DISPLAY
export XDG_STATE_HOME=$work/state
mkdir -p "$XDG_STATE_HOME" "$work/set"
cd "$work/set"
# Six frames of 192 x 174, each a different pattern, through the converter's text form.
for i in 1 2 3 4 5 6; do
    awk -v k="$i" 'BEGIN { for (y = 0; y < 174; ++y) { s = ""; for (x = 0; x < 192; ++x)
        s = s sprintf("%X", (x + y + 3 * k) % 16); print s } }' >"frame$i.txt"
    "$convert" "frame$i.txt" "WALK-$i.ICO" >/dev/null
done

# On-processor time from the scheduler's count (nanoseconds) of a running process over 20 s,
# and its sleeps a second (voluntary context switches): a frame drawn at each moment it is due
# is a wake, so at 30 frames a second they are at least 30 a second beside the idle editor's.
cost() {
    local before after sleeps0 sleeps1
    sleep 2
    before=$(awk '{print $1}' /proc/$1/schedstat)
    sleeps0=$(awk '/^voluntary_ctxt_switches/ {print $2}' /proc/$1/status)
    sleep 20
    after=$(awk '{print $1}' /proc/$1/schedstat)
    sleeps1=$(awk '/^voluntary_ctxt_switches/ {print $2}' /proc/$1/status)
    awk -v a="$before" -v b="$after" -v s="$sleeps0" -v t="$sleeps1" -v what="$2" 'BEGIN {
        printf "%s: %.3f%% of a core (%.1f ms in 20 s), %.1f wakes a second\n", what,
            (b - a) / 2e8, (b - a) / 1e6, (t - s) / 20 }'
}

for bin in "${binaries[@]}"; do
    echo "== $bin"
    for what in idle playing; do
        "$bin" WALK-1.ICO >/dev/null 2>&1 &
        editor=$!
        pids+=($editor)
        wid=
        for _ in $(seq 100); do
            wid=$(xdotool search --pid "$editor" 2>/dev/null | head -1) && [[ -n $wid ]] && break
            sleep 0.1
        done
        sleep 1
        if [[ $what == playing ]]; then
            xdotool key --window "$wid" shift+F4
            for _ in $(seq 22); do xdotool key --window "$wid" Up; done
        fi
        cost "$editor" "$what (192 x 174, six frames$([[ $what == playing ]] && echo ", 30 a second"))"
        kill "$editor"
        wait "$editor" 2>/dev/null || true
    done
done
