#!/usr/bin/env bash
# Builds everything and runs every test suite: tests/suites/*.sh, in order. Each
# suite gets VANTOLI_ROOT, BUILD_DIR (the main build) and JOBS, and exits non-zero
# on failure.
set -uo pipefail
export VANTOLI_ROOT=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$VANTOLI_ROOT/build}
export JOBS=${JOBS:-$(nproc)}
cd "$VANTOLI_ROOT"

passed=0
failed=0
failures=()
for suite in tests/suites/*.sh; do
  name=$(basename "$suite" .sh)
  echo "=== suite $name"
  start=$(date +%s)
  if bash "$suite"; then
    passed=$((passed + 1))
    echo "=== suite $name passed in $(( $(date +%s) - start )) s"
  else
    failed=$((failed + 1))
    failures+=("$name")
    echo "=== suite $name FAILED after $(( $(date +%s) - start )) s"
  fi
done
[ $failed -eq 0 ] || echo "failed suites: ${failures[*]}"
echo "suites: $passed passed, $failed failed"
[ $failed -eq 0 ]
