#!/usr/bin/env bash
# Measures pixomat-convert --diff over COUNT pairs of 192 x 174 icons (each pair a revision: a
# few runs of pixels redrawn) against git diff --no-index of the same pairs' text forms, as
# git log -p over COUNT icon revisions runs one of them per revision. The two alternate,
# ROUNDS times, so that the shared machine's noise falls on both alike; every figure is
# printed (elapsed, user and system seconds for all the pairs), then the best of each and the
# processor time a pair; then git log -p over COUNT revisions of one icon, shown through the
# textconv (the first round makes the text forms, which git keeps, the others read them back),
# against git log -p over the same revisions committed as text forms.
#   bench/vcsdiff.sh [BUILD_DIR] [COUNT] [ROUNDS]
set -euo pipefail
build=${1:-build}
count=${2:-1000}
rounds=${3:-3}
convert=$(realpath "$build/pixomat-convert")
command -v git >/dev/null || { echo "vcsdiff: git is missing" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pixomat-vcsdiff-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir txt icons

# Revision n + 1 is revision n with a rectangle of one colour drawn over it.
awk -v count="$count" 'BEGIN {
    srand(1); w = 192; h = 174
    for (y = 0; y < h; ++y) for (x = 0; x < w; ++x) p[y, x] = int((x / 5 + y / 3 + (x * y) % 7)) % 16
    for (n = 0; n <= count; ++n) {
        name = sprintf("txt/R%04d.txt", n)
        for (y = 0; y < h; ++y) {
            row = ""
            for (x = 0; x < w; ++x) row = row substr("0123456789ABCDEF", 1 + p[y, x], 1)
            print row > name
        }
        close(name)
        x0 = int(rand() * 180); y0 = int(rand() * 160); c = int(rand() * 16)
        for (y = y0; y < y0 + 1 + int(rand() * 14); ++y)
            for (x = x0; x < x0 + 1 + int(rand() * 12); ++x) p[y, x] = c
    }
}'
"$convert" --to icon -o icons txt/*.txt 2>/dev/null

runconvert() {
    for ((n = 0; n < count; ++n)); do
        printf -v a 'icons/R%04d.ICO' "$n"
        printf -v b 'icons/R%04d.ICO' $((n + 1))
        "$convert" --diff "$a" "$b" >/dev/null || [[ $? == 1 ]]
    done
}
rungit() {
    for ((n = 0; n < count; ++n)); do
        printf -v a 'txt/R%04d.txt' "$n"
        printf -v b 'txt/R%04d.txt' $((n + 1))
        git diff --no-index --no-color "$a" "$b" >/dev/null || [[ $? == 1 ]]
    done
}

# Two repositories of COUNT + 1 commits each, made with fast-import: one of the icon files
# (diffed through the textconv, as the README sets it up), one of the text forms themselves.
history() { # kind (icons or txt), file name in the repository
    local n
    for ((n = 0; n <= count; ++n)); do
        printf -v f '%s/R%04d.%s' "$1" "$n" "$([[ $1 == icons ]] && echo ICO || echo txt)"
        printf 'commit refs/heads/main\ncommitter B <b@pixomat.invalid> %d +0000\ndata 2\nr\n' $((1700000000 + n))
        printf 'M 644 inline %s\ndata %d\n' "$2" "$(stat -c %s "$f")"
        cat "$f"
        printf '\n'
    done
}
for kind in icons txt; do
    git init -q "repo-$kind"
    history $kind "ICON.$kind" | git -C "repo-$kind" fast-import --quiet
done
printf '*.icons diff=pixomat\n' >repo-icons/.git/info/attributes
git -C repo-icons config diff.pixomat.textconv "$convert --to txt"
# As the README sets it up: the text forms are kept in git's notes once made, so only the
# first round runs the converter.
git -C repo-icons config diff.pixomat.cachetextconv true
git -C repo-icons config core.bigFileThreshold 1m
gitlog() { git -C "repo-$1" log -p --no-color main >/dev/null; }

TIMEFORMAT='%R %U %S'
best() { sort -n -k2 "$1" | awk 'NR == 1 { printf "%s s elapsed, %s s user, %s s system", $1, $2, $3 }'; }
for ((r = 1; r <= rounds; ++r)); do
    { time runconvert; } 2>>convert.times
    { time rungit; } 2>>git.times
    { time gitlog icons; } 2>>logicons.times
    { time gitlog txt; } 2>>logtxt.times
    echo "round $r: pixomat-convert --diff $(tail -1 convert.times) | git diff --no-index $(tail -1 git.times)" \
        "| git log -p: icons $(tail -1 logicons.times), text $(tail -1 logtxt.times)"
done
echo "best of $rounds over $count pairs:"
echo "  pixomat-convert --diff:      $(best convert.times)"
echo "  git diff --no-index (text):  $(best git.times)"
echo "  git log -p, icons (textconv): $(best logicons.times)"
echo "  git log -p, text forms:       $(best logtxt.times)"
for tool in convert git; do
    sort -n -k2 $tool.times | awk -v c="$count" -v t=$tool 'NR == 1 {
        printf "  %s: %.2f ms of processor time a pair (user + system, the process start included)\n", t, 1000 * ($2 + $3) / c }'
done
