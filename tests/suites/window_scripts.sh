# The window's end-to-end scripts, sourced by 30-window.sh (the release build)
# and 31-window-tsan.sh (ThreadSanitizer). Each runs, in this order, as
#   tests/e2e/SCRIPT VANTOLI VANTOLI_RENDER VANTOLI_XPROBE
# and passes with status 0. A new script goes on a line of its own here: in
# window_scripts to run it with both builds, in release_only_scripts to run it
# with the release build alone.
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
# The window's unit tests, run again under ThreadSanitizer: the two threads of
# its handshake, without X.
window_tests=(key_translation_test window_clock_test frame_exchange_test signal_watcher_test)
window_test_names='^(KeyTranslation|WindowClock|FrameExchange|SignalWatcher)\.'
