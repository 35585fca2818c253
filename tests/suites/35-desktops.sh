#!/usr/bin/env bash
# The window on several desktops: where the picture goes on screens of three
# sizes, with no window manager, openbox and mutter, full screen and in a window;
# then on Wayland, in weston nested in Xvfb; then a desktop session: the
# session bus, the MATE screensaver and xscreensaver, two screens, every
# screen depth; and the wallpaper and the saver on a headless sway's layer
# shell. With the release build: the scripts of tests/e2e/scripts.txt marked
# "desktops".
# shellcheck source=tests/suites/lib.sh
. "$(dirname "$0")/lib.sh"
mapfile -t scripts < <(e2e_scripts desktops)
need "packages" "$VANTOLI_ROOT/scripts/deps.sh" build window e2e desktops saver wayland
need "the release build" eval 'configure release "$BUILD_DIR" &&
  cmake --build "$BUILD_DIR" -j "$JOBS" --target vantoli vantoli-render vantoli-xprobe vantoli-xwindow vantoli-wlpointer'
end_to_end release "$BUILD_DIR" "${scripts[@]}"
end_suite
