#!/usr/bin/env bash
# The window end to end under Xvfb: every script of window_scripts, once with
# the release build and once built with ThreadSanitizer (the tsan preset), and
# the window's unit tests under ThreadSanitizer (the two threads of its
# handshake, without X).
. "$(dirname "$0")/lib.sh"

# The window's end-to-end scripts, run in this order, each as
#   tests/e2e/SCRIPT VANTOLI VANTOLI_RENDER VANTOLI_XPROBE
# and passing with status 0. A new script goes on a line of its own here:
# in window_scripts to run it with both builds, in release_only_scripts to
# run it with the release build alone.
window_scripts=(
  window_e2e.sh
  saver_e2e.sh
  print_screen.sh
  pace_e2e.sh
  exit_cycles.sh
)
# The last resort of window_ending.sh ends the process with its threads
# still running, which ThreadSanitizer reports as a thread leak.
release_only_scripts=(
  window_ending.sh
)

window_tests=(key_translation_test window_clock_test frame_exchange_test signal_watcher_test)
window_test_names='^(KeyTranslation|WindowClock|FrameExchange|SignalWatcher)\.'
tsan=$BUILD_DIR-tsan

need "packages" "$VANTOLI_ROOT/scripts/deps.sh" build window e2e saver
need "the release build" eval 'configure release "$BUILD_DIR" &&
  cmake --build "$BUILD_DIR" -j "$JOBS" --target vantoli vantoli-render vantoli-xprobe vantoli-xwindow'
# The tsan build compiles while the release build's scripts run, which mostly wait.
build_tsan() {
  configure tsan "$tsan" && cmake --build "$tsan" -j "$JOBS" --target vantoli vantoli-render "${window_tests[@]}"
}
build_tsan >"$tsan.log" 2>&1 &
tsan_build=$!
end_to_end release "$BUILD_DIR" "${window_scripts[@]}" "${release_only_scripts[@]}"

tsan_built() {
  local status=0
  wait "$tsan_build" || status=$?
  [ "$status" -eq 0 ] || tail -n 40 "$tsan.log"
  return "$status"
}
need "the tsan build (its output in $tsan.log)" tsan_built
export TSAN_OPTIONS=halt_on_error=1
step "the window's unit tests (tsan)" ctest --test-dir "$tsan" --output-on-failure -R "$window_test_names"
end_to_end tsan "$tsan" "${window_scripts[@]}"
end_suite
