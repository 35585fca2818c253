#!/usr/bin/env bash
# Builds the display fuzzer with clang++-14 in its own build folder and runs it
# for SECONDS (default 60), starting from the committed seed corpus.
#   scripts/fuzz.sh [SECONDS]
# Inputs that crash or time out are kept in $BUILD_DIR-fuzz/artifacts; new
# interesting inputs in $BUILD_DIR-fuzz/corpus (never in the repository). The
# committed seeds in fuzz/corpus/display are a minimal set covering every edge
# that a 900-second run reached (libFuzzer -merge=1 -use_counters=0).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
case "$seconds" in ''|*[!0-9]*) echo "fuzz.sh: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;; esac
build=${BUILD_DIR:-$root/build}-fuzz
jobs=${JOBS:-8}

"$root/scripts/deps.sh" build fuzz
CXX=clang++-14 cmake -S "$root" -B "$build" -DVANTOLI_TESTS=OFF -DVANTOLI_BENCH=OFF -DVANTOLI_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs" --target display_fuzzer

mkdir -p "$build/corpus" "$build/artifacts"
# A report stops the run at once; each input may take at most 10 s.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
"$build/fuzz/display_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=2048 -len_control=20 \
  -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$build/corpus" "$root/fuzz/corpus/display"
