#!/usr/bin/env bash
# The quick loop (make check): the sources in the project's format, the dev
# build (the dev preset: no link-time optimisation, assertions on, warnings as
# errors) in BUILD_DIR-dev (default build-dev/), and every unit test in it.
# Seconds after a one-file edit. `shell` runs shellcheck over every shell
# script: its warnings and errors, and a sourced file that is missing (the
# 10-unit suite runs it).
#   scripts/check.sh [format] [build] [test] [shell]   (default: the first three, in that order)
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
    shell)
      command -v shellcheck >/dev/null || "$root/scripts/deps.sh" build
      # The scripts are the files named *.sh and those whose first line runs a
      # shell, tracked or new; each is read from the checkout's top, where its
      # `# shellcheck source=` lines point.
      mkdir -p "$build"
      cd "$root"
      if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -co --exclude-standard
      else
        find . \( -path ./.git -o -path './build*' -o -name node_modules \) -prune -o -type f -print | sed 's|^\./||'
      fi | while IFS= read -r file; do
        [ -f "$file" ] || continue
        case $file in
          *.sh) printf '%s\0' "$file" ;;
          *) if head -n 1 "$file" | grep -Eq '^#!.*[/ ](ba|da)?sh( |$)'; then printf '%s\0' "$file"; fi ;;
        esac
      done | xargs -0 -n 8 -P "$jobs" shellcheck -x -S info -f gcc >"$build/shellcheck.txt" || true
      # Warnings and errors fail, and so does a sourced file that is not
      # there (a note to shellcheck, but a script that cannot start).
      if grep -E ': (warning|error): |\[SC1091\]' "$build/shellcheck.txt"; then
        echo "check.sh: shellcheck -S warning finds the faults above" >&2
        exit 1
      fi
      echo "check.sh: every shell script passes shellcheck"
      ;;
    *) echo "usage: scripts/check.sh [format] [build] [test] [shell]" >&2; exit 2 ;;
  esac
done
