#!/usr/bin/env bash
# Measures the window host under a virtual X server, side by side for every binary given:
# the first picture at the default size, the time from a key press and from a click to the
# changed window pixels, and the processor time of an idle editor while the cursor blinks,
# with that of a bare X program blinking as often beside it.
# Usage: scripts/measurewindow.sh path/to/pixomat [another/pixomat ...]. Needs Xvfb and the
# build's windowprobe (built where libxtst-dev is installed; PIXOMAT_BUILD_DIR names the build
# folder, build/ by default). Everything the editors write (icons, recovery copies) stays in one
# fresh temporary folder, which goes at the end.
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
windowprobe=$(realpath -m "${PIXOMAT_BUILD_DIR:-$here/../build}/windowprobe")
if [[ ! -x $windowprobe ]]; then
    echo "measurewindow.sh: $windowprobe is missing: install libxtst-dev and build the target windowprobe" >&2
    exit 1
fi
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
unset PIXOMAT_SCRIPT PIXOMAT_SCALE PIXOMAT_ASPECT SDL_VIDEODRIVER WAYLAND_DISPLAY
# Recovery copies of the killed editors go here, not into the user's own state folder.
export XDG_STATE_HOME=$work/state
mkdir -p "$XDG_STATE_HOME"
cd "$work"

# On-processor time from the scheduler's count (nanoseconds) of a running process over 30 s.
idlecost() {
    local before after
    sleep 2
    before=$(awk '{print $1}' /proc/$1/schedstat)
    sleep 30
    after=$(awk '{print $1}' /proc/$1/schedstat)
    awk -v a="$before" -v b="$after" -v what="$2" 'BEGIN {
        printf "%s: %.3f%% of a core (%.1f ms in 30 s)\n", what, (b - a) / 3e8, (b - a) / 1e6 }'
}

for bin in "${binaries[@]}"; do
    echo "== $bin"
    "$windowprobe" first 10 "$bin" FIRST.ICO 32 32
    # A name no other run uses; the editor writes it only on a save.
    probe=$(mktemp -u "$work/probe-XXXXXX.ICO")
    "$windowprobe" input 30 "$bin" "$probe"
    "$bin" IDLE.ICO 32 32 >/dev/null &
    editor=$!
    idlecost $editor "idle while blinking"
    kill $editor
    wait $editor 2>/dev/null || true
done
# The same figure for a bare Xlib program that only changes a few pixels of its window as
# often as the cursor blinks: what the machine asks of any program that blinks.
echo "== a bare X program blinking as often"
"$windowprobe" blink &
blinker=$!
idlecost $blinker "idle while blinking"
kill $blinker
wait $blinker 2>/dev/null || true
