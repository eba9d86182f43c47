#!/usr/bin/env bash
# Icons under real git, set up as the README says: git diff, git log -p and git show print the
# text form through the textconv, git difftool draws the picture of the change, and the merge
# driver merges two branches that drew different pixels by itself; where they drew the same
# pixel differently the merge stops with the conflict list and its picture beside the icon,
# and the editor resolves the list by keys; a branch that resized while the other drew
# conflicts whole.
# Usage: vcs_git_test.sh path/to/pixomat-convert path/to/pixomat. Exits 77 (skipped) without git.
set -uo pipefail

convert=$(realpath "$1")
pixomat=$(realpath "$2")
readme=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../README.md")
command -v git >/dev/null || { echo "git is missing: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The converter as the package installs it: by its name on the PATH.
mkdir "$work/bin"
ln -s "$convert" "$work/bin/pixomat-convert"
export PATH="$work/bin:$PATH"
export HOME=$work GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_DATE="2027-01-04T12:00:00" \
    GIT_COMMITTER_DATE="2027-01-04T12:00:00"
unset PIXOMAT_SCRIPT

repo=$work/repo
git init -q -b main "$repo" && cd "$repo" || exit 1
git config user.name "Pixomat Test"
git config user.email "test@pixomat.invalid"
# The README's lines, taken from it: .gitattributes and every git config line.
grep -x '    \*\.ICO diff=pixomat merge=pixomat' "$readme" | sed 's/^    //' >.gitattributes
[[ -s .gitattributes ]] || fail "the README has no .gitattributes line"
configs=$(grep '^    git config ' "$readme" | sed 's/^    //')
[[ $(wc -l <<<"$configs") == 5 ]] || fail "the README's git config lines: $configs"
while IFS= read -r line; do eval "$line"; done <<<"$configs"
# The viewer the difftool opens keeps what it was given to show.
printf '#!/bin/sh\ncp "$1" "%s/shown.png"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
mkdir "$work/tmp"

# Draws the icon from the rows of its text form.
draw() {
    printf '%s\n' "${@:2}" >"$work/rows.txt"
    pixomat-convert "$work/rows.txt" "$1" --force 2>/dev/null || fail "cannot draw $1"
}
# The text form of an icon.
rows() { pixomat-convert --to txt "$1"; }

draw ICON.ICO 00000000 07777770 07000070 07000070 07777770 00000000
git add .gitattributes ICON.ICO && git commit -qm "base"

# Two branches drawing different pixels merge cleanly.
git checkout -qb left && draw ICON.ICO 0000000C 07777770 07000070 07000070 07777770 00000000
git commit -qam "left corner"
git checkout -q main && git checkout -qb right
draw ICON.ICO 00000000 07777770 07000070 07000070 07777770 90000000
git commit -qam "right corner"
if git merge -q --no-edit left >"$work/merge1.out" 2>&1; then
    [[ $(rows ICON.ICO | head -1) == 0000000C && $(rows ICON.ICO | tail -1) == 90000000 ]] ||
        fail "the clean merge lost a side: $(rows ICON.ICO | tr '\n' ' ')"
    [[ ! -e ICON.ICO.conflicts ]] || fail "a clean merge left a conflict list"
else
    fail "two branches drawing different pixels did not merge: $(cat "$work/merge1.out")"
fi

# git log -p and git show print text hunks.
git log -p -1 left -- ICON.ICO >"$work/log.txt"
grep -qx -- '-00000000' "$work/log.txt" && grep -qx -- '+0000000C' "$work/log.txt" ||
    fail "git log -p shows no text hunk: $(cat "$work/log.txt")"
git show right^ -- ICON.ICO | grep -qx -- '+90000000' || fail "git show shows no text hunk"
git diff left right -- ICON.ICO | grep -q '^@@' || fail "git diff shows no hunk"

# git difftool draws the change.
TMPDIR=$work/tmp git difftool -y -t pixomat main right -- ICON.ICO \
    >"$work/difftool.out" 2>&1
grep -q '2 pixels changed' "$work/difftool.out" ||
    fail "difftool told no change: $(cat "$work/difftool.out")"
[[ $(head -c 8 "$work/shown.png" 2>/dev/null | od -An -tx1 | tr -d ' ') == 89504e470d0a1a0a ]] ||
    fail "difftool drew no PNG picture"

# The same pixel to different colours: the merge stops, OURS holds ours there and the other
# side's pixels, the list and the picture say where.
git checkout -q main && git checkout -qb ours
draw ICON.ICO 00000000 07777770 07C00070 07000070 07777770 00000000
git commit -qam "ours in red"
git checkout -q main && git checkout -qb theirs
draw ICON.ICO 00000000 07777770 07A00070 07000070 07777770 0000000E
git commit -qam "theirs in green"
git checkout -q ours
if git merge -q --no-edit theirs >"$work/merge2.out" 2>&1; then
    fail "a pixel drawn differently on both branches merged"
fi
grep -q 'CONFLICT' "$work/merge2.out" || fail "git told no conflict: $(cat "$work/merge2.out")"
grep -q 'ICON.ICO: 1 pixel changed on both sides' "$work/merge2.out" ||
    fail "the driver did not say where: $(cat "$work/merge2.out")"
[[ $(rows ICON.ICO | sed -n 3p) == 07C00070 && $(rows ICON.ICO | tail -1) == 0000000E ]] ||
    fail "the conflicted icon is not ours with theirs merged: $(rows ICON.ICO | tr '\n' ' ')"
grep -qx '2 2 base 0 ours 12 theirs 10' ICON.ICO.conflicts ||
    fail "the list does not give the pixel: $(cat ICON.ICO.conflicts)"
[[ -s ICON.ICO.conflicts.png ]] || fail "no picture of the conflict"
git status --porcelain | grep -q '^UU ICON.ICO' || fail "git does not hold ICON.ICO as unmerged"

# Resolved in the editor: the next conflict, theirs, saved; the list goes.
printf 'key shift+f5\nkey shift+f7\nkey alt+s\nkey alt+x\n' >"$work/resolve.txt"
PIXOMAT_SCRIPT=$work/resolve.txt XDG_STATE_HOME=$work/state "$pixomat" ICON.ICO \
    >"$work/editor.out" 2>&1 || fail "the editor failed: $(cat "$work/editor.out")"
[[ $(rows ICON.ICO | sed -n 3p) == 07A00070 ]] || fail "the editor did not take theirs"
[[ ! -e ICON.ICO.conflicts && ! -e ICON.ICO.conflicts.png ]] ||
    fail "the list stayed after every conflict was resolved"
git add ICON.ICO && git commit -qm "merged" || fail "the resolved merge cannot be committed"

# One branch resizes, the other draws: the whole icon conflicts.
git checkout -q main && git checkout -qb crop
draw ICON.ICO 0777 0700 0700
git commit -qam "cropped"
git checkout -q main && git checkout -qb draw
draw ICON.ICO 00000000 07777770 07000070 07000070 07777770 0000000F
git commit -qam "drawn"
git merge -q --no-edit crop >"$work/merge3.out" 2>&1 && fail "resize against drawing merged"
grep -q 'the whole icon is a conflict' "$work/merge3.out" ||
    fail "the driver did not say the whole icon: $(cat "$work/merge3.out")"
grep -qx 'whole base 8x6 ours 8x6 theirs 4x3' ICON.ICO.conflicts ||
    fail "the list does not hold the whole conflict: $(cat ICON.ICO.conflicts)"
[[ $(rows ICON.ICO | tail -1) == 0000000F ]] || fail "the whole conflict does not hold ours"
git merge --abort

# The same new icon added on both branches differently: no base, the whole icon conflicts.
git checkout -q main && git checkout -qb addleft
draw NEW.ICO 0110 0110 && git add NEW.ICO && git commit -qm "new icon, left"
git checkout -q main && git checkout -qb addright
draw NEW.ICO 0220 0220 && git add NEW.ICO && git commit -qm "new icon, right"
git merge -q --no-edit addleft >"$work/merge5.out" 2>&1 && fail "two different new icons merged"
grep -qx 'whole base none ours 4x2 theirs 4x2' NEW.ICO.conflicts ||
    fail "the list of an icon added twice: $(cat NEW.ICO.conflicts 2>&1) $(cat "$work/merge5.out")"
[[ $(rows NEW.ICO | head -1) == 0220 ]] || fail "the icon added twice does not hold ours"
git merge --abort
rm -f NEW.ICO.conflicts NEW.ICO.conflicts.png

# A side that resized alone merges, the other side unchanged.
git checkout -q main && git checkout -qb other && echo text >notes.txt && git add notes.txt
git commit -qm "notes"
git merge -q --no-edit crop >"$work/merge4.out" 2>&1 || fail "a resize alone did not merge"
[[ $(rows ICON.ICO | head -1) == 0777 ]] || fail "the resize was not taken"

((failures == 0)) && echo "vcs git test: all passed"
exit $((failures > 0))
