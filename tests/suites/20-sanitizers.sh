#!/usr/bin/env bash
# Every GoogleTest suite again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer (the asan preset) in BUILD_DIR-asan, assertions
# on; the first report fails the run.
# shellcheck source=tests/suites/lib.sh
. "$(dirname "$0")/lib.sh"
build=$BUILD_DIR-asan
need "packages" "$VANTOLI_ROOT/scripts/deps.sh" build
need "the asan build" eval 'configure asan "$build" && cmake --build "$build" -j "$JOBS"'
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
# Leaks inside the system's graphics libraries are theirs; the project's own are never suppressed.
export LSAN_OPTIONS=suppressions=$VANTOLI_ROOT/tests/lsan-suppressions.txt:print_suppressions=0
step "the unit tests under AddressSanitizer and UBSan" ctest --test-dir "$build" -j "$JOBS" --output-on-failure -LE e2e
end_suite
