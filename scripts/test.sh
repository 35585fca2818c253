#!/usr/bin/env bash
# Builds everything and runs the test suites, tests/suites/NN-name.sh (or only
# the named ones), and ends with the line "suites: N passed, N failed". Each
# suite gets VANTOLI_ROOT, BUILD_DIR (the main build, default build/) and JOBS,
# installs the Debian packages it needs, and exits non-zero on failure.
#   scripts/test.sh [SUITE...]        e.g. scripts/test.sh 30-window 35-desktops
#   scripts/test.sh --fresh-machine   the README's Quick start in a fresh Debian 12
#                                     root, which runs every suite there (root only)
# The suites of `beside` build only in folders of their own: they run one after
# another beside the others, their output kept in BUILD_DIR-logs/ and shown
# whole as each ends. VANTOLI_SUITES_BESIDE=0 runs everything in one line.
set -uo pipefail
VANTOLI_ROOT=$(cd "$(dirname "$0")/.." && pwd) || exit 2
export VANTOLI_ROOT
export BUILD_DIR=${BUILD_DIR:-$VANTOLI_ROOT/build}
export JOBS=${JOBS:-$(nproc)}
cd "$VANTOLI_ROOT" || exit 2

if [ "${1:-}" = --fresh-machine ]; then
  [ $# -eq 1 ] || { echo "usage: scripts/test.sh --fresh-machine" >&2; exit 2; }
  exec bash tests/fresh_machine.sh
fi

beside=(10-unit 20-sanitizers 31-window-tsan 40-fuzz)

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
logs=$BUILD_DIR-logs
mkdir -p "$logs"
rm -f "$logs"/*.status

# Runs one suite; its status goes to logs/NAME.status.
run_suite() {
  local suite=$1 name start status=0
  name=$(basename "$suite" .sh)
  echo "=== suite $name"
  start=$(date +%s)
  bash "$suite" || status=$?
  if [ "$status" -eq 0 ]; then
    echo "=== suite $name passed in $(($(date +%s) - start)) s"
  else
    echo "=== suite $name FAILED after $(($(date +%s) - start)) s"
  fi
  echo "$status" >"$logs/$name.status"
}

main_line=()
side_line=()
for suite in "${suites[@]}"; do
  name=$(basename "$suite" .sh)
  if [ "${VANTOLI_SUITES_BESIDE:-1}" != 0 ] && [ ${#suites[@]} -gt 1 ] && [[ " ${beside[*]} " == *" $name "* ]]; then
    side_line+=("$suite")
  else
    main_line+=("$suite")
  fi
done

side_pid=
if [ ${#side_line[@]} -gt 0 ]; then
  (
    for suite in "${side_line[@]}"; do
      name=$(basename "$suite" .sh)
      echo "=== suite $name (beside the others; its output in $logs/$name.log)"
      run_suite "$suite" >"$logs/$name.log" 2>&1
      { echo "=== output of suite $name:"; cat "$logs/$name.log"; } | sed -u "s/^/[$name] /;s/^\[$name\] ===/===/"
    done
  ) &
  side_pid=$!
fi
for suite in "${main_line[@]}"; do
  run_suite "$suite"
done
[ -z "$side_pid" ] || wait "$side_pid"

passed=0
failed=0
failures=()
for suite in "${suites[@]}"; do
  name=$(basename "$suite" .sh)
  if [ "$(cat "$logs/$name.status" 2>/dev/null)" = 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("$name")
  fi
done
[ $failed -eq 0 ] || echo "failed suites: ${failures[*]}"
echo "suites: $passed passed, $failed failed"
[ $failed -eq 0 ]
