#!/usr/bin/env bash
# How long the window takes from its start to its first picture (the first
# screen that is not all black) at the default pace, full screen on an Xvfb
# screen of SIZE with no window manager: the median of RUNS starts, its range
# and the goal. A figure, never a pass or a failure.
#   bench/first_picture.sh VANTOLI XPROBE [SIZE] [RUNS]   (default: 1920x1080, 5)
set -uo pipefail
size=${3:-1920x1080}
runs=${4:-5}
# shellcheck source=tests/e2e/lib/e2e.sh
. "$(dirname "$0")/../tests/e2e/lib/e2e.sh" "$1" "" "$2"

start_x "$size"
times=()
for _ in $(seq "$runs"); do
  start_app --real-clock
  if wait_drawn >/dev/null 2>&1; then
    times+=($(($(milliseconds) - started_at)))
  else
    echo "first picture at $size: none within 10 s" >&2
    cat "$work/app.err" >&2
  fi
  kill_app
done

if [ "${#times[@]}" -eq 0 ]; then
  echo "the window's first picture at $size: not measured"
  exit 0
fi
printf '%s\n' "${times[@]}" | sort -n | awk -v size="$size" -v runs="${#times[@]}" '
  { value[NR] = $1 }
  END {
    median = (NR % 2) ? value[(NR + 1) / 2] : (value[NR / 2] + value[NR / 2 + 1]) / 2
    printf "the window from start to its first picture at %s, default pace: %d ms (median of %d, %d to %d; goal at most 150 ms)\n",
      size, median, runs, value[1], value[NR]
  }'
