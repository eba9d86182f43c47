#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), then configures and
# builds it in build/ (PIXOMAT_BUILD_DIR names another folder). With --tests it also installs
# the npm packages of the page test and the page build (playwright-core and the closure
# compiler, as package-lock.json pins them).
#   scripts/setup.sh [--tests] [CMAKE_ARGS...]
# A plain run installs what building, packaging and running the programs need and builds them;
# --tests also installs the test tools and builds the tests and benchmarks. CMAKE_ARGS go to
# CMake's configure step for this run only: when they differ from the last run's, the build
# folder is configured afresh, so an option given once does not stay behind in a later run.
set -euo pipefail
cd "$(dirname "$0")/.."

tests=OFF
if [[ ${1:-} == --tests ]]; then
  tests=ON
  shift
fi

packages=(build-essential cmake ninja-build pkg-config file libpng-dev libgif-dev libsdl2-dev libx11-dev)
if [[ $tests == ON ]]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool nasm x11-apps x11-utils
             imagemagick lintian desktop-file-utils appstream mandoc man-db
             acl attr strace emscripten terser chromium openbox xclip libxtst-dev gcc-multilib
             shared-mime-info xdg-utils git)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

builddir=${PIXOMAT_BUILD_DIR:-build}
options=$(printf '%q ' "$@")
stamp=$builddir/setup-options
# Without its cache CMake starts from the defaults; the objects stay, and only those whose
# command changed are built again.
if [[ -f $builddir/CMakeCache.txt ]] && [[ ! -f $stamp || $(cat "$stamp") != "$options" ]]; then
  rm "$builddir/CMakeCache.txt"
  (($#)) || echo "setup: $builddir/ back to the default options" >&2
fi
(($#)) && echo "setup: $builddir/ with the options $*" >&2

if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  echo "setup: installing ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# The page test's and the page build's npm packages; the node and npm already on the machine
# serve, and Debian's npm package is not installed over them.
pinned() {
  node -e "for (const name of ['playwright-core', 'google-closure-compiler-linux']) {
             const lock = require('./package-lock.json').packages['node_modules/' + name];
             if (require('./node_modules/' + name + '/package.json').version !== lock.version) process.exit(1);
           }" 2>/dev/null
}
if [[ $tests == ON ]] && ! pinned; then
  if command -v npm >/dev/null; then
    npm ci --no-audit --no-fund >&2
  else
    echo "setup: npm is missing; the page test will be skipped" >&2
  fi
fi

cmake -S . -B "$builddir" -G Ninja -DPIXOMAT_TESTS=$tests -DPIXOMAT_BENCH=$tests "$@" >/dev/null
printf '%s' "$options" >"$stamp"
cmake --build "$builddir" >&2
