#!/usr/bin/env bash
# Installs what the demo needs, builds it (the release preset, in BUILD_DIR,
# default build/: the same build the test suites use) and starts it in a
# window; options go to vantoli (scripts/run.sh --integer-scale).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/deps.sh" build window
cmake -S "$root" --preset release -B "$build" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target vantoli
exec "$build/app/vantoli" "$@"
