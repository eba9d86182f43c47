#!/usr/bin/env bash
# The suite's copy of the recorded sessions (tests/recorded) against the recordings beside the
# project (../shared/examples, ../shared/examples-undo).
#   scripts/recorded.sh check   fails, listing the differences, when the two differ; where no
#                               recordings lie beside the project there is nothing to compare
#   scripts/recorded.sh copy    replaces the copy with the recordings
set -euo pipefail
cd "$(dirname "$0")/.."
folders=(examples examples-undo)
case ${1:-} in
check)
  for f in "${folders[@]}"; do
    if [[ ! -d ../shared/$f ]]; then
      echo "recorded: no ../shared/$f beside the project; tests/recorded/$f stands alone"
      continue
    fi
    if ! diff -r "../shared/$f" "tests/recorded/$f"; then
      echo "recorded: tests/recorded/$f differs from ../shared/$f" >&2
      exit 1
    fi
    echo "recorded: tests/recorded/$f matches ../shared/$f ($(find "tests/recorded/$f" -type f | wc -l) files)"
  done
  ;;
copy)
  for f in "${folders[@]}"; do
    [[ -d ../shared/$f ]] || { echo "recorded: no ../shared/$f to copy" >&2; exit 1; }
  done
  for f in "${folders[@]}"; do
    rm -rf "tests/recorded/$f"
    cp -r "../shared/$f" "tests/recorded/$f"
  done
  ;;
*)
  echo "usage: scripts/recorded.sh check|copy" >&2
  exit 2
  ;;
esac
