#!/usr/bin/env bash
# The peak memory of a batch of eight 300 MB inputs, one of each readable format (a PNG, BMP,
# PCX, XPM, icon file and two text forms, and a second PNG), each with a header that fits an
# icon and then more than its format's bound, at -j1, -j8 and -j64; with OTHER (another build's
# pixomat-convert) the same runs side by side, alternating, ROUNDS times. Peak resident memory
# (/usr/bin/time's maximum resident set) in MB for every run, then the largest of each.
# INPUTS=bmp makes the eight inputs BMPs instead.
#   bench/convertmemory.sh [BUILD_DIR] [ROUNDS] [OTHER]
set -euo pipefail
build=${1:-build}
rounds=${2:-3}
other=${3:-}
convert=$(realpath "$build/pixomat-convert")
binaries=("$convert")
[[ -n $other ]] && binaries+=("$(realpath "$other")")
work=$(mktemp -d "${TMPDIR:-/tmp}/pixomat-convertmemory-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
for _ in $(seq 16); do printf '%016X\n' 0x123456789ABCDEF0; done >G.txt
"$convert" G.txt G.ICO
for f in P.png B.bmp X.pcx T.txt; do "$convert" G.ICO "$f"; done
# An XPM as other programs write it, which both builds read.
"$convert" G.ICO G.png && convert G.png M.xpm
cp P.png Q.png
cp G.ICO I.ICO
cp G.txt U.txt
for f in P.png B.bmp X.pcx M.xpm T.txt I.ICO Q.png U.txt; do truncate -s 300M "$f"; done
inputs=(P.png B.bmp X.pcx M.xpm T.txt I.ICO Q.png U.txt)
if [[ ${INPUTS:-} == bmp ]]; then
    inputs=()
    for k in $(seq 8); do
        cp B.bmp "B$k.bmp"
        inputs+=("B$k.bmp")
    done
fi

declare -A peak
for round in $(seq "$rounds"); do
    for jobs in 1 8 64; do
        for b in "${binaries[@]}"; do
            rm -rf out
            /usr/bin/time -f %M -o rss "$b" --to c -j "$jobs" -o out "${inputs[@]}" 2>/dev/null || true
            kb=$(tail -1 rss)
            key="$b -j$jobs"
            printf 'round %d  %-60s -j%-3d %8.1f MB\n' "$round" "$b" "$jobs" "$(echo "$kb / 1024" | bc -l)"
            ((kb > ${peak[$key]:-0})) && peak[$key]=$kb
        done
    done
done
echo "largest peak of each:"
for b in "${binaries[@]}"; do
    for jobs in 1 8 64; do
        printf '  %-60s -j%-3d %8.1f MB\n' "$b" "$jobs" "$(echo "${peak["$b -j$jobs"]} / 1024" | bc -l)"
    done
done
