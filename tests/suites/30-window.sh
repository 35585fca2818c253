#!/usr/bin/env bash
# The window end to end under Xvfb, with the release build: the scripts of
# tests/e2e/scripts.txt marked "window".
# shellcheck source=tests/suites/lib.sh
. "$(dirname "$0")/lib.sh"
mapfile -t scripts < <(e2e_scripts window)
need "packages" "$VANTOLI_ROOT/scripts/deps.sh" build window e2e saver
need "the release build" eval 'configure release "$BUILD_DIR" &&
  cmake --build "$BUILD_DIR" -j "$JOBS" --target vantoli vantoli-render vantoli-xprobe vantoli-xwindow'
end_to_end release "$BUILD_DIR" "${scripts[@]}"
end_suite
