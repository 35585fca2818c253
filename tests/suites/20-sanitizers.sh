#!/usr/bin/env bash
# Every GoogleTest suite again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in $BUILD_DIR-asan, assertions on; the first
# report fails the run.
set -euo pipefail
"$VANTOLI_ROOT/scripts/deps.sh" build
build="$BUILD_DIR-asan"
# Warnings are the main build's business (10-unit.sh): the instrumented build
# draws false alarms from the compiler, such as -Wmismatched-new-delete on a
# test's own operator new.
cmake -S "$VANTOLI_ROOT" -B "$build" -DVANTOLI_WERROR=OFF -DVANTOLI_SANITIZE=address,undefined \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" -DVANTOLI_BENCH=OFF >/dev/null
cmake --build "$build" -j "$JOBS"
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
# Leaks inside the system's graphics libraries are theirs; the project's own are never suppressed.
export LSAN_OPTIONS=suppressions=$VANTOLI_ROOT/tests/lsan-suppressions.txt:print_suppressions=0
ctest --test-dir "$build" -j "$JOBS" --output-on-failure -LE e2e
