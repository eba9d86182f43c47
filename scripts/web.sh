#!/usr/bin/env bash
# The page: `scripts/web.sh build` compiles the editor with emscripten and puts the page's
# static files together in build-web/site (PIXOMAT_WEB_DIR picks another build folder);
# `scripts/web.sh serve [PORT]` serves them at http://127.0.0.1:PORT/ (8000 by default).
# Emscripten is Debian's package; it is installed when missing.
set -euo pipefail
cd "$(dirname "$0")/.."

builddir=${PIXOMAT_WEB_DIR:-build-web}
site="$builddir/site"

# The command that runs a command as root: sudo when not root.
asroot() {
  [[ $(id -u) -ne 0 ]] && echo sudo
  return 0
}

build() {
  if ! command -v emcmake >/dev/null || ! command -v terser >/dev/null; then
    echo "web.sh: installing emscripten and terser" >&2
    $(asroot) apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $(asroot) apt-get install -y -qq --no-install-recommends emscripten terser cmake ninja-build >&2
  fi
  # Debian's emscripten finds its JavaScript modules (acorn) through NODE_PATH.
  export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
  # The closure compiler of the emscripten release Debian has, from package-lock.json.
  EM_CLOSURE_COMPILER=$PWD/node_modules/google-closure-compiler-linux/compiler
  if [[ ! -x $EM_CLOSURE_COMPILER ]]; then
    echo "web.sh: installing the closure compiler (npm ci)" >&2
    npm ci --no-audit --no-fund >&2
  fi
  export EM_CLOSURE_COMPILER
  if [[ ! -f "$builddir/build.ninja" ]]; then
    emcmake cmake -S . -B "$builddir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DPIXOMAT_SOFT_EXTENDED=ON -DPIXOMAT_BENCH=OFF >/dev/null
  fi
  cmake --build "$builddir" >&2
  mkdir -p "$site"
  # Only what changed, so that a page being served or tested is not rewritten under it.
  cp -u web/index.html web/style.css web/manifest.webmanifest "$site/"
  shrinkwasm "$builddir/pixomat-web.wasm"
  minify web/page.js
  minify "$builddir/pixomat-web.js"
  appicons
  # The service worker keeps the page's files under a name made from their contents, so that a
  # new build replaces the kept ones.
  local version
  version=$(cd "$site" && cat "${SITE_FILES[@]}" | sha256sum | cut -c1-16)
  sed "s/@VERSION@/$version/" web/sw.js >"$site/sw.js.new"
  replaceifchanged "$site/sw.js.new" "$site/sw.js"
}

# A script of the page, made smaller for the site when it changed: terser drops what cannot
# run and shortens the names inside functions; the names the page, the program and the tests
# use (the top level and every property) stay.
minify() {
  local small
  small="$builddir/minified/$(basename "$1")"
  mkdir -p "$builddir/minified"
  if [[ ! -f $small || $1 -nt $small ]]; then
    terser "$1" --compress --mangle --output "$small.new"
    mv -f "$small.new" "$small"
  fi
  cp -u "$small" "$site/"
}

# The program's code, made smaller for the site when it changed: binaryen's size passes run
# again until they change nothing more (the link runs them once). The features are the ones
# the link uses, so that the code runs where it ran.
shrinkwasm() {
  local small
  small="$builddir/minified/$(basename "$1")"
  mkdir -p "$builddir/minified"
  if [[ ! -f $small || $1 -nt $small ]]; then
    wasm-opt -Oz --converge --enable-mutable-globals --enable-sign-ext "$1" -o "$small.new"
    mv -f "$small.new" "$small"
  fi
  cp -u "$small" "$site/"
}

SITE_FILES=(index.html page.js style.css manifest.webmanifest pixomat-web.js pixomat-web.wasm
  icon-192.png icon-512.png)

replaceifchanged() {
  if cmp -s "$1" "$2"; then rm -f "$1"; else mv -f "$1" "$2"; fi
}

# The application icon at 192 and 512 pixels, made by the native converter from data/pixomat.ico
# (PIXOMAT_CONVERT names it; else the one in build/, built when missing). 512 is beyond the
# largest enlargement of a 16-pixel icon: its text form, each pixel doubled, makes a 32-pixel one.
appicons() {
  local convert=${PIXOMAT_CONVERT:-}
  if [[ -z $convert ]]; then
    local native=${PIXOMAT_BUILD_DIR:-build}
    if [[ ! -x $native/pixomat-convert ]]; then
      native="$builddir/native"
      if ! pkg-config --exists libpng 2>/dev/null || [[ ! -f /usr/include/gif_lib.h ]]; then
        echo "web.sh: installing libpng and giflib for the converter" >&2
        $(asroot) apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $(asroot) apt-get install -y -qq --no-install-recommends libpng-dev libgif-dev pkg-config g++ >&2
      fi
      if [[ ! -f "$native/build.ninja" ]]; then
        cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIXOMAT_WINDOW=OFF \
          -DPIXOMAT_TESTS=OFF -DPIXOMAT_BENCH=OFF -DPIXOMAT_WEB=OFF >/dev/null
      fi
      cmake --build "$native" --target pixomat-convert >&2
    fi
    convert="$native/pixomat-convert"
  fi
  local work
  work=$(mktemp -d)
  "$convert" --force data/pixomat.ico "$work/icon.txt"
  awk '{ row = ""; for (i = 1; i <= length($0); i++) row = row substr($0, i, 1) substr($0, i, 1);
         print row; print row }' "$work/icon.txt" >"$work/double.txt"
  "$convert" --force "$work/double.txt" "$work/double.ico"
  "$convert" --force --scale 12 data/pixomat.ico "$work/icon-192.png"
  "$convert" --force --scale 16 "$work/double.ico" "$work/icon-512.png"
  for size in 192 512; do
    replaceifchanged "$work/icon-$size.png" "$site/icon-$size.png"
  done
  rm -rf "$work"
}

case "${1:-}" in
  build)
    build
    ;;
  serve)
    port=${2:-8000}
    # Built afresh: a quick step when nothing changed.
    build
    echo "serving $site at http://127.0.0.1:$port/" >&2
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
    ;;
  *)
    echo "usage: scripts/web.sh build | serve [PORT]" >&2
    exit 2
    ;;
esac
