#!/usr/bin/env bash
# The install files of a cross build, configured as one (CMAKE_SYSTEM_NAME given) on this
# machine's compiler: without an emulator the application icon's pictures are left out with a
# message and the rest is made; with one (env, which runs the converter as it is) they are made
# through it.
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for emulator in "" env; do
    dir="$work/build${emulator:+-$emulator}"
    cmake -S "$source" -B "$dir" -G Ninja -DCMAKE_SYSTEM_NAME=Linux -DPIXOMAT_TESTS=OFF \
        -DPIXOMAT_BENCH=OFF -DPIXOMAT_WEB=OFF -DPIXOMAT_WINDOW=OFF \
        ${emulator:+-DCMAKE_CROSSCOMPILING_EMULATOR=$emulator} >"$dir.log" 2>&1 ||
        { cat "$dir.log"; exit 1; }
    cmake --build "$dir" --target pixomatinstallfiles >>"$dir.log" 2>&1 || { cat "$dir.log"; exit 1; }
    said=$(grep -c "without CMAKE_CROSSCOMPILING_EMULATOR" "$dir.log" || true)
    pictures=$( (find "$dir/share/icons" -name pixomat.png 2>/dev/null || true) | wc -l)
    echo "emulator '${emulator}': message $said, $pictures pictures"
    if [[ -z $emulator ]]; then
        [[ $said == 1 && $pictures == 0 ]] || exit 1
    else
        [[ $said == 0 && $pictures == 5 ]] || exit 1
    fi
    test -s "$dir/share/man/pixomat.1.gz"
done
