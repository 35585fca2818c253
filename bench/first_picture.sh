#!/usr/bin/env bash
# How long the window takes from its start to its first picture (the first
# screen that is not all black) at the default pace, full screen on an Xvfb
# screen of SIZE with no window manager: the median of RUNS starts, its range
# and the goal. A figure, never a pass or a failure.
#   bench/first_picture.sh VANTOLI XPROBE [SIZE] [RUNS]   (default: 1920x1080, 5)
set -uo pipefail
app=$1
probe=$2
size=${3:-1920x1080}
runs=${4:-5}
work=$(mktemp -d)
# shellcheck source=tests/e2e/x_session.sh
. "$(dirname "$0")/../tests/e2e/x_session.sh"
app_pid=

cleanup() {
  [ -z "$app_pid" ] || kill -KILL "$app_pid" 2>/dev/null
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_x "$size"
times=()
for _ in $(seq "$runs"); do
  started=$(date +%s%N)
  "$app" </dev/null >/dev/null 2>"$work/app.err" &
  app_pid=$!
  if "$probe" wait-drawn 10000 >/dev/null 2>&1; then
    times+=($((($(date +%s%N) - started) / 1000000)))
  else
    echo "first picture at $size: none within 10 s" >&2
    cat "$work/app.err" >&2
  fi
  kill -KILL "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=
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
