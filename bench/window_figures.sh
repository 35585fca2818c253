#!/usr/bin/env bash
# The window's figures (time to first frame, CPU running, paused and paced, key to
# screen, resident memory): one run of the end-to-end scripts that print them,
# under Xvfb, keeping only the lines that report a measurement.
#   bench/window_figures.sh      (BUILD_DIR: the release build, default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/deps.sh" build window e2e
cmake -S "$root" --preset release -B "$build" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target vantoli vantoli-render vantoli-xprobe >/dev/null
for script in window_e2e.sh pace_e2e.sh; do
  "$root/tests/e2e/$script" "$build/app/vantoli" "$build/tools/vantoli-render" "$build/tests/vantoli-xprobe" |
    grep -E '^     [a-zA-Z]'
done
