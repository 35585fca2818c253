#!/usr/bin/env bash
# Builds the display fuzzer with clang++-14 (the fuzz preset) in its own build folder and runs it
# for SECONDS (default 60), starting from the committed seed corpus, in one
# process or in WORKERS parallel ones (libFuzzer's -jobs and -workers) over one
# corpus; each worker then logs to $BUILD_DIR-fuzz/fuzz-N.log.
#   scripts/fuzz.sh [SECONDS [WORKERS]]
# Inputs that crash or time out are kept in $BUILD_DIR-fuzz/artifacts; new
# interesting inputs in $BUILD_DIR-fuzz/corpus (never in the repository). The
# committed seeds in fuzz/corpus/display are a minimal set covering every edge
# that the longer runs reached (libFuzzer -merge=1 -use_counters=0). FUZZ_MAX_LEN
# (default 2048) bounds an input's size.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
workers=${2:-1}
max_len=${FUZZ_MAX_LEN:-2048}
for value in "$seconds" "$workers" "$max_len"; do
  case "$value" in ''|*[!0-9]*|0*) echo "fuzz.sh: SECONDS, WORKERS and FUZZ_MAX_LEN must be whole numbers above 0, not '$value'" >&2; exit 2 ;; esac
done
build=${BUILD_DIR:-$root/build}-fuzz
jobs=${JOBS:-8}

"$root/scripts/deps.sh" build fuzz
cmake -S "$root" --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target display_fuzzer

mkdir -p "$build/corpus" "$build/artifacts"
# A report stops the run at once; each input may take at most 10 s.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" -len_control=20
  -print_final_stats=1 -artifact_prefix="$build/artifacts/")
log="$build/fuzz.log"
status=0
if [ "$workers" -gt 1 ]; then
  # WORKERS fuzzers side by side for the whole time, sharing the corpus in
  # $build/corpus, each with its own log; the first fault stops its worker.
  rm -f "$build"/fuzz-*.log
  (cd "$build" && "$build/fuzz/display_fuzzer" "${options[@]}" -jobs="$workers" -workers="$workers" \
    "$build/corpus" "$root/fuzz/corpus/display") >"$log" 2>&1 || status=$?
  for worker_log in "$build"/fuzz-*.log; do
    grep -q 'stat::number_of_executed_units' "$worker_log" || status=1
    grep -qE 'ERROR|display fuzzer:' "$worker_log" && status=1
  done
  executions=$(cat "$build"/fuzz-*.log | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{sum += $1} END {print sum + 0}')
else
  "$build/fuzz/display_fuzzer" "${options[@]}" "$build/corpus" "$root/fuzz/corpus/display" 2>&1 | tee "$log" || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
fi
echo "fuzz.sh: ${executions:-0} executions in $seconds s with $workers worker(s), status $status"
exit "$status"
