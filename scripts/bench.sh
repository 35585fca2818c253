#!/usr/bin/env bash
# Builds the benchmark and prints its figures: the Google Benchmark cases, the
# whole globe workload beside its peers and its floor (in process and as whole
# processes), a soak, the window's figures, its first picture and its cost at
# 1920x1080 and 3840x2160 beside their goals (bench/window_figures.sh,
# bench/first_picture.sh, bench/window_cost.sh), and the web page's. Timing
# runs are pinned to one core.
#   scripts/bench.sh
# Sizes and the core come from the environment:
#   BENCH_CORE (default: the last core), BENCH_MIN_TIME (seconds per case, 0.5),
#   BENCH_GLOBES (20000), BENCH_ROUNDS (5), BENCH_SOAK (1000000), BENCH_PACED_SECONDS (60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
core=${BENCH_CORE:-$(($(nproc) - 1))}
min_time=${BENCH_MIN_TIME:-0.5}
globes=${BENCH_GLOBES:-20000}
rounds=${BENCH_ROUNDS:-5}
soak=${BENCH_SOAK:-1000000}
paced_seconds=${BENCH_PACED_SECONDS:-60}

"$root/scripts/deps.sh" build bench wayland
cmake -S "$root" --preset release -B "$build" >/dev/null
cmake --build "$build" -j "${JOBS:-8}" --target vantoli-microbench vantoli-workload

pin=()
if command -v taskset >/dev/null; then
  pin=(taskset -c "$core")
  where="pinned to core $core"
else
  where="not pinned (no taskset)"
fi
model=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1)
echo "machine: ${model:-unknown CPU}, $(nproc) cores, $where"

echo "=== operations and routines (Google Benchmark)"
"${pin[@]}" "$build/bench/vantoli-microbench" --benchmark_min_time="$min_time"

echo "=== the globe workload beside its peers and its floor"
"${pin[@]}" "$build/bench/vantoli-workload" --globes "$globes" --rounds "$rounds"

echo "=== the same, as whole processes"
"$root/bench/whole_process.sh" "$build/bench/vantoli-workload" "$globes" "$rounds" "$core"

echo "=== soak"
"${pin[@]}" "$build/bench/vantoli-workload" --soak "$soak"

echo "=== the pace: globes a second achieved against those asked for, on a real clock"
for speed in 0.5 2 30; do
  "${pin[@]}" "$build/bench/vantoli-workload" --paced "$speed" --seconds "$paced_seconds"
done

echo "=== window"
bash "$root/bench/window_figures.sh"
echo "--- the window's first picture"
cmake --build "$build" -j "${JOBS:-8}" --target vantoli vantoli-xprobe >/dev/null
"$root/bench/first_picture.sh" "$build/app/vantoli" "$build/tests/vantoli-xprobe" 1920x1080 5
echo "--- the window's cost at the default pace: the demo's threads and the X server together, full screen under Xvfb"
"$root/bench/window_cost.sh" "$build/app/vantoli" 1920x1080 3840x2160
echo "--- the wallpaper's cost at the default pace on a headless sway's layer shell"
"$root/bench/layer_shell_cost.sh" "$build/app/vantoli"

echo "=== page"
BUILD_DIR="$build" "$root/scripts/web.sh" figures
