#!/usr/bin/env bash
# The window end to end under Xvfb, with the release build: every script of
# window_scripts.sh (31-window-tsan runs them again under ThreadSanitizer).
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/window_scripts.sh"
need "packages" "$VANTOLI_ROOT/scripts/deps.sh" build window e2e saver
need "the release build" eval 'configure release "$BUILD_DIR" &&
  cmake --build "$BUILD_DIR" -j "$JOBS" --target vantoli vantoli-render vantoli-xprobe vantoli-xwindow'
end_to_end release "$BUILD_DIR" "${window_scripts[@]}" "${release_only_scripts[@]}"
end_suite
