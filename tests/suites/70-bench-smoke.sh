#!/usr/bin/env bash
# Builds the benchmark (the release build) and runs every part of it once at a
# tiny size, so that it cannot rot. It checks that each part runs and that the
# workload's own checks hold (the floor's picture equals the program's, no
# allocation while globes are drawn, no memory growth in the soak beyond a few
# pages touched late); it asserts no timing.
# shellcheck source=tests/suites/lib.sh
. "$(dirname "$0")/lib.sh"
bench=$BUILD_DIR/bench
need "packages" "$VANTOLI_ROOT/scripts/deps.sh" build bench
need "the benchmark (release build)" eval 'configure release "$BUILD_DIR" &&
  cmake --build "$BUILD_DIR" -j "$JOBS" --target vantoli-microbench vantoli-workload'

workload_checks() {
  local workload
  workload=$("$bench/vantoli-workload" --globes 30 --rounds 1) || return 1
  echo "$workload"
  grep -q "floor's final picture identical to vantoli's: yes" <<<"$workload" &&
    grep -q "allocations during vantoli's timed globes: 0" <<<"$workload"
}
step "every microbenchmark once" eval '"$bench/vantoli-microbench" --benchmark_min_time=0.001 >/dev/null'
step "the workload: the floor's picture, no allocation" workload_checks
step "the workload as whole processes" "$VANTOLI_ROOT/bench/whole_process.sh" "$bench/vantoli-workload" 30 1
step "the soak" "$bench/vantoli-workload" --soak 1000
step "the paced workload" "$bench/vantoli-workload" --paced 30 --seconds 1
end_suite
