# shellcheck shell=bash
# CPU readings from the scheduler's own account (/proc/PID/task/*/schedstat),
# finer than the clock ticks of /proc/PID/stat, so that an idle process reads
# above 0. Figures to print, never to judge.
#   cpu_nanoseconds PID...        nanoseconds every thread of the processes has run
#   cpu_percent SECONDS PID...    their use over SECONDS, in % of one core, to 0.001 %
#   thread_cpu SECONDS [PID]      the demo's use (default `app_pid`) per thread, to
#                                 0.01 %: sets `cpu_line` ("window 1.20 %, thread
#                                 0.35 %": the window's is the main thread) and
#                                 `cpu_total` (all threads)
# shellcheck disable=SC2034  # set here, read by the scripts

cpu_nanoseconds() {
  local total=0 pid task ns
  for pid in "$@"; do
    for task in /proc/"$pid"/task/*/schedstat; do
      read -r ns _ <"$task" 2>/dev/null && total=$((total + ns))
    done
  done
  echo "$total"
}

cpu_percent() {
  local seconds=$1 before after start
  shift
  start=$(date +%s%N)
  before=$(cpu_nanoseconds "$@")
  sleep "$seconds"
  after=$(cpu_nanoseconds "$@")
  awk -v used=$((after - before)) -v elapsed=$(($(date +%s%N) - start)) 'BEGIN { printf "%.3f", 100 * used / elapsed }'
}

thread_cpu() {
  local seconds=$1 pid=${2:-$app_pid} task ns start elapsed id name total=0 line=""
  local -A before after
  start=$(date +%s%N)
  for task in /proc/"$pid"/task/*; do read -r ns _ <"$task/schedstat" 2>/dev/null && before[${task##*/}]=$ns; done
  sleep "$seconds"
  for task in /proc/"$pid"/task/*; do read -r ns _ <"$task/schedstat" 2>/dev/null && after[${task##*/}]=$ns; done
  elapsed=$(($(date +%s%N) - start))
  for id in $(printf '%s\n' "${!after[@]}" | sort -n); do
    name=thread
    [ "$id" = "$pid" ] && name=window
    ns=$((after[$id] - ${before[$id]:-0}))
    total=$((total + ns))
    line+="$name $(awk -v used="$ns" -v elapsed="$elapsed" 'BEGIN { printf "%.2f", 100 * used / elapsed }') %, "
  done
  cpu_line=${line%, }
  cpu_total=$(awk -v used="$total" -v elapsed="$elapsed" 'BEGIN { printf "%.2f", 100 * used / elapsed }')
}
