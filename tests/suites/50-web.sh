#!/usr/bin/env bash
# The web page: built with the web compiler (the web preset), then driven in
# headless Chromium and compared with the native renderer's screens.
# shellcheck source=tests/suites/lib.sh
. "$(dirname "$0")/lib.sh"
need "packages" "$VANTOLI_ROOT/scripts/deps.sh" build web
need "the renderer (release build)" eval 'configure release "$BUILD_DIR" &&
  cmake --build "$BUILD_DIR" --target vantoli-render -j "$JOBS" >/dev/null'
need "the page" "$VANTOLI_ROOT/scripts/web.sh" build
step "the page's tests in Chromium" bash "$VANTOLI_ROOT/tests/web/run.sh" test
end_suite
