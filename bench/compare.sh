#!/usr/bin/env bash
# Runs the benchmarks of this tree and of older revisions side by side on one core.
#
#   bench/compare.sh REV[,REV...] [ROUNDS [FILTER]]
#
# Each older revision is built from `git archive REV` with this tree's bench/ in place of its
# own, so that all binaries run the same cases; a revision older than some of this tree's
# cases, which its sources cannot build, keeps its own bench/ when PIXOMAT_COMPARE_OWNBENCH
# names it (a comma-separated list), and only the cases both have are compared. The binaries
# run in turn, ROUNDS times (default 5), each once per round, pinned to CPU 0
# (PIXOMAT_BENCH_CPU names another, for a machine where CPU 0 is busy); the table gives the
# median CPU time of each case for every revision and this tree, and this tree's ratio to each.
# Build folders: build-compare/REV and build-compare/after.
set -euo pipefail
cd "$(dirname "$0")/.."

revs=${1:?usage: bench/compare.sh REV[,REV...] [ROUNDS [FILTER]]}
rounds=${2:-5}
filter=${3:-.}
out=build-compare
IFS=, read -r -a before <<<"$revs"
IFS=, read -r -a ownbench <<<"${PIXOMAT_COMPARE_OWNBENCH:-}"
sides=("${before[@]}" after)

for side in "${sides[@]}"; do
  src=.
  if [[ $side != after ]]; then
    src=$out/$side-src
    rm -rf "$src"
    mkdir -p "$src"
    git archive "$side" | tar -x -C "$src"
    if [[ " ${ownbench[*]} " != *" $side "* ]]; then
      rm -rf "$src/bench"
      cp -r bench "$src/bench"
    fi
  fi
  # Every side with its functions on 64-byte boundaries, as this tree builds them, so that
  # where the linker happens to place a hot loop does not decide a figure.
  cmake -S "$src" -B "$out/$side" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS=-falign-functions=64 -DPIXOMAT_WINDOW=OFF -DPIXOMAT_TESTS=OFF >/dev/null
  cmake --build "$out/$side" --target pixomat_bench >&2
done

pin=()
command -v taskset >/dev/null && pin=(taskset -c "${PIXOMAT_BENCH_CPU:-0}")
csv=$out/results.csv
: >"$csv"
for ((r = 1; r <= rounds; ++r)); do
  for side in "${sides[@]}"; do
    echo "round $r of $rounds: $side" >&2
    # The console table: Google Benchmark's CSV refuses cases whose counters differ.
    "${pin[@]}" "$out/$side/bench/pixomat_bench" --benchmark_filter="$filter" \
      --benchmark_color=false --benchmark_counters_tabular=false 2>/dev/null |
      awk -v side="$side" '/^BM_/ { print side "," $1 "," $4 "," $5 }' >>"$csv"
  done
done

# side,name,cpu_time,unit -> name, the median of each side, after / each older side; a case
# that some side lacks is left out.
sort -t, -k2,2 -k1,1 -k3,3g "$csv" | awk -F, -v sides="${sides[*]}" '
  function median(list, n,   parts) { split(list, parts, " "); return parts[int((n + 1) / 2)] }
  BEGIN { count = split(sides, side, " ") }
  { key = $2; if (!(key in unit)) { order[++cases] = key; unit[key] = $4 }
    values[key, $1] = values[key, $1] " " $3; n[key, $1]++ }
  END {
    printf "%-40s", "case (CPU time, median)"
    for (s = 1; s <= count; ++s) printf " %14s", side[s]
    for (s = 1; s < count; ++s) printf " %12s", "after/" side[s]
    printf "\n"
    for (i = 1; i <= cases; ++i) {
      k = order[i]; whole = 1
      for (s = 1; s <= count; ++s) if (!n[k, side[s]]) whole = 0
      if (!whole) continue
      printf "%-40s", k
      for (s = 1; s <= count; ++s) { m[s] = median(values[k, side[s]], n[k, side[s]]); printf " %11.3f %-2s", m[s], unit[k] }
      for (s = 1; s < count; ++s) printf " %12.3f", (m[s] > 0 ? m[count] / m[s] : 0)
      printf "\n"
    }
  }'
