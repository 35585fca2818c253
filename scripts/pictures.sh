#!/usr/bin/env bash
# Regenerates the README's pictures in docs/pictures with the project's own renderer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/deps.sh" build pictures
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

# The animation, a small GIF for the README's page: what a window at --speed 2 shows, 20 frames a second, from
# the sky through the white globe to the sixth globe, holding the last frame.
# The frames of the title screen before the sky are left out: the first frame
# kept is the first whose corner is sky blue.
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
"$render" --clock $clock --keys a --globes 6 --frames "$frames" --speed 2 --fps 20 >/dev/null
shown=()
for frame in "$frames"/frame-*.png; do
  if [ ${#shown[@]} = 0 ] && [ "$(convert "$frame" -format '%[hex:p{1,1}]' info:)" != 0000AA ]; then
    continue
  fi
  shown+=("$frame")
done
convert -delay 5 "${shown[@]}" -delay 250 "${shown[-1]}" -layers Optimize -loop 0 "$out/globes.gif"

# Beside it, the video: the first 6 seconds a window at --speed 2 shows, from
# the title screen on, at 30 frames a second, as H.264 that plays everywhere.
"$render" --clock $clock --keys a --speed 2 --seconds 6 --video "$out/globes.mp4" >/dev/null
ls -l "$out"
