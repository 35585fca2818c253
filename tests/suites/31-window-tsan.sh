#!/usr/bin/env bash
# The window under ThreadSanitizer (the tsan preset, in BUILD_DIR-tsan, with
# its own X clients): the window's unit tests, then the end-to-end scripts of
# window_scripts.sh. It builds only in its own folder, so it runs beside the
# suites of the release build.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/window_scripts.sh"
tsan=$BUILD_DIR-tsan
need "packages" "$VANTOLI_ROOT/scripts/deps.sh" build window e2e saver
need "the tsan build" eval 'configure tsan "$tsan" && cmake --build "$tsan" -j "$JOBS" --target vantoli vantoli-render \
  vantoli-xprobe vantoli-xwindow "${window_tests[@]}"'
export TSAN_OPTIONS=halt_on_error=1
step "the window's unit tests (tsan)" ctest --test-dir "$tsan" --output-on-failure -R "$window_test_names"
end_to_end tsan "$tsan" "${window_scripts[@]}"
end_suite
