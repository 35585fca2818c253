#!/usr/bin/env bash
# Builds everything and runs the test suites, tests/suites/NN-name.sh, in order
# (or only the named ones), and ends with the line "suites: N passed, N failed".
# Each suite gets VANTOLI_ROOT, BUILD_DIR (the main build, default build/) and
# JOBS, installs the Debian packages it needs, and exits non-zero on failure.
#   scripts/test.sh [SUITE...]        e.g. scripts/test.sh 30-window 35-desktops
#   scripts/test.sh --fresh-machine   the README's Quick start in a fresh Debian 12
#                                     root, which runs every suite there (root only)
set -uo pipefail
export VANTOLI_ROOT=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$VANTOLI_ROOT/build}
export JOBS=${JOBS:-$(nproc)}
cd "$VANTOLI_ROOT"

if [ "${1:-}" = --fresh-machine ]; then
  [ $# -eq 1 ] || { echo "usage: scripts/test.sh --fresh-machine" >&2; exit 2; }
  exec bash tests/fresh_machine.sh
fi

suites=()
if [ $# -eq 0 ]; then
  suites=(tests/suites/[0-9]*.sh)
else
  for name in "$@"; do
    suite=tests/suites/${name%.sh}.sh
    [ -f "$suite" ] || { echo "scripts/test.sh: no suite $name in tests/suites" >&2; exit 2; }
    suites+=("$suite")
  done
fi

passed=0
failed=0
failures=()
for suite in "${suites[@]}"; do
  name=$(basename "$suite" .sh)
  echo "=== suite $name"
  start=$(date +%s)
  if bash "$suite"; then
    passed=$((passed + 1))
    echo "=== suite $name passed in $(($(date +%s) - start)) s"
  else
    failed=$((failed + 1))
    failures+=("$name")
    echo "=== suite $name FAILED after $(($(date +%s) - start)) s"
  fi
done
[ $failed -eq 0 ] || echo "failed suites: ${failures[*]}"
echo "suites: $passed passed, $failed failed"
[ $failed -eq 0 ]
