#!/usr/bin/env bash
# How the window ends when nobody is at its keyboard, under a real X server
# (Xvfb, 640x480x24): SIGHUP like SIGTERM and SIGINT, each within 2 s even
# while the X server answers nothing; with no display, a background job gives
# its two lines and exits rather than stop for the terminal; and a failure
# outside the program (no thread to be had) is one line, never an abort.
#   tests/e2e/window_ending.sh VANTOLI VANTOLI_RENDER VANTOLI_XPROBE
set -uo pipefail

# shellcheck source=tests/e2e/lib/e2e.sh
. "$(dirname "$0")/lib/e2e.sh" "$@"

echo "== how vantoli ends: $app"
start_x 640x480

# SIGHUP, as a closing terminal or a screensaver daemon sends it, in each state.
for state in title globes pause; do
  start_app_drawn --real-clock
  case $state in
    globes) xdotool key a; sleep 0.3 ;;
    pause) xdotool key a F2; sleep 0.3 ;;
  esac
  kill -HUP "$app_pid"
  expect_exit 0 5 "SIGHUP during the $state ends the demo with status 0"
  expect_quiet_stderr "nothing on stderr after SIGHUP during the $state"
done

# The X server stopped: the window's thread waits on it for ever, and only the
# last resort after the signal ends the process. 2 s is the promise; 10 s tells
# a late end from none.
for signal in TERM INT HUP; do
  start_app_drawn --real-clock --speed 2
  xdotool key a
  sleep 0.3
  kill -STOP "$xvfb_pid"
  sleep 0.5
  kill -"$signal" "$app_pid"
  expect_exit 0 10 "SIG$signal while the X server is stopped ends the demo"
  kill -CONT "$xvfb_pid"
done

# No display, started in the background of an interactive shell: no key wait,
# which would stop the job for touching the terminal, but the two lines and 1.
if command -v script >/dev/null; then
  cat >"$work/background.sh" <<EOF
env -u DISPLAY -u WAYLAND_DISPLAY "$app" 2>"$work/background.err" &
job=\$!
for _ in \$(seq 100); do [ "\$(awk '{print \$3}' /proc/\$job/stat 2>/dev/null)" = T ] && break; kill -0 \$job 2>/dev/null || break; sleep 0.05; done
if [ "\$(awk '{print \$3}' /proc/\$job/stat 2>/dev/null)" = T ]; then echo "stopped"; kill -KILL \$job; fi
wait \$job
echo "status=\$?"
EOF
  timeout 20 script -qec "bash --norc -i $work/background.sh" /dev/null </dev/null | tr -d '\r' >"$work/background.out"
  if grep -qx 'status=1' "$work/background.out" &&
     grep -q '^Illegal function call in set_screen_mode: ' "$work/background.err" &&
     grep -qx 'Hit any key to return to system' "$work/background.err" && [ "$(wc -l <"$work/background.err")" = 2 ]; then
    pass "no display, a background job of an interactive shell: the two lines and status 1"
  else
    fail "no display, in the background:"; show_file "$work/background.out"; show_file "$work/background.err"
  fi
else
  echo "SKIP: no script(1): the background job is not tried"
fi

# Not one thread more than the main one (as an ordinary user, since root is
# never limited): the failure is one line and status 1, not an abort's 134.
if id nobody >/dev/null 2>&1 && command -v prlimit >/dev/null && [ "$(id -u)" = 0 ]; then
  # A copy the user can reach: the build may lie under a home only root may enter.
  chmod 0755 "$work"
  cp "$app" "$work/vantoli"
  chmod 0755 "$work/vantoli"
  status=0
  timeout 10 runuser -u nobody -- prlimit --nproc=1 "$work/vantoli" </dev/null >"$work/out" 2>"$work/err" || status=$?
  if [ "$status" = 1 ] && [ "$(wc -l <"$work/err")" = 1 ] && grep -q '^vantoli: ' "$work/err"; then
    pass "no thread to be had: one line ($(cat "$work/err")) and status 1"
  else
    fail "no thread to be had: status $status, stderr:"; show_file "$work/err"
  fi
else
  echo "SKIP: not root, or no nobody or prlimit: the thread limit is not tried"
fi

finish ending
