# What the end-to-end scripts share: their report lines and an X server of
# their own. Sourced; the script sets `work` (its scratch folder) first.

faketime_library=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
failures=0
xvfb_pid=

pass() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
figure() { echo "     $*"; }

# Starts Xvfb on a free display with one screen of SIZE (WIDTHxHEIGHT) at depth
# 24, kept alive between clients (-noreset), and points DISPLAY at it.
start_x() {
  local size=$1
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
  export DISPLAY=:$(cat "$work/display")
}

# Sets `exit_status` once the demo has ended, or "timeout" after `limit` seconds;
# `exit_ms` is how long it took.
wait_exit() {
  local limit=$1 started
  started=$(date +%s%N)
  exit_status=timeout
  for _ in $(seq $((limit * 100))); do
    local state
    state=$(awk '{print $3}' "/proc/$app_pid/stat" 2>/dev/null)
    if [ -z "$state" ] || [ "$state" = Z ]; then
      wait "$app_pid"
      exit_status=$?
      app_pid=
      break
    fi
    sleep 0.01
  done
  exit_ms=$(( ($(date +%s%N) - started) / 1000000 ))
  [ "$exit_status" != timeout ] || { kill -KILL "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; app_pid=; }
}

# Waits up to `seconds` for the demo to end with status `expected`; on another
# end, shows what it wrote on stderr ($work/app.err).
expect_exit() {
  local expected=$1 seconds=$2 what=$3
  wait_exit "$seconds"
  if [ "$exit_status" = "$expected" ]; then
    pass "$what (status $exit_status, $exit_ms ms)"
  else
    fail "$what: status $exit_status after $exit_ms ms, wanted $expected"
    sed 's/^/     | /' "$work/app.err" | head -n 20
  fi
}

# The demo wrote nothing on stderr ($work/app.err).
expect_quiet_stderr() {
  if [ -s "$work/app.err" ]; then
    fail "$1: stderr holds:"; sed 's/^/     | /' "$work/app.err" | head -n 20
  else
    pass "$1"
  fi
}
