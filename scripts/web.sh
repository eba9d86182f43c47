#!/usr/bin/env bash
# The page: `scripts/web.sh build` compiles the editor with emscripten and puts the page's
# static files together in build-web/site (PIXOMAT_WEB_DIR picks another build folder);
# `scripts/web.sh serve [PORT]` serves them at http://127.0.0.1:PORT/ (8000 by default).
# Emscripten is Debian's package; scripts/setup.sh installs it.
set -euo pipefail
cd "$(dirname "$0")/.."

builddir=${PIXOMAT_WEB_DIR:-build-web}
site="$builddir/site"

build() {
  command -v emcmake >/dev/null || { echo "web.sh: emscripten is missing (scripts/setup.sh installs it)" >&2; exit 1; }
  # Debian's emscripten finds its JavaScript modules (acorn) through NODE_PATH.
  export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
  if [[ ! -f "$builddir/build.ninja" ]]; then
    emcmake cmake -S . -B "$builddir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DPIXOMAT_SOFT_EXTENDED=ON -DPIXOMAT_BENCH=OFF >/dev/null
  fi
  cmake --build "$builddir" >&2
  mkdir -p "$site"
  # Only what changed, so that a page being served or tested is not rewritten under it.
  cp -u web/index.html web/page.js web/style.css "$builddir/pixomat-web.js" "$builddir/pixomat-web.wasm" "$site/"
}

case "${1:-}" in
  build)
    build
    ;;
  serve)
    port=${2:-8000}
    # Built afresh (a quick step when nothing changed), or served as it stands without emscripten.
    if command -v emcmake >/dev/null || [[ ! -f "$site/index.html" ]]; then build; fi
    echo "serving $site at http://127.0.0.1:$port/" >&2
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
    ;;
  *)
    echo "usage: scripts/web.sh build | serve [PORT]" >&2
    exit 2
    ;;
esac
