#!/usr/bin/env bash
# The arithmetic's decisions of a build given a floating-point flag, against those of the plain
# build: the same lines, byte for byte.
set -euo pipefail
plain=$1 flagged=$2
diff <("$plain") <("$flagged")
echo "$("$plain" | wc -l) lines alike"
