#!/usr/bin/env bash
# The installed tree: `cmake --install` into a temporary prefix puts the expected files there
# and nothing outside the prefix; the desktop entry, the AppStream metainfo and the manual pages
# pass their validators; the MIME database built with the installed type names an icon file
# (by its name and by its contents alone) and a PNG, and leaves a Windows icon a Windows icon,
# through xdg-mime as a desktop asks; the manual pages hold the README's tables and every option of the
# programs' --help; the installed pixomat runs an event script from there, and both programs
# work under git as the README sets them up (vcs_git_test.sh); the installed
# application icons equal the icon file in the source tree, pixel for pixel, as ImageMagick
# reads them. Usage: install_test.sh BUILD_DIR SOURCE_DIR. Exits 77 (skipped) when a validator
# is missing, except under CI.
set -uo pipefail

build=$(realpath "$1")
source=$(realpath "$2")
for tool in desktop-file-validate appstreamcli mandoc man convert update-mime-database xdg-mime gio; do
    if ! command -v "$tool" >/dev/null; then
        echo "install test: needs $tool (installed by scripts/setup.sh --tests)" >&2
        [[ -n ${CI:-} ]] && exit 1
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; exit 1; }

programs=(pixomat)
[[ -x $build/pixomat-convert ]] && programs+=(pixomat-convert)
sizes=(16 32 48 64 128)
expected=(share/applications/pixomat.desktop share/metainfo/org.pixomat.pixomat.metainfo.xml
          share/mime/packages/pixomat.xml
          share/doc/pixomat/copyright share/doc/pixomat/changelog.gz)
for size in "${sizes[@]}"; do expected+=("share/icons/hicolor/${size}x$size/apps/pixomat.png"); done
for p in "${programs[@]}"; do expected+=("bin/$p" "share/man/man1/$p.1.gz"); done
for f in "${expected[@]}"; do
    [[ -s $prefix/$f ]] || fail "not installed: $f"
done
for p in "${programs[@]}"; do
    [[ -x $prefix/bin/$p ]] || fail "not executable: bin/$p"
done
(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) >"$work/installed"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
diff "$work/expected" "$work/installed" >"$work/diff" || fail "installed files differ: $(cat "$work/diff")"

# Under another prefix, staged in a DESTDIR, everything lands below that prefix.
DESTDIR=$work/stage cmake --install "$build" --prefix /opt/pixomat >/dev/null 2>&1 ||
    fail "staged install failed"
outside=$(cd "$work/stage" && find . -type f ! -path './opt/pixomat/*')
[[ -z $outside ]] || fail "installed outside the prefix: $outside"

# Validators.
desktop-file-validate "$prefix/share/applications/pixomat.desktop" >"$work/dfv" 2>&1 &&
    [[ ! -s $work/dfv ]] || fail "desktop-file-validate: $(cat "$work/dfv")"
grep -qx 'Categories=Graphics;2DGraphics;RasterGraphics;' "$prefix/share/applications/pixomat.desktop" ||
    fail "desktop entry: not in the Graphics categories"
grep -qx 'Exec=pixomat --open %f' "$prefix/share/applications/pixomat.desktop" ||
    fail "desktop entry: does not open the file given to it, or the start screen without one"
appstreamcli validate --no-net "$prefix/share/metainfo/org.pixomat.pixomat.metainfo.xml" \
    >"$work/as" 2>&1 || fail "appstreamcli validate: $(cat "$work/as")"
grep -qx 'MimeType=image/x-pixomat-icon;image/png;' "$prefix/share/applications/pixomat.desktop" ||
    fail "desktop entry: does not offer to open icon files and PNG pictures"

# The MIME type: a database of the system's types and the installed one, asked through
# xdg-mime as a GNOME desktop asks (gio, on the shared MIME database). Windows icons start
# 00 00 01 00 and a count below 256, which as an icon file's header would be 1 x 2: they must
# stay Windows icons under either case of the name, and a Windows cursor a cursor.
mkdir -p "$work/mimehome/mime/packages" "$work/files"
cp "$prefix/share/mime/packages/pixomat.xml" "$work/mimehome/mime/packages/"
if ! XDG_DATA_HOME=$work/mimehome XDG_DATA_DIRS=/usr/share \
    update-mime-database "$work/mimehome/mime" >"$work/umd" 2>&1 || [[ -s $work/umd ]]; then
    fail "update-mime-database: $(cat "$work/umd")"
fi
cp "$source/data/pixomat.ico" "$work/files/star.ico"
cp "$source/data/pixomat.ico" "$work/files/STAR.ICO"
cp "$source/data/pixomat.ico" "$work/files/star"
"$build/pixomat-convert" --force "$source/data/pixomat.ico" "$work/files/star.png" >/dev/null ||
    fail "pixomat-convert made no PNG"
# A Windows icon of one 16 x 16 picture of 16 colours, and a cursor, with their directory.
{ printf '\0\0\1\0\1\0\20\20\20\0\1\0\4\0\50\1\0\0\26\0\0\0'; head -c 296 /dev/zero; } >"$work/files/win.ico"
cp "$work/files/win.ico" "$work/files/WIN.ICO"
{ printf '\0\0\2\0\1\0\20\20\20\0\1\0\1\0\50\1\0\0\26\0\0\0'; head -c 296 /dev/zero; } >"$work/files/arrow.cur"
while read -r file want; do
    got=$(XDG_DATA_HOME=$work/mimehome XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP=GNOME \
          GIO_USE_VFS=local xdg-mime query filetype "$work/files/$file" 2>&1)
    [[ $got == "$want" ]] || fail "xdg-mime query filetype $file: $got, not $want"
done <<'EOF'
star.ico image/x-pixomat-icon
STAR.ICO image/x-pixomat-icon
star image/x-pixomat-icon
star.png image/png
win.ico image/vnd.microsoft.icon
WIN.ICO image/vnd.microsoft.icon
arrow.cur image/x-win-bitmap
EOF

for p in "${programs[@]}"; do
    page=$work/$p.1
    gzip -dc "$prefix/share/man/man1/$p.1.gz" >"$page"
    mandoc -T lint "$page" >"$work/lint" 2>&1
    [[ ! -s $work/lint ]] || fail "mandoc -T lint $p.1: $(cat "$work/lint")"
    MANWIDTH=80 man --warnings -l "$page" 2>"$work/warn" >/dev/null || fail "man -l $p.1 failed"
    [[ ! -s $work/warn ]] || fail "man --warnings $p.1: $(cat "$work/warn")"
    # man finds the page under the prefix.
    MANWIDTH=200 man -M "$prefix/share/man" -P cat "$p" 2>/dev/null | col -b >"$work/$p.txt"
    grep -q "^NAME" "$work/$p.txt" || fail "man -M PREFIX $p: the page was not found"
    # Every option that --help names is in the manual page.
    for option in $("$prefix/bin/$p" --help | grep -oE '(^|[ ,[])--?[a-z][a-z-]*' | grep -oE -- '--?[a-z-]+' | sort -u); do
        grep -qF -- "$option" "$work/$p.txt" || fail "$p.1 lacks the option $option of $p --help"
    done
done

# The manual page shows every row of the README's tables of keys and event-script commands:
# the first cell of each row, its backticks dropped, starts an entry of the page.
for heading in "Using it" "Event scripts"; do
    rows=$(awk -v h="$heading" '
        /^#+ / { sub(/^#+ +/, ""); inside = ($0 == h); seen = 0; next }
        inside && /^\|/ { if (++seen > 2) { split($0, cell, "|"); c = cell[2]; gsub(/`/, "", c);
                          gsub(/^ +| +$/, "", c); print c } next }
        inside && seen { inside = 0 }' "$source/README.md")
    [[ -n $rows ]] || fail "README: no table under $heading"
    while IFS= read -r row; do
        awk -v tag="       $row" '
            substr($0, 1, length(tag)) == tag && substr($0, length(tag) + 1, 1) ~ /^( |)$/ { found = 1 }
            END { exit !found }' "$work/pixomat.txt" ||
            fail "pixomat.1 lacks the README's row \"$row\" ($heading)"
    done <<<"$rows"
    # The rows' texts keep their semicolons: each "word; word" of the table is in the page.
    pairs=$(awk -v h="$heading" '
        /^#+ / { sub(/^#+ +/, ""); inside = ($0 == h); next }
        inside && /^\|/ { print }' "$source/README.md" | grep -oE '[A-Za-z)]+; [A-Za-z]+')
    while IFS= read -r pair; do
        [[ -z $pair ]] && continue
        grep -qE -- "${pair%%;*}; +${pair##*; }" "$work/pixomat.txt" ||
            fail "pixomat.1 lost the semicolon of \"$pair\" ($heading)"
    done <<<"$pairs"
done

# The installed editor runs an event script: paint the top-left cell white, save, quit.
mkdir "$work/run"
printf 'move 60 20\nclick left\nkey alt+s\nkey alt+x\n' >"$work/run/paint.txt"
(cd "$work/run" && PIXOMAT_SCRIPT=paint.txt "$prefix/bin/pixomat" dot.ico 8 8 >out.txt 2>err.txt)
status=$?
[[ $status -eq 0 ]] || fail "installed pixomat: exit status $status: $(cat "$work/run/err.txt")"
{ printf '\x07\x00\x07\x00\x80\x80\x80\x80'; head -c 30 /dev/zero; } >"$work/dot.expected"
cmp -s "$work/dot.expected" "$work/run/dot.ico" || fail "installed pixomat: the saved icon differs"
[[ $("$prefix/bin/pixomat" --version) == "pixomat $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" ]] ||
    fail "installed pixomat --version: $("$prefix/bin/pixomat" --version)"

# The installed programs under git, as the README sets them up.
if [[ -x $prefix/bin/pixomat-convert ]] && command -v git >/dev/null; then
    bash "$source/tests/vcs_git_test.sh" "$prefix/bin/pixomat-convert" "$prefix/bin/pixomat" \
        >"$work/vcs.txt" 2>&1 || fail "installed programs under git: $(cat "$work/vcs.txt")"
fi

# The application icons against the icon file, decoded here from its planes: every icon pixel
# is a square of size / width pixels of its EGA colour.
od -An -v -tu1 "$source/data/pixomat.ico" | tr -s ' \n' '\n\n' | sed '/^$/d' >"$work/icon.bytes"
for size in "${sizes[@]}"; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/pixomat.png
    [[ $(identify -format '%w %h' "$png" 2>/dev/null) == "$size $size" ]] ||
        fail "icon ${size}: not $size x $size"
    convert "$png" -depth 8 rgb:- 2>/dev/null | od -An -v -tx1 | tr -s ' \n' '\n\n' | sed '/^$/d' >"$work/actual.$size"
    awk -v size="$size" '
        BEGIN { split("000000 0000aa 00aa00 00aaaa aa0000 aa00aa aa5500 aaaaaa " \
                      "555555 5555ff 55ff55 55ffff ff5555 ff55ff ffff55 ffffff", ega, " ") }
        { b[NR - 1] = $1 }
        END {
            w = b[0] + 256 * b[1] + 1; h = b[2] + 256 * b[3] + 1; B = int((w + 7) / 8)
            scale = size / w
            for (y = 0; y < size; y++) for (x = 0; x < size; x++) {
                ix = int(x / scale); iy = int(y / scale); colour = 0
                for (p = 0; p < 4; p++) {
                    byte = b[4 + B * (4 * iy + 3 - p) + int(ix / 8)]
                    if (int(byte / 2 ^ (7 - ix % 8)) % 2) colour += 2 ^ p
                }
                rgb = ega[colour + 1]
                print substr(rgb, 1, 2); print substr(rgb, 3, 2); print substr(rgb, 5, 2)
            }
        }' "$work/icon.bytes" >"$work/expected.$size"
    cmp -s "$work/expected.$size" "$work/actual.$size" ||
        fail "icon ${size}: differs from data/pixomat.ico enlarged"
done

((failures == 0)) || exit 1
echo "install test: ${#expected[@]} files installed and checked"
