#!/usr/bin/env bash
# Regenerates the README's pictures in docs/pictures with the project's own renderer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/deps.sh" build pictures
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target vantoli-render
render="$build/tools/vantoli-render"
out="$root/docs/pictures"
mkdir -p "$out"
clock=12:00:00.00

"$render" --clock $clock --out "$out/title.png"
"$render" --clock $clock --keys a --globes 1 --out "$out/first-globe.png"
"$render" --clock $clock --keys a --globes 100 --out "$out/hundred-globes.png"
"$render" --clock $clock --keys a,F1@g100 --globes 101 --out "$out/farewell.png"

# The first 36 globes appearing one by one.
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
"$render" --clock $clock --keys a --globes 36 --frames "$frames" >/dev/null
convert -delay 12 "$frames"/frame-*.png -delay 250 "$frames/frame-000036.png" \
  -layers Optimize -loop 0 "$out/globes.gif"
ls -l "$out"
