#!/usr/bin/env bash
# The window on several desktops: where the picture goes on screens of three
# sizes, with no window manager, openbox and mutter, full screen and in a window;
# then on Wayland, in weston nested in Xvfb.
set -euo pipefail
root=$VANTOLI_ROOT
"$root/scripts/deps.sh" build window e2e desktops
cmake -S "$root" -B "$BUILD_DIR" -DVANTOLI_WERROR=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target vantoli vantoli-render vantoli-xprobe
timeout 300 "$root/tests/e2e/window_geometry.sh" "$BUILD_DIR/app/vantoli" "$BUILD_DIR/tools/vantoli-render" \
  "$BUILD_DIR/tests/vantoli-xprobe"
timeout 120 "$root/tests/e2e/window_wayland.sh" "$BUILD_DIR/app/vantoli" "$BUILD_DIR/tools/vantoli-render" \
  "$BUILD_DIR/tests/vantoli-xprobe"
