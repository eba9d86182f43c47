#!/usr/bin/env bash
# The page: `scripts/web.sh build` compiles the editor with emscripten and puts the page's
# static files together in build-web/site (PIXOMAT_WEB_DIR picks another build folder);
# `scripts/web.sh serve [PORT]` serves them at http://127.0.0.1:PORT/ (8000 by default).
# Emscripten is Debian's package; it is installed when missing.
set -euo pipefail
cd "$(dirname "$0")/.."

builddir=${PIXOMAT_WEB_DIR:-build-web}
site="$builddir/site"

build() {
  if ! command -v emcmake >/dev/null; then
    sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    echo "web.sh: installing emscripten" >&2
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends emscripten cmake ninja-build >&2
  fi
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
