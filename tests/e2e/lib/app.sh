# shellcheck shell=bash
# The demo under test (`app`), one at a time: started in the background, its
# stderr in $work/app.err, its window found, its end awaited and judged.
#   start_app [HARNESS...] [OPTION...]   starts it with the demo's OPTIONs; sets
#       `app_pid` and `started_at` (ms). By default its clock is frozen at
#       2024-01-01 12:00:00 UTC (faketime; monotonic time and so the pace run on),
#       and SIGINT and SIGHUP are at their defaults (a background job inherits
#       SIGINT ignored). First, in any order, the harness's own arguments:
#         NAME=VALUE       in its environment
#         --unset NAME     NAME left out of its environment
#         --as USER        run as USER (setpriv: the same process, so signals reach it)
#         --program PATH   this program in place of `app`
#         --real-clock     the real time of day
#         --clean-env      an environment of nothing but the NAME=VALUEs given
#         --               the end of them
#   start_app_drawn ...      the same, then waits for its window and its first frame
#   wait_window [SECONDS]    sets `window` to its window (default: within 10 s)
#   wait_drawn               waits up to 10 s for a first frame that is not black
#   wait_exit SECONDS        sets `exit_status` once it has ended ("timeout", and
#                            killed, if it has not) and `exit_ms`
#   expect_exit STATUS SECONDS WHAT   it ends within SECONDS with STATUS (a number
#                            or "nonzero"); otherwise says what it wrote on stderr
#   expect_quiet_stderr WHAT it wrote nothing on stderr
#   expect_running WHAT      it is still running
#   kill_app                 SIGKILL, reaped; nothing judged
# shellcheck disable=SC2034,SC2154  # set here and read by the scripts; app, probe, work from e2e.sh

faketime_library=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
app_pid=
window=

start_app() {
  local environment=() unset=() runner=() program=$app clock=frozen clean=()
  while [ $# -gt 0 ]; do
    case $1 in
      --unset) unset+=(-u "$2"); shift 2 ;;
      --as) runner=(setpriv --reuid="$2" --regid="$(id -g "$2")" --clear-groups); shift 2 ;;
      --program) program=$2; shift 2 ;;
      --real-clock) clock=real; shift ;;
      --clean-env) clean=(-i); shift ;;
      --) shift; break ;;
      [A-Za-z_]*=*) environment+=("$1"); shift ;;
      *) break ;;
    esac
  done
  [ "$clock" = real ] || environment+=(LD_PRELOAD="$faketime_library" FAKETIME='2024-01-01 12:00:00'
    FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC)
  started_at=$(milliseconds)
  "${runner[@]}" env "${clean[@]}" --default-signal=INT,HUP "${unset[@]}" "${environment[@]}" "$program" "$@" \
    </dev/null >"$work/app.out" 2>"$work/app.err" &
  app_pid=$!
  window=
  track "$app_pid" KILL
}

start_app_drawn() {
  start_app "$@" && wait_window && wait_drawn
}

# shellcheck disable=SC2120  # the scripts pass the seconds
wait_window() {
  window=$(timeout "${1:-10}" xdotool search --sync --name '^vantoli' 2>/dev/null | head -n 1)
  [ -n "$window" ]
}

wait_drawn() {
  "$probe" wait-drawn 10000
}

wait_exit() {
  local limit=$1 started _
  started=$(date +%s%N)
  exit_status=timeout
  for _ in $(seq $((limit * 100))); do
    if ! process_running "$app_pid"; then
      wait "$app_pid"
      exit_status=$?
      untrack "$app_pid"
      app_pid=
      break
    fi
    sleep 0.01
  done
  exit_ms=$((($(date +%s%N) - started) / 1000000))
  [ "$exit_status" != timeout ] || kill_app
}

expect_exit() {
  local expected=$1 seconds=$2 what=$3
  wait_exit "$seconds"
  if [ "$exit_status" = "$expected" ] ||
    { [ "$expected" = nonzero ] && [ "$exit_status" != timeout ] && [ "$exit_status" != 0 ]; }; then
    pass "$what (status $exit_status, $exit_ms ms)"
  else
    fail "$what: status $exit_status after $exit_ms ms, wanted $expected"
    show_file "$work/app.err" 40
  fi
}

expect_quiet_stderr() {
  if [ -s "$work/app.err" ]; then
    fail "$1: the demo wrote on stderr:"
    show_file "$work/app.err" 40
  else
    pass "$1"
  fi
}

expect_running() {
  if [ -n "$app_pid" ] && process_running "$app_pid"; then pass "$1"; else fail "$1: the demo is gone"; fi
}

kill_app() {
  [ -z "$app_pid" ] || stop "$app_pid" KILL
  app_pid=
}
