#!/usr/bin/env bash
# What the window costs while the globes are drawn at the default pace: the
# demo's threads and the X server together, over 10 s of globes, on an Xvfb
# screen of each SIZE with no window manager, full screen. Read from the
# scheduler's own account (/proc/PID/task/*/schedstat). Each size runs three
# times, and the line gives the median, the range and the goal; a figure,
# never a pass or a failure, since a shared machine's load moves it.
#   bench/window_cost.sh VANTOLI [SIZE...]   (default: 1920x1080 3840x2160)
# From the environment: WINDOW_COST_SECONDS (10), WINDOW_COST_RUNS (3), and
# VANTOLI_OPTIONS for the demo (say, "--scaling nearest").
set -uo pipefail

sizes=("${@:2}")
[ "${#sizes[@]}" -gt 0 ] || sizes=(1920x1080 3840x2160)
seconds=${WINDOW_COST_SECONDS:-10}
runs=${WINDOW_COST_RUNS:-3}
# shellcheck source=tests/e2e/lib/e2e.sh
. "$(dirname "$0")/../tests/e2e/lib/e2e.sh" "$1"

# The goal at a size, in % of a core, where there is one.
goal() {
  case $1 in
    1920x1080) echo 2 ;;
    3840x2160) echo 4 ;;
    *) echo "" ;;
  esac
}

# One run at `size`: prints "TOTAL DEMO SERVER" in % of a core, or nothing.
measure() {
  local size=$1 started demo_before server_before demo_after server_after elapsed
  start_x "$size"
  # shellcheck disable=SC2086  # the options, split into words
  start_app ${VANTOLI_OPTIONS:-}
  if wait_window; then
    sleep 1
    xdotool key a
    sleep 3  # the sky, and into the white globe
    started=$(date +%s%N)
    demo_before=$(cpu_nanoseconds "$app_pid")
    server_before=$(cpu_nanoseconds "$xvfb_pid")
    sleep "$seconds"
    demo_after=$(cpu_nanoseconds "$app_pid")
    server_after=$(cpu_nanoseconds "$xvfb_pid")
    elapsed=$(($(date +%s%N) - started))
    awk -v demo=$((demo_after - demo_before)) -v server=$((server_after - server_before)) -v elapsed="$elapsed" \
      'BEGIN { printf "%.2f %.2f %.2f\n", 100 * (demo + server) / elapsed, 100 * demo / elapsed, 100 * server / elapsed }'
  else
    echo "window cost at $size: no window appeared" >&2
    cat "$work/app.err" >&2
  fi
  kill_app
  stop_x
}

for size in "${sizes[@]}"; do
  : >"$work/runs"
  for _ in $(seq "$runs"); do measure "$size" >>"$work/runs"; done
  [ -s "$work/runs" ] || continue
  sort -n "$work/runs" | awk -v size="$size" -v seconds="$seconds" -v goal="$(goal "$size")" \
      -v options="${VANTOLI_OPTIONS:-}" '
    { total[NR] = $1; demo[NR] = $2; server[NR] = $3 }
    END {
      middle = int((NR + 1) / 2)
      line = sprintf("window cost at %s%s, %s s of globes: %.2f %% of a core (median of %d, %.2f-%.2f; the demo %.2f %%, the X server %.2f %%)",
                     size, options == "" ? "" : " " options, seconds, total[middle], NR, total[1], total[NR],
                     demo[middle], server[middle])
      if (goal != "") line = line sprintf("; goal at most %s %%: %s", goal, total[middle] <= goal ? "met" : "NOT met")
      print line
    }'
done
