#!/usr/bin/env bash
# The window's end under load: CYCLES (default 200) starts and quits of the demo
# under Xvfb, while busy processes hold the cores, each ended one of three ways
# in turn (F1 then a key, the close button, SIGTERM), at the title or among the
# globes, at the default pace or at full speed. Every run must end with status
# 0 and write nothing on stderr (no "X Error", no sanitizer report). The cycles
# run side by side, each worker on an X server of its own.
#   tests/e2e/exit_cycles.sh VANTOLI VANTOLI_RENDER VANTOLI_XPROBE [CYCLES]
# EXIT_CYCLES_WORKERS (default 4: a cycle mostly waits, even on two cores) and
# EXIT_CYCLES_LOAD (busy processes; default the cores this process may use,
# at most 4) change that.
set -uo pipefail

cycles=${4:-200}
cores=$(nproc)
workers=${EXIT_CYCLES_WORKERS:-4}
load=${EXIT_CYCLES_LOAD:-$((cores < 4 ? cores : 4))}
# shellcheck source=tests/e2e/lib/e2e.sh
. "$(dirname "$0")/lib/e2e.sh" "$@"

echo "== $cycles starts and quits of $app: $workers at a time, beside $load busy processes"
screens=$work
"$render" --clock 12:00:00.00 --raw "$screens/title.raw" >/dev/null || exit 1
"$render" --clock 12:00:00.00 --keys F1 --raw "$screens/title-farewell.raw" >/dev/null || exit 1
"$render" --clock 12:00:00.00 --keys a,F1@g2 --raw "$screens/farewell.raw" >/dev/null || exit 1
band=280x48+184+208 # the farewell's text rows 14-16, columns 24-58, over the globes

# One cycle on this worker's X server: start, wait for the title, maybe leave
# it for the globes, end the demo one way, and wait (generously) for the end.
# Prints one line: "ok WAY MOMENT" or "FAIL WAY MOMENT: what went wrong".
cycle() {
  local way=$1 moment=$2 speed=$3 err=$work/app.err
  # The clock frozen at 12:00:00.00 local time, so that the whole title is known.
  start_app --speed "$speed"
  if ! "$probe" expect-picture "$screens/title.raw" 640x480+0+0 30000 >"$work/probe.out" 2>&1; then
    wait_exit 1
    echo "FAIL $way $moment --speed $speed: no title within 30 s (the probe: $(tr '\n' ' ' <"$work/probe.out");" \
      "the demo's status $exit_status, stderr: $(head -c 600 "$err" | tr '\n' '|'))"
    return
  fi
  if [ "$moment" = globes ]; then
    xdotool key a
    sleep 0.$((3 + RANDOM % 5))
  fi
  case $way in
    keys)
      # The key goes once the farewell waits for it.
      if [ "$moment" = title ]; then
        xdotool key F1
        "$probe" expect-picture "$screens/title-farewell.raw" 640x480+0+0 20000 >/dev/null
      else
        "$probe" key-to-picture F1 "$screens/farewell.raw" "$band" 20000 >/dev/null
      fi || echo "note: no farewell within 20 s ($way $moment --speed $speed)"
      xdotool key x
      ;;
    close)
      wait_window 1
      "$probe" close "$window" >/dev/null
      ;;
    term) kill -TERM "$app_pid" ;;
  esac
  wait_exit 30
  if [ "$exit_status" = 0 ] && [ ! -s "$err" ]; then
    echo "ok $way $moment --speed $speed"
  else
    echo "FAIL $way $moment --speed $speed: status $exit_status; stderr: $(head -c 600 "$err" | tr '\n' '|')"
  fi
}

# Worker N runs cycles N, N + workers, ... on an X server of its own, each
# worker through every way, moment and speed (the default pace, full speed) in turn.
worker() {
  local number=$1 index turn=0 ways=(keys close term) moments=(title globes) speeds=(2 max)
  own_cleanup
  work=$work/worker-$number
  mkdir -p "$work"
  start_x 640x480
  for ((index = number; index < cycles; index += workers)); do
    cycle "${ways[(number + turn) % 3]}" "${moments[(number + turn / 3) % 2]}" "${speeds[(number + turn / 6) % 2]}"
    turn=$((turn + 1))
  done
}

busy=()
for ((n = 0; n < load; n++)); do
  (while :; do :; done) &
  busy+=($!)
  track $!
done
started=$(date +%s)
worker_pids=()
for ((n = 0; n < workers; n++)); do
  worker "$n" >"$work/results-$n" 2>&1 &
  worker_pids+=($!)
  track $!
done
for pid in "${worker_pids[@]}"; do
  wait "$pid"
  untrack "$pid"
done
for pid in "${busy[@]}"; do stop "$pid"; done

results=$(cat "$work"/results-*)
ended=$(grep -c '^ok ' <<<"$results")
figure "$ended of $cycles cycles ended cleanly in $(($(date +%s) - started)) s"
if [ "$ended" -eq "$cycles" ]; then
  pass "$cycles starts and quits under load: each with status 0 and nothing on stderr"
else
  fail "$((cycles - ended)) of $cycles starts and quits went wrong:"
  grep -v '^ok ' <<<"$results" | sort | uniq -c | sort -rn | head -n 20 | sed 's/^/     | /'
fi
finish "exit cycles"
