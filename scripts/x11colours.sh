#!/usr/bin/env bash
# Writes src/convert/x11colours.cpp, the X11 colour names the XPM reader knows, from X.Org's
# colour list rgb.txt (Debian's x11-common has it; MIT/X11 licence), so that the build needs
# neither the list nor the package:
#   scripts/x11colours.sh [RGB.TXT]
# Each name is kept once as the reader compares it: in lower case, without spaces, "grey" as
# "gray" (the list spells every grey both ways, with the same value), in byte order.
set -euo pipefail
cd "$(dirname "$0")/.."
list=${1:-/usr/share/X11/rgb.txt}
out=src/convert/x11colours.cpp
{
  cat <<'HEAD'
// The X11 colour names as 0xRRGGBB, in lower case, without spaces and with "grey" as "gray",
// sorted for a binary search. Made by scripts/x11colours.sh from X.Org's rgb.txt (MIT/X11
// licence); not edited by hand.
#include "convert/x11colours.h"

// clang-format off
const x11colour X11COLOURS[] = {
HEAD
  awk '!/^!/ && NF >= 4 {
         name = ""
         for (i = 4; i <= NF; ++i) name = name $i
         name = tolower(name)
         gsub("grey", "gray", name)
         value = sprintf("0x%02X%02X%02X", $1, $2, $3)
         if (name in seen && seen[name] != value) {
           print "x11colours.sh: " name " has two values" > "/dev/stderr"
           exit 1
         }
         seen[name] = value
       }
       END { for (name in seen) printf "    {\"%s\", %s},\n", name, seen[name] }' "$list" |
    LC_ALL=C sort
  cat <<'TAIL'
};
// clang-format on

const size_t X11COLOUR_COUNT = sizeof X11COLOURS / sizeof X11COLOURS[0];
TAIL
} >"$out.new"
mv "$out.new" "$out"
echo "x11colours.sh: $(grep -c '^    {' "$out") names in $out" >&2
