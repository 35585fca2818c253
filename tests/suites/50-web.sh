#!/usr/bin/env bash
# The web page: built with the web compiler, then driven in headless Chromium
# and compared with the native renderer's screens.
set -euo pipefail
"$VANTOLI_ROOT/scripts/deps.sh" build web
[ -f "$BUILD_DIR/CMakeCache.txt" ] || cmake -S "$VANTOLI_ROOT" -B "$BUILD_DIR" -DVANTOLI_WERROR=ON >/dev/null
cmake --build "$BUILD_DIR" --target vantoli-render -j "$JOBS" >/dev/null
"$VANTOLI_ROOT/scripts/web.sh" build
bash "$VANTOLI_ROOT/tests/web/run.sh" test
