#!/usr/bin/env bash
# Builds the benchmark and runs every part of it once at a tiny size, so that it
# cannot rot. It checks that each part runs and that the workload's own checks
# hold (the floor's picture equals the program's, no allocation while globes are
# drawn, no memory growth in the soak beyond a few pages touched late); it asserts
# no timing.
set -euo pipefail
"$VANTOLI_ROOT/scripts/deps.sh" build bench
cmake -S "$VANTOLI_ROOT" -B "$BUILD_DIR" -DVANTOLI_WERROR=ON -DVANTOLI_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target vantoli-microbench vantoli-workload

"$BUILD_DIR/bench/vantoli-microbench" --benchmark_min_time=0.001 >/dev/null
workload=$("$BUILD_DIR/bench/vantoli-workload" --globes 30 --rounds 1)
echo "$workload"
grep -q "floor's final picture identical to vantoli's: yes" <<<"$workload"
grep -q "allocations during vantoli's timed globes: 0" <<<"$workload"
"$BUILD_DIR/bench/vantoli-workload" --soak 1000
"$BUILD_DIR/bench/vantoli-workload" --paced 30 --seconds 1
