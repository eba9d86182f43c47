#!/usr/bin/env bash
# The Debian package made by `cpack -G DEB` from a build folder: its file name, its control
# fields (section, description, the library dependencies that dpkg-shlibdeps found), its files
# as dpkg -c lists them, and lintian without errors (warnings are shown). With --install (as
# root, for CI): apt-get installs it, pixomat --version and man pixomat work from the system,
# and removing it leaves none of its files behind.
# Usage: package_test.sh BUILD_DIR [--install]. Exits 77 (skipped) without lintian, except
# under CI.
set -uo pipefail

build=$(realpath "$1")
install=${2:-}
tools=(cpack dpkg-deb dpkg-shlibdeps)
[[ -z $install ]] && tools+=(lintian)
for tool in "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null; then
        echo "package test: needs $tool (installed by scripts/setup.sh --tests)" >&2
        [[ -n ${CI:-} ]] && exit 1
        exit 77
    fi
done

work=$(mktemp -d)
chmod 755 "$work"  # apt reads the package as its own user
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

version=$("$build/pixomat" --version | sed -n 's/^pixomat //p')
deb=$work/pixomat_${version}_$(dpkg --print-architecture).deb
(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; exit 1; }
[[ -f $deb ]] || { fail "cpack made $(cd "$work" && ls -- *.deb), not $(basename "$deb")"; exit 1; }
chmod 644 "$deb"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == pixomat && $(field Version) == "$version" ]] ||
    fail "package $(field Package) $(field Version), expected pixomat $version"
[[ $(field Section) == graphics ]] || fail "section: $(field Section)"
libraries=(libc6 libstdc++6 libpng16-16)
[[ -x $build/pixomat-convert ]] && libraries+=(libgif7)
ldd "$build/pixomat" | grep -q libSDL2 && libraries+=(libsdl2-2.0-0)
for library in "${libraries[@]}"; do
    [[ $(field Depends) == *"$library ("* ]] || fail "Depends lacks $library: $(field Depends)"
done
[[ $(field Description | wc -l) -ge 3 ]] || fail "no extended description: $(field Description)"

programs=(pixomat)
[[ -x $build/pixomat-convert ]] && programs+=(pixomat-convert)
expected=(/usr/share/applications/pixomat.desktop /usr/share/metainfo/org.pixomat.pixomat.metainfo.xml
          /usr/share/mime/packages/pixomat.xml
          /usr/share/doc/pixomat/copyright /usr/share/doc/pixomat/changelog.gz)
for size in 16 32 48 64 128; do expected+=("/usr/share/icons/hicolor/${size}x$size/apps/pixomat.png"); done
for p in "${programs[@]}"; do expected+=("/usr/bin/$p" "/usr/share/man/man1/$p.1.gz"); done
dpkg -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort >"$work/listed"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
diff "$work/expected" "$work/listed" >"$work/diff" || fail "dpkg -c lists other files: $(cat "$work/diff")"
dpkg -c "$deb" | awk '$2 != "root/root" { print }' | grep . && fail "files not owned by root"

if [[ -z $install ]]; then
    lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1
    grep -v '^running with root privileges' "$work/lintian" >&2
    grep -q '^E: ' "$work/lintian" && fail "lintian reports errors"
    ((failures == 0)) || exit 1
    echo "package test: $(basename "$deb") built, ${#expected[@]} files, lintian: $(grep -c '^E: ' "$work/lintian") errors, $(grep -c '^W: ' "$work/lintian") warnings"
    exit 0
fi

# Installed on this machine and removed again.
[[ $(id -u) -eq 0 ]] || { echo "package test: --install needs root" >&2; exit 1; }
if dpkg-query -W -f='${Status}' pixomat 2>/dev/null | grep -q "install ok installed"; then
    echo "package test: a pixomat package is installed already; not replacing it" >&2
    exit 1
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" \
    >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
dpkg -L pixomat | sort >"$work/owned"
[[ $(command -v pixomat) == /usr/bin/pixomat ]] || fail "pixomat is not /usr/bin/pixomat"
[[ $(pixomat --version) == "pixomat $version" ]] || fail "installed pixomat --version: $(pixomat --version)"
MANWIDTH=80 man -P cat pixomat 2>/dev/null | grep -q 'EVENT SCRIPTS' || fail "man pixomat does not show the page"
for p in "${programs[@]}"; do
    [[ $(man -w "$p" 2>/dev/null) == "/usr/share/man/man1/$p.1.gz" ]] || fail "man -w $p: $(man -w "$p" 2>&1)"
done

DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq pixomat >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; exit 1; }
dpkg-query -W -f='${Status}' pixomat 2>/dev/null | grep -q "installed" && fail "still installed after removal"
left=""
while IFS= read -r path; do
    [[ -f $path || -L $path ]] && left+=" $path"
done <"$work/owned"
[[ -d /usr/share/doc/pixomat ]] && left+=" /usr/share/doc/pixomat/"
[[ -z $left ]] || fail "left behind after removal:$left"

((failures == 0)) || exit 1
echo "package test: $(basename "$deb") installed, run and removed"
