#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing) and the page test's
# npm package (playwright-core, as package-lock.json pins it), then configures and builds it in
# build/. Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build pkg-config libpng-dev libsdl2-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-apps x11-utils imagemagick
          acl attr strace emscripten chromium)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  echo "setup: installing ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# The node and npm already on the machine serve; Debian's npm package is not installed over them.
pinned() {
  node -e "const lock = require('./package-lock.json').packages['node_modules/playwright-core'];
           process.exit(require('./node_modules/playwright-core/package.json').version === lock.version ? 0 : 1)" 2>/dev/null
}
if ! pinned; then
  if command -v npm >/dev/null; then
    npm ci --no-audit --no-fund >&2
  else
    echo "setup: npm is missing; the page test will be skipped" >&2
  fi
fi

builddir=${PIXOMAT_BUILD_DIR:-build}
cmake -S . -B "$builddir" -G Ninja "$@" >/dev/null
cmake --build "$builddir" >&2
