#!/usr/bin/env bash
# Regenerates the README's pictures in docs/pictures with the project's own renderer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/deps.sh" build
cmake -S "$root" --preset release -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target vantoli-render
render="$build/tools/vantoli-render"
out="$root/docs/pictures"
mkdir -p "$out"
clock=12:00:00.00

"$render" --clock $clock --out "$out/title.png"
"$render" --clock $clock --keys a --globes 1 --out "$out/first-globe.png"
"$render" --clock $clock --keys a --globes 100 --out "$out/hundred-globes.png"
"$render" --clock $clock --keys a,F1@g100 --globes 101 --out "$out/farewell.png"

# The animation, a small GIF for the README's page: what a window at the
# default pace shows, 20 frames a second, from the title screen through the
# white globe to the sixth globe, every frame the renderer's pixels, looping.
"$render" --clock $clock --keys a --globes 6 --fps 20 --video "$out/globes.gif" >/dev/null

# Beside it, the video: the first 6 seconds from the title screen on, at 30
# frames a second, as H.264 that plays everywhere, enlarged twice so that each
# pixel keeps its colour.
"$render" --clock $clock --keys a --seconds 6 --video "$out/globes.mp4" >/dev/null
ls -l "$out"
