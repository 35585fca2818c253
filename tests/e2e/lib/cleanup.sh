# shellcheck shell=bash
# One cleanup registry: what a script starts is ended and what it makes is
# removed, once, when it exits, however it exits (its end, `exit`, a failed
# `set -e` command, or a signal such as timeout's SIGTERM, on which bash runs
# the EXIT trap too). Sourced; it takes over the EXIT trap.
#   at_exit COMMAND [ARGUMENT...]   runs the command at exit
#   track PID [SIGNAL]              ends the process at exit: SIGNAL (default TERM),
#                                   SIGKILL if it is still there 5 s later, then reaped
#   untrack PID                     forgets it (the script has ended and reaped it)
#   stop PID [SIGNAL]               ends it that way now, reaps it and forgets it
#   process_running PID             the process is there and no zombie
#   own_cleanup                     a background worker (`worker &`) that starts
#                                   processes calls this first: bash gives a subshell
#                                   no EXIT trap, so it gets one and an empty registry
# Entries run in the reverse order of their registration: a folder registered
# first is removed after the processes that write in it have ended.

cleanup_entries=()

at_exit() {
  cleanup_entries+=("run $(printf '%q ' "$@")")
}

track() {
  cleanup_entries+=("pid $1 ${2:-TERM}")
}

untrack() {
  local index
  for index in "${!cleanup_entries[@]}"; do
    [[ "${cleanup_entries[$index]}" == "pid $1 "* ]] && unset 'cleanup_entries[index]'
  done
  return 0
}

process_running() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)
  [ -n "$state" ] && [ "$state" != Z ]
}

stop() {
  local pid=$1 signal=${2:-TERM} _
  untrack "$pid"
  {
    # A stopped process takes no signal but SIGKILL until it runs again.
    kill -CONT "$pid"
    kill -"$signal" "$pid"
    for _ in $(seq 100); do
      process_running "$pid" || break
      sleep 0.05
    done
    process_running "$pid" && kill -KILL "$pid"
    wait "$pid"
  } 2>/dev/null
  return 0
}

cleanup() {
  local indices=("${!cleanup_entries[@]}") position entry pid signal
  trap - EXIT
  for ((position = ${#indices[@]} - 1; position >= 0; position--)); do
    entry=${cleanup_entries[${indices[position]}]:-}
    if [ -z "$entry" ]; then
      continue
    elif [ "${entry%% *}" = pid ]; then
      read -r _ pid signal <<<"$entry"
      stop "$pid" "$signal"
    else
      eval "${entry#run }" || true
    fi
  done
  cleanup_entries=()
}

own_cleanup() {
  cleanup_entries=()
  trap cleanup EXIT
}

own_cleanup
