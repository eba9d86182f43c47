#!/usr/bin/env bash
# Measures what one file of several icons saves: COUNT icons of random sizes into one C header
# with --set against COUNT single conversions to headers (a process each, as a build without
# sets runs them), and FRAMES icons into one animated GIF with --frames against ImageMagick's
# convert making the same GIF from the converter's PNGs of them. The runs alternate, ROUNDS
# times, in one go, so that the machine's noise falls on all of them alike; every figure is
# printed, then the best of each and their ratio.
#   bench/convertsets.sh [BUILD_DIR] [COUNT] [FRAMES] [ROUNDS]
set -euo pipefail
build=${1:-build}
count=${2:-1000}
frames=${3:-100}
rounds=${4:-3}
convert=$(realpath "$build/pixomat-convert")
command -v convert >/dev/null || { echo "convertsets: convert (ImageMagick) is missing" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pixomat-convertsets-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir txt
# Icons of random sizes up to 64 x 64, in runs of colour as drawn icons are; then the frames
# of an animation, 32 x 32.
awk -v count="$count" -v frames="$frames" 'BEGIN {
    srand(1)
    for (n = 0; n < count + frames; ++n) {
        big = n < count
        w = big ? 1 + int(rand() * 64) : 32; h = big ? 1 + int(rand() * 64) : 32
        name = big ? sprintf("txt/I%04d.txt", n) : sprintf("txt/F%03d.txt", n - count)
        for (y = 0; y < h; ++y) {
            row = ""
            for (x = 0; x < w;) {
                c = substr("0123456789ABCDEF", 1 + int(rand() * 16), 1)
                for (run = 1 + int(rand() * 12); run > 0 && x < w; --run) { row = row c; ++x }
            }
            print row > name
        }
        close(name)
    }
}'
"$convert" --to icon -o icons txt/I*.txt 2>/dev/null
"$convert" --to icon -o frames txt/F*.txt 2>/dev/null
"$convert" --to png -o framepngs txt/F*.txt 2>/dev/null
echo "convertsets: $count icons, $frames frames, $(nproc) processors seen"

seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
less() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

singles() {
    rm -rf single && mkdir single
    for f in icons/*.ICO; do
        n=${f#icons/}
        "$convert" "$f" "single/${n%.ICO}.h"
    done
}
oneset() { "$convert" --force --set icons set.h; }
ourgif() { "$convert" --force --frames --delay 100 --loop 0 frames anim.gif; }
magickgif() { convert -delay 10 -loop 0 framepngs/*.png magick.gif; }

best_singles=999999 best_set=999999 best_ours=999999 best_magick=999999
for round in $(seq "$rounds"); do
    a=$(seconds singles); b=$(seconds oneset); c=$(seconds ourgif); d=$(seconds magickgif)
    echo "round $round: $count single headers ${a}s, one set ${b}s; GIF of $frames frames: pixomat-convert ${c}s, ImageMagick ${d}s"
    less "$a" "$best_singles" && best_singles=$a
    less "$b" "$best_set" && best_set=$b
    less "$c" "$best_ours" && best_ours=$c
    less "$d" "$best_magick" && best_magick=$d
done
# The same pictures either way.
identify -format '%w %h\n' anim.gif | sort | uniq -c | head -3
echo "best: one set ${best_set}s against $count singles ${best_singles}s: $(ratio "$best_set" "$best_singles") of the time"
echo "best: GIF ${best_ours}s against ImageMagick ${best_magick}s: $(ratio "$best_ours" "$best_magick") of the time"
