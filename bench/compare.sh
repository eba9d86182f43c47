#!/usr/bin/env bash
# Runs the benchmarks of this tree and of an older revision side by side on one core.
#
#   bench/compare.sh REV [ROUNDS [FILTER]]
#
# The older revision is built from `git archive REV` with this tree's bench/ in place of its
# own, so both binaries run the same cases. The two run in turn, ROUNDS times (default 5), each
# once per round, pinned to CPU 0 (PIXOMAT_BENCH_CPU names another, for a machine where CPU 0 is
# busy); the table gives the median CPU time of each case for both and their ratio. Build
# folders: build-compare/before and build-compare/after.
set -euo pipefail
cd "$(dirname "$0")/.."

rev=${1:?usage: bench/compare.sh REV [ROUNDS [FILTER]]}
rounds=${2:-5}
filter=${3:-.}
out=build-compare
rm -rf "$out/before-src"
mkdir -p "$out/before-src"
git archive "$rev" | tar -x -C "$out/before-src"
rm -rf "$out/before-src/bench"
cp -r bench "$out/before-src/bench"

for side in before after; do
  src=.
  [[ $side == before ]] && src=$out/before-src
  cmake -S "$src" -B "$out/$side" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPIXOMAT_WINDOW=OFF -DPIXOMAT_TESTS=OFF >/dev/null
  cmake --build "$out/$side" --target pixomat_bench >&2
done

pin=()
command -v taskset >/dev/null && pin=(taskset -c "${PIXOMAT_BENCH_CPU:-0}")
csv=$out/results.csv
: >"$csv"
for ((r = 1; r <= rounds; ++r)); do
  for side in before after; do
    echo "round $r of $rounds: $side" >&2
    "${pin[@]}" "$out/$side/bench/pixomat_bench" --benchmark_filter="$filter" \
      --benchmark_format=csv 2>/dev/null |
      awk -F, -v side="$side" '/^"/ { gsub(/"/, "", $1); print side "," $1 "," $4 "," $5 }' >>"$csv"
  done
done

# side,name,cpu_time,unit -> name, median before, median after, after / before.
sort -t, -k2,2 -k1,1 -k3,3g "$csv" | awk -F, '
  function median(list, n,   parts) { split(list, parts, " "); return parts[int((n + 1) / 2)] }
  { key = $2; if (!(key in unit)) { order[++count] = key; unit[key] = $4 }
    values[key, $1] = values[key, $1] " " $3; n[key, $1]++ }
  END {
    printf "%-34s %14s %14s %8s\n", "case (CPU time, median)", "before", "after", "ratio"
    for (i = 1; i <= count; ++i) {
      k = order[i]; b = median(values[k, "before"], n[k, "before"])
      a = median(values[k, "after"], n[k, "after"])
      printf "%-34s %11.3f %-2s %11.3f %-2s %8.3f\n", k, b, unit[k], a, unit[k], (b > 0 ? a / b : 0)
    }
  }'
