#!/usr/bin/env bash
# The quick loop (make check): the sources in the project's format, the dev
# build (the dev preset: no link-time optimisation, assertions on, warnings as
# errors) in BUILD_DIR-dev (default build-dev/), and every unit test in it.
# Seconds after a one-file edit.
#   scripts/check.sh [format] [build] [test]     (default: all three, in that order)
# ctest --test-dir build-dev -R NAME runs single tests after it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}-dev
jobs=${JOBS:-$(nproc)}
[ $# -gt 0 ] || set -- format build test

for part in "$@"; do
  case "$part" in
    format)
      if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        command -v clang-format >/dev/null || "$root/scripts/deps.sh" build
        (cd "$root" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror)
        echo "check.sh: every source is in the project's format"
      else
        echo "check.sh: not a git checkout: the format check is skipped"
      fi
      ;;
    build)
      "$root/scripts/deps.sh" build window
      cmake -S "$root" --preset dev -B "$build" >/dev/null
      cmake --build "$build" -j "$jobs"
      ;;
    test) ctest --test-dir "$build" -j "$jobs" --output-on-failure -LE e2e ;;
    *) echo "usage: scripts/check.sh [format] [build] [test]" >&2; exit 2 ;;
  esac
done
