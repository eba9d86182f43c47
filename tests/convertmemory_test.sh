#!/usr/bin/env bash
# The converter in bounded memory, through the real binary under an address-space limit: a
# batch of big inputs among good icons converts every good one, reports each big one by name
# with its reason (never ends in an abort), leaves no temporary file, and refuses a one-line
# text form of 300 MB instead of cutting it.
# Usage: convertmemory_test.sh path/to/pixomat-convert. Exits 77 (skipped) under the sanitizers,
# whose shadow memory does not fit the limit.
set -uo pipefail

convert=$(realpath "$1")
if nm -D "$convert" 2>/dev/null | grep __asan_init >/dev/null || ldd "$convert" | grep libasan >/dev/null; then
    echo "convert memory test: skipped under the sanitizers" >&2
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

mkdir "$work/in"
cd "$work/in" || exit 1
# Good icons: 16 x 16 text forms turned into icon files before the limit is set.
for i in $(seq 1 8); do
    for _ in $(seq 16); do printf '%016X\n' "$((i * 0x1111))"; done | head -c 272 >"G$i.txt"
    "$convert" "G$i.txt" "G$i.ICO" || fail "making the good icon G$i.ICO"
    rm "G$i.txt"
done
# Big inputs: sparse files of 300 MB named as icons and as a text form (one line of NULs), and
# a 16 x 16 PNG followed by 300 MB of zeros.
for name in BIG1.ICO BIG2.ICO BIG3.ICO LINE.txt; do truncate -s 300M "$name"; done
"$convert" G1.ICO BIGPIC.png && truncate -s 300M BIGPIC.png

(ulimit -v 600000 && exec "$convert" --to png -j 4 -o "$work/out" G*.ICO BIG*.ICO BIGPIC.png LINE.txt) \
    >"$work/batch.out" 2>"$work/batch.err"
status=$?
[[ $status -eq 1 ]] || fail "batch: exit status $status, expected 1: $(cat "$work/batch.err")"
for i in $(seq 1 8); do
    "$convert" "$work/out/G$i.png" "$work/back$i.ICO" 2>/dev/null &&
        cmp -s "$work/back$i.ICO" "G$i.ICO" || fail "G$i.ICO: not converted to a PNG that gives it back"
done
for name in BIG1.ICO BIG2.ICO BIG3.ICO; do
    grep -q "^pixomat-convert: $name: .*65536 bytes or more" "$work/batch.err" ||
        fail "$name: not refused by its size: $(cat "$work/batch.err")"
done
grep -q "^pixomat-convert: BIGPIC.png: cannot read: it holds more than a PNG of its size can" "$work/batch.err" ||
    fail "BIGPIC.png: not refused by its size: $(cat "$work/batch.err")"
grep -q "^pixomat-convert: LINE.txt: " "$work/batch.err" || fail "LINE.txt: not reported: $(cat "$work/batch.err")"
grep -q "^pixomat-convert: 8 files converted, 5 failed$" "$work/batch.err" ||
    fail "batch: the summary is: $(tail -1 "$work/batch.err")"
left=$(find "$work/out" -name '.pixomat-*')
[[ -z $left ]] || fail "batch: temporary files left: $left"

# Eight inputs of 300 MB, one of each readable format with a header that fits an icon, then
# their bound exceeded: each is refused by its size before it is read, at -j8 under a limit
# far below what reading them would take.
mkdir "$work/formats"
cd "$work/formats" || exit 1
"$convert" ../in/G1.ICO P.png && "$convert" ../in/G1.ICO B.bmp && "$convert" ../in/G1.ICO X.pcx &&
    "$convert" ../in/G1.ICO M.xpm && "$convert" ../in/G1.ICO T.txt || fail "making the small pictures"
for f in P.png B.bmp X.pcx M.xpm T.txt; do truncate -s 300M "$f"; done
cp ../in/BIG1.ICO I.ICO
cp P.png Q.png
truncate -s 300M U.txt
(ulimit -v 200000 && exec "$convert" --to c -j 8 -o "$work/formats-out" P.png B.bmp X.pcx M.xpm \
    T.txt I.ICO Q.png U.txt ../in/G2.ICO) >/dev/null 2>"$work/formats.err"
status=$?
[[ $status -eq 1 ]] || fail "8 x 300 MB at -j8: exit status $status, expected 1: $(cat "$work/formats.err")"
for f in P.png B.bmp X.pcx Q.png; do
    grep -q "^pixomat-convert: $f: cannot read: it holds more than a [A-Z]* of its size can" "$work/formats.err" ||
        fail "$f: not refused by its size: $(cat "$work/formats.err")"
done
grep -q "^pixomat-convert: M.xpm: cannot read: it holds more than the 16777216 bytes an XPM may hold$" "$work/formats.err" ||
    fail "M.xpm: not refused by its size: $(cat "$work/formats.err")"
grep -q "^pixomat-convert: 1 file converted, 8 failed$" "$work/formats.err" ||
    fail "8 x 300 MB at -j8: the summary is: $(tail -1 "$work/formats.err")"
cd "$work/in" || exit 1

# The one-line text form alone, under a limit far below its size: refused by its size, before
# it is read.
(ulimit -v 60000 && exec "$convert" LINE.txt "$work/line.ICO") >/dev/null 2>"$work/line.err"
status=$?
[[ $status -eq 1 ]] || fail "LINE.txt: exit status $status, expected 1"
grep -q "^pixomat-convert: LINE.txt: cannot read: it holds more than the 16777216 bytes a text form may hold$" "$work/line.err" ||
    fail "LINE.txt: the reason is: $(cat "$work/line.err")"
# Short lines past the text form's 16 MiB: refused, not cut.
(yes "# a comment" || true) | head -c 17000000 >MANY.txt
"$convert" MANY.txt "$work/many.ICO" 2>"$work/many.err"
grep -q "^pixomat-convert: MANY.txt: cannot read: it holds more than the 16777216 bytes a text form may hold$" "$work/many.err" ||
    fail "MANY.txt: the reason is: $(cat "$work/many.err")"
[[ ! -e $work/line.ICO ]] || fail "LINE.txt: an icon was written"
# A line longer than any line of an icon's text is refused as such, whatever follows it.
{ printf 'FF\n'; head -c 1000000 /dev/zero | tr '\0' 'F'; printf '\nFF\n'; } >LONG.txt
"$convert" LONG.txt "$work/long.ICO" 2>"$work/long.err"
grep -q "^pixomat-convert: LONG.txt: cannot read: line 2: longer than 262144 bytes" "$work/long.err" ||
    fail "LONG.txt: the reason is: $(cat "$work/long.err")"

# Under a limit too tight for one input's reading, that input alone fails, by name.
truncate -s 200M PIC.png
printf '\x89PNG\r\n\x1a\n' | dd of=PIC.png conv=notrunc status=none
(ulimit -v 150000 && exec "$convert" --to png -j 2 -o "$work/tight" PIC.png G1.ICO) \
    >/dev/null 2>"$work/tight.err"
status=$?
[[ $status -eq 1 ]] || fail "tight limit: exit status $status, expected 1: $(cat "$work/tight.err")"
grep -q "^pixomat-convert: PIC.png: " "$work/tight.err" || fail "tight limit: PIC.png not reported: $(cat "$work/tight.err")"
[[ -s $work/tight/G1.png ]] || fail "tight limit: G1.ICO not converted: $(cat "$work/tight.err")"
left=$(find "$work/tight" -name '.pixomat-*' 2>/dev/null)
[[ -z $left ]] || fail "tight limit: temporary files left: $left"

if ((failures)); then
    echo "convert memory test: $failures failures" >&2
    exit 1
fi
echo "convert memory test: passed"
