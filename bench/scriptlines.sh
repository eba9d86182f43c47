#!/usr/bin/env bash
# Measures what the lines of an event script cost the editor: a script of 50 MB of blank lines,
# one of 50 MB of comments and one of 50 MB of short waits, each ending with the quit command,
# run headless ROUNDS times; prints every time and the best of each.
#   bench/scriptlines.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=${1:-build}
rounds=${2:-3}
pixomat=$(realpath "$build/pixomat")
work=$(mktemp -d "${TMPDIR:-/tmp}/pixomat-scriptlines-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
size=50000000
{ head -c "$size" /dev/zero | tr '\0' '\n'; echo "key alt+x"; } >blank.txt
{ (yes "# a comment" || true) | head -c "$size"; echo; echo "key alt+x"; } >comments.txt
{ (yes "wait 0" || true) | head -n $((size / 7)); echo "key alt+x"; } >waits.txt
for script in blank comments waits; do
    best=
    for _ in $(seq "$rounds"); do
        start=$(date +%s.%N)
        PIXOMAT_SCRIPT=$script.txt "$pixomat" A.ICO 8 8 >/dev/null
        t=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }')
        echo "$script: $t s"
        best=$(awk -v a="${best:-$t}" -v b="$t" 'BEGIN { print (b < a ? b : a) }')
    done
    echo "$script: best $best s for $(wc -l <"$script.txt") lines"
done
