#!/usr/bin/env bash
# What vantoli --wallpaper costs at the default pace on two 1920x1080 outputs
# of a headless sway, over 10 s of globes: the demo's threads, and sway's
# beside them (its software renderer puts the surfaces on its outputs). Read
# from the scheduler's own account (/proc/PID/task/*/schedstat). Three runs,
# and one line with the median, the range and the goal: a figure, never a
# pass or a failure, since a shared machine's load moves it.
#   bench/layer_shell_cost.sh VANTOLI
# From the environment: LAYER_COST_SECONDS (10), LAYER_COST_RUNS (3).
set -uo pipefail

app=$1
seconds=${LAYER_COST_SECONDS:-10}
runs=${LAYER_COST_RUNS:-3}
goal=2  # % of a core, the demo's own
# shellcheck source=tests/e2e/lib/e2e.sh
. "$(dirname "$0")/../tests/e2e/lib/e2e.sh" "$app"
# shellcheck source=tests/e2e/lib/sway.sh
. "$(dirname "$0")/../tests/e2e/lib/sway.sh"

start_sway "output HEADLESS-1 resolution 1920x1080" "output HEADLESS-2 resolution 1920x1080" || exit 1
swaymsg create_output

: >"$work/runs"
for _ in $(seq "$runs"); do
  start_in_session --program "$(realpath "$app")" --wallpaper --clock 12:00:00.00
  sleep 4  # the title, the sky, and into the white globe
  if kill -0 "$app_pid" 2>/dev/null; then
    started=$(date +%s%N)
    demo_before=$(cpu_nanoseconds "$app_pid")
    sway_before=$(cpu_nanoseconds "$sway_pid")
    sleep "$seconds"
    demo_after=$(cpu_nanoseconds "$app_pid")
    sway_after=$(cpu_nanoseconds "$sway_pid")
    elapsed=$(($(date +%s%N) - started))
    awk -v demo=$((demo_after - demo_before)) -v sway=$((sway_after - sway_before)) -v elapsed="$elapsed" \
      'BEGIN { printf "%.2f %.2f\n", 100 * demo / elapsed, 100 * sway / elapsed }' >>"$work/runs"
  else
    echo "layer shell cost: vantoli --wallpaper ended:" >&2
    cat "$work/app.err" >&2
  fi
  [ -z "$app_pid" ] || stop "$app_pid"
  app_pid=
done
[ -s "$work/runs" ] || exit 1
sort -n "$work/runs" | awk -v seconds="$seconds" -v goal="$goal" '
  { demo[NR] = $1; sway[NR] = $2 }
  END {
    middle = int((NR + 1) / 2)
    printf "layer shell cost of vantoli --wallpaper on two 1920x1080 outputs, %s s of globes: %.2f %% of a core (median of %d, %.2f-%.2f; sway beside it %.2f %%); goal at most %s %%: %s\n",
           seconds, demo[middle], NR, demo[1], demo[NR], sway[middle], goal, demo[middle] <= goal ? "met" : "NOT met"
  }'
