#!/usr/bin/env bash
# The window end to end under Xvfb: once as built, once built with ThreadSanitizer.
set -euo pipefail
root=$VANTOLI_ROOT
"$root/scripts/deps.sh" build window e2e
cmake -S "$root" -B "$BUILD_DIR" -DVANTOLI_WERROR=ON >/dev/null
window_tests=(key_translation_test window_clock_test frame_exchange_test signal_watcher_test)
window_test_names='^(KeyTranslation|WindowClock|FrameExchange|SignalWatcher)\.'
cmake --build "$BUILD_DIR" -j "$JOBS" --target vantoli vantoli-render vantoli-xprobe "${window_tests[@]}"
# The window's unit tests too: the unit suite may have run before SDL was installed.
ctest --test-dir "$BUILD_DIR" --output-on-failure -R "$window_test_names"
timeout 300 "$root/tests/e2e/window_e2e.sh" "$BUILD_DIR/app/vantoli" "$BUILD_DIR/tools/vantoli-render" \
  "$BUILD_DIR/tests/vantoli-xprobe"
timeout 300 "$root/tests/e2e/pace_e2e.sh" "$BUILD_DIR/app/vantoli" "$BUILD_DIR/tools/vantoli-render" \
  "$BUILD_DIR/tests/vantoli-xprobe"
timeout 300 "$root/tests/e2e/window_ending.sh" "$BUILD_DIR/app/vantoli" "$BUILD_DIR/tests/vantoli-xprobe"

tsan=$BUILD_DIR-tsan
cmake -S "$root" -B "$tsan" -DVANTOLI_WERROR=ON -DVANTOLI_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$tsan" -j "$JOBS" --target vantoli vantoli-render "${window_tests[@]}"
echo "-- the same with ThreadSanitizer"
# The two threads of the window's handshake, without X.
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir "$tsan" --output-on-failure -R "$window_test_names"
TSAN_OPTIONS="halt_on_error=1" \
  timeout 600 "$root/tests/e2e/window_e2e.sh" "$tsan/app/vantoli" "$tsan/tools/vantoli-render" "$BUILD_DIR/tests/vantoli-xprobe"
TSAN_OPTIONS="halt_on_error=1" \
  timeout 600 "$root/tests/e2e/pace_e2e.sh" "$tsan/app/vantoli" "$tsan/tools/vantoli-render" "$BUILD_DIR/tests/vantoli-xprobe"
