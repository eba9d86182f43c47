#!/usr/bin/env bash
# Measures a batch of icons of random sizes converted to PNG, BMP and PCX: pixomat-convert on one thread
# against ImageMagick's mogrify on the same pictures as PPM files, and on 8 threads against
# one. The runs alternate, ROUNDS times, in one go, so that the shared machine's noise falls
# on all of them alike; every figure is printed, then the best of each.
# Outputs are flushed to disk before they replace anything, so the disk takes part; with
# TMPDIR=/dev/shm the same runs show the work without it.
#   bench/convertbatch.sh [BUILD_DIR] [COUNT] [ROUNDS]
set -euo pipefail
build=${1:-build}
count=${2:-1000}
rounds=${3:-3}
convert=$(realpath "$build/pixomat-convert")
command -v mogrify >/dev/null || { echo "convertbatch: mogrify (ImageMagick) is missing" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pixomat-convertbatch-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir txt

# Pictures of random sizes up to 192 x 174, made of runs of colour as drawn icons are, in the
# text form; the same pictures become the icon files and, through PNG, the PPM files.
awk -v count="$count" 'BEGIN {
    srand(1)
    for (n = 0; n < count; ++n) {
        w = 1 + int(rand() * 192); h = 1 + int(rand() * 174)
        name = sprintf("txt/I%04d.txt", n)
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
"$convert" --to icon -o icons txt/*.txt 2>/dev/null
"$convert" --to png -o prep txt/*.txt 2>/dev/null
mkdir ppm
mogrify -path ppm -format ppm prep/*.png
bytes=$(cat icons/* | wc -c)
echo "convertbatch: $count icons, $bytes bytes of icon files, $(nproc) processors seen"

# Seconds of wall time of one command.
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

# Whether a < b, and a / b, for decimal figures.
less() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Each format both programs write: ImageMagick's mogrify and pixomat-convert on one thread;
# PNG also on 8 threads. FORMATS="png bmp pcx" by default.
formats=${FORMATS:-png bmp pcx}
runs=()
for f in $formats; do runs+=("mogrify-$f" "j1-$f"); done
runs+=(j8-png)
declare -A best
for ((round = 1; round <= rounds; ++round)); do
    for run in "${runs[@]}"; do
        rm -rf out && mkdir out
        f=${run#*-}
        case $run in
            mogrify-*) t=$(seconds mogrify -path out -format "$f" ppm/*.ppm) ;;
            j1-*) t=$(seconds "$convert" --to "$f" -j 1 -o out icons/*) ;;
            j8-*) t=$(seconds "$convert" --to "$f" -j 8 -o out icons/*) ;;
        esac
        [[ $(ls out | wc -l) -eq $count ]] || { echo "convertbatch: $run wrote $(ls out | wc -l) files" >&2; exit 1; }
        printf 'round %d  %-12s %6.3f s\n' "$round" "$run" "$t"
        if [[ -z ${best[$run]:-} ]] || less "$t" "${best[$run]}"; then best[$run]=$t; fi
    done
done
for f in $formats; do
    printf 'best %-4s mogrify  %6.3f s\n' "$f" "${best[mogrify-$f]}"
    printf 'best %-4s -j 1     %6.3f s  (%s of mogrify'"'"'s time)\n' "$f" "${best[j1-$f]}" \
        "$(ratio "${best[j1-$f]}" "${best[mogrify-$f]}")"
done
printf 'best png  -j 8     %6.3f s  (%s times as fast as -j 1)\n' "${best[j8-png]}" \
    "$(ratio "${best[j1-png]}" "${best[j8-png]}")"
