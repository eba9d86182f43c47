#!/usr/bin/env bash
# Measures the window host under a virtual X server, side by side for every binary given:
# the first picture at the default size, the time from a key press and from a click to the
# changed window pixels, and the processor time of an idle editor while the cursor blinks.
# Usage: scripts/measurewindow.sh path/to/pixomat [another/pixomat ...]. Needs Xvfb and
# libxtst-dev (apt-get install xvfb libxtst-dev). Everything the editors write (icons, recovery
# copies) stays in one fresh temporary folder, which goes at the end.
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
c++ -O2 -std=c++20 -o "$work/windowprobe" "$here/windowprobe.cpp" -lX11 -lXtst
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
unset PIXOMAT_SCRIPT PIXOMAT_SCALE PIXOMAT_ASPECT SDL_VIDEODRIVER WAYLAND_DISPLAY
# Recovery copies of the killed editors go here, not into the user's own state folder.
export XDG_STATE_HOME=$work/state
mkdir -p "$XDG_STATE_HOME"
cd "$work"

for bin in "${binaries[@]}"; do
    echo "== $bin"
    "$work/windowprobe" first 10 "$bin" FIRST.ICO 32 32
    # A name no other run uses; the editor writes it only on a save.
    probe=$(mktemp -u "$work/probe-XXXXXX.ICO")
    "$work/windowprobe" input 30 "$bin" "$probe"
    # Idle: on-processor time from the scheduler's count (nanoseconds) over 30 s.
    "$bin" IDLE.ICO 32 32 >/dev/null &
    editor=$!
    sleep 2
    before=$(awk '{print $1}' /proc/$editor/schedstat)
    sleep 30
    after=$(awk '{print $1}' /proc/$editor/schedstat)
    kill $editor
    wait $editor 2>/dev/null || true
    awk -v a="$before" -v b="$after" 'BEGIN {
        printf "idle while blinking: %.3f%% of a core (%.1f ms in 30 s)\n", (b - a) / 3e8, (b - a) / 1e6 }'
done
