# shellcheck shell=bash
# What the suites share; sourced by each tests/suites/NN-name.sh, which
# scripts/test.sh runs with VANTOLI_ROOT (the checkout), BUILD_DIR (the main
# build, the release preset's) and JOBS. A suite runs every one of its steps,
# whatever fails, and fails at its end with the list of what failed.
#   configure PRESET DIR [-DNAME=VALUE...]  configures DIR from a preset of CMakePresets.json
#   step NAME COMMAND...                    runs one check; a failure is kept for the end
#   need NAME COMMAND...                    the same, for a step the later ones need
#                                           (a build): if it fails, the suite ends at once
#   e2e_scripts SUITE                       the end-to-end scripts that SUITE runs, one a
#                                           line, from the list tests/e2e/scripts.txt
#   end_to_end LABEL BUILD SCRIPT...        each tests/e2e/SCRIPT as a step, with BUILD's
#                                           vantoli, vantoli-render and X clients
#   end_suite                               names what failed; the suite's status
set -uo pipefail
: "${VANTOLI_ROOT:?}" "${BUILD_DIR:?}"
JOBS=${JOBS:-$(nproc)}
suite_name=$(basename "$0" .sh)
suite_failures=()

configure() {
  local preset=$1 dir=$2
  shift 2
  cmake -S "$VANTOLI_ROOT" --preset "$preset" -B "$dir" "$@" >/dev/null
}

step() {
  local name=$1 started status=0
  shift
  started=$(date +%s)
  echo "--- $name"
  "$@" || status=$?
  if [ "$status" -eq 0 ]; then
    echo "--- $name: passed in $(($(date +%s) - started)) s"
  else
    echo "--- $name: FAILED (status $status) after $(($(date +%s) - started)) s"
    suite_failures+=("$name")
  fi
  return "$status"
}

need() {
  step "$@" || end_suite
}

e2e_scripts() {
  awk -v suite="$1" '!/^#/ { for (field = 2; field <= NF; field++) if ($field == suite) print $1 }' \
    "$VANTOLI_ROOT/tests/e2e/scripts.txt"
}

# Each script gets E2E_TIMEOUT seconds (default 900), generous for ThreadSanitizer
# on two cores; the environment (TSAN_OPTIONS, say) passes through.
end_to_end() {
  local label=$1 build=$2 script
  shift 2
  for script in "$@"; do
    step "$script ($label)" timeout -k 10 "${E2E_TIMEOUT:-900}" "$VANTOLI_ROOT/tests/e2e/$script" \
      "$build/app/vantoli" "$build/tools/vantoli-render" "$build/tests/vantoli-xprobe"
  done
}

end_suite() {
  if [ ${#suite_failures[@]} -gt 0 ]; then
    echo "$suite_name: ${#suite_failures[@]} failed:"
    printf '  %s\n' "${suite_failures[@]}"
    exit 1
  fi
  echo "$suite_name: every step passed"
  exit 0
}
