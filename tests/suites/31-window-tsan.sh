#!/usr/bin/env bash
# The window under ThreadSanitizer (the tsan preset, in BUILD_DIR-tsan, with
# its own X clients): the window's unit tests, then the end-to-end scripts of
# tests/e2e/scripts.txt marked "tsan", those that exercise the window's threads.
# It builds only in its own folder, so it runs beside the suites of the release build.
# shellcheck source=tests/suites/lib.sh
. "$(dirname "$0")/lib.sh"
mapfile -t scripts < <(e2e_scripts tsan)
# The window's unit tests: the two threads of its handshake, without X.
window_tests=(key_translation_test window_clock_test frame_exchange_test signal_watcher_test)
window_test_names='^(KeyTranslation|WindowClock|FrameExchange|SignalWatcher)\.'
tsan=$BUILD_DIR-tsan
need "packages" "$VANTOLI_ROOT/scripts/deps.sh" build window e2e saver
build_tsan() {
  configure tsan "$tsan" &&
    cmake --build "$tsan" -j "$JOBS" --target vantoli vantoli-render vantoli-xprobe vantoli-xwindow "${window_tests[@]}"
}
need "the tsan build" build_tsan
export TSAN_OPTIONS=halt_on_error=1
step "the window's unit tests (tsan)" ctest --test-dir "$tsan" --output-on-failure -R "$window_test_names"
end_to_end tsan "$tsan" "${scripts[@]}"
end_suite
