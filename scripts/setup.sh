#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), then configures and
# builds it in build/. Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build pkg-config libpng-dev libsdl2-dev libx11-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-apps x11-utils imagemagick
          openbox)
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

builddir=${PIXOMAT_BUILD_DIR:-build}
cmake -S . -B "$builddir" -G Ninja "$@" >/dev/null
cmake --build "$builddir" >&2
