#!/usr/bin/env bash
# The globe workload timed as whole processes, as a program is run: start-up,
# the sky and the first globe, the globes, and the exit. Each round runs
# vantoli, the floor and OpenCV's filled circles once each, in turn, pinned to
# one core, and takes each one's CPU time (user and system); the ratios are the
# medians of the rounds' ratios, beside their goals.
#   bench/whole_process.sh WORKLOAD [GLOBES] [ROUNDS] [CORE]
#   (defaults: 20000 globes, 7 rounds, the last core)
set -euo pipefail
workload=$1
globes=${2:-20000}
rounds=${3:-7}
core=${4:-$(($(nproc) - 1))}

pin=()
command -v taskset >/dev/null && pin=(taskset -c "$core")

# The CPU seconds of one run of the workload with --only KEY.
seconds_of() {
  local TIMEFORMAT='%3U %3S' times
  times=$({ time "${pin[@]}" "$workload" --only "$1" --globes "$globes" --rounds 1 >/dev/null 2>&1; } 2>&1)
  awk -v t="$times" 'BEGIN { split(t, part, " "); printf "%.3f\n", part[1] + part[2] }'
}

# A / B, or nothing where B took too little time to be timed.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.4f\n", a / b }'; }

median() { sort -g | awk '{ value[NR] = $1 } END { print (NR % 2) ? value[(NR + 1) / 2] : (value[NR / 2] + value[NR / 2 + 1]) / 2 }'; }

peers=(floor)
if "$workload" --only opencv-filled --globes 1 --rounds 1 2>/dev/null | grep -q '^OpenCV filled'; then
  peers+=(opencv-filled)
else
  echo "skip: OpenCV's filled circles as a process (OpenCV was not found when the benchmark was built)"
fi

floor_ratios=()
opencv_ratios=()
vantoli_times=()
for _ in $(seq "$rounds"); do
  vantoli=$(seconds_of vantoli)
  vantoli_times+=("$vantoli")
  floor=$(seconds_of floor)
  value=$(ratio "$vantoli" "$floor")
  [ -z "$value" ] || floor_ratios+=("$value")
  if [ "${#peers[@]}" -gt 1 ]; then
    opencv=$(seconds_of opencv-filled)
    value=$(ratio "$opencv" "$vantoli")
    [ -z "$value" ] || opencv_ratios+=("$value")
  fi
done

echo "whole processes: $globes globes after the first, median of $rounds alternating rounds, CPU seconds"
printf 'vantoli as a process: %.3f s\n' "$(printf '%s\n' "${vantoli_times[@]}" | median)"
if [ "${#floor_ratios[@]}" -eq 0 ]; then
  echo "vantoli / floor, whole processes: not measured (the runs were too short to time)"
  exit 0
fi
printf 'vantoli / floor, whole processes: %.2f (goal at most 1.15)\n' "$(printf '%s\n' "${floor_ratios[@]}" | median)"
if [ "${#opencv_ratios[@]}" -gt 0 ]; then
  printf "OpenCV's filled circles / vantoli, whole processes: %.2f (goal at least 2.3)\n" \
    "$(printf '%s\n' "${opencv_ratios[@]}" | median)"
fi
