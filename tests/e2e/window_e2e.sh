#!/usr/bin/env bash
# The window end to end under a real X server (Xvfb, 640x480x24, no window
# manager): keys through xdotool, the title and the farewell against
# vantoli-render's pixels, the pause, and every way the program ends.
# (window_pixels.sh compares paused screens at three scales.)
#   tests/e2e/window_e2e.sh VANTOLI VANTOLI_RENDER VANTOLI_XPROBE [PICTURE_DIR]
# On a failed picture check, NAME-actual.png, NAME-expected.png and NAME-diff.png
# go to PICTURE_DIR (default: a new temporary folder, named at the end).
set -uo pipefail
pictures=${4:-}
# shellcheck source=tests/e2e/lib/e2e.sh
. "$(dirname "$0")/lib/e2e.sh" "$@"

echo "== vantoli in a window: $app"
"$render" --clock 12:00:00.00 --out "$work/title.png" >/dev/null || exit 1
"$render" --clock 12:00:00.00 --keys a,F1@g2 --out "$work/farewell.png" >/dev/null || exit 1
"$render" --clock 12:00:00.00 --keys F1 --out "$work/title-farewell.png" >/dev/null || exit 1
band=280x48+184+208  # text rows 14-16, columns 24-58
start_x 640x480

# The whole run: title, a key, pause, resume, farewell, the last key.
start_app
wait_drawn && figure "time to first frame: $(($(milliseconds) - started_at)) ms (launch to the first non-black screen)"
if ! wait_window; then
  fail "no window appeared"; cat "$work/app.err"; exit 1
fi
expect_screen title "$work/title.png" "" 5 "the title screen equals vantoli-render's, pixel for pixel"
figure "time to the whole title screen: $(($(milliseconds) - started_at)) ms (polled, ~0.1 s resolution)"
figure "resident memory at the title: $(awk '/VmRSS/{print $2, $3}' "/proc/$app_pid/status")"
figure "CPU waiting at the title: $(cpu_percent 2 "$app_pid") % of a core"

xdotool key alt+Return
sleep 0.5
expect_screen windowed "$work/title.png" "" 2 "Alt+Enter switches to a window and leaves the title screen waiting"
xdotool key alt+Return
sleep 0.5
expect_screen fullscreen "$work/title.png" "" 2 "Alt+Enter again: full screen, the title still waiting"

latency=$("$probe" key-latency ctrl+c 3000)
figure "key to screen, title to sky: ${latency#latency_ms=} ms (from starting xdotool, ~17-30 ms of it xdotool's own)"
expect_change sky "$work/title.png" 2 "Ctrl+C is an ordinary key: it leaves the title screen"
expect_running "Ctrl+C does not end the demo"
shot running-1
sleep 0.2
expect_change running-2 "$work/running-1.xwd" 2 "the globes keep coming"
thread_cpu 3
figure "CPU running, per thread: $cpu_line (of one core each)"
figure "resident memory running: $(awk '/VmRSS/{print $2, $3}' "/proc/$app_pid/status") (peak $(awk '/VmHWM/{print $2, $3}' "/proc/$app_pid/status"))"

xdotool key F2
sleep 0.3
shot paused-1
figure "CPU paused: $(cpu_percent 3 "$app_pid") % of a core over 3 s"
shot paused-2
expect_same paused-1 paused-2 "after F2 the screen holds still"

xdotool key x
expect_change resumed "$work/paused-2.xwd" 2 "any key resumes the globes"

latency=$("$probe" key-latency F1 3000)
figure "key to screen, F1 to farewell: ${latency#latency_ms=} ms"
expect_screen farewell "$work/farewell.png" "$band" 3 "F1 shows the farewell band of vantoli-render, pixel for pixel"
expect_still farewell 0.3 "the picture stops behind the farewell"
xdotool key Return
expect_exit 0 5 "the key after the farewell ends the demo"
if xdotool search --name '^vantoli$' >/dev/null 2>&1; then fail "the window is still there"; else pass "the window is gone"; fi
expect_quiet_stderr "nothing on stderr in the whole run"

# F1 with a modifier on the title screen, once it is whole: the farewell on row 25.
start_app
wait_window && expect_screen title-again "$work/title.png" "" 5 "the title screen again"
xdotool key shift+F1
expect_screen title-farewell "$work/title-farewell.png" "" 3 "Shift+F1 on the title screen shows vantoli-render's farewell there"
xdotool key space
expect_exit 0 5 "the next key ends the demo"

# The other ways to end it.
start_app
wait_window && "$probe" close "$window"
expect_exit 0 5 "the close button (WM_DELETE_WINDOW) ends the demo"

start_app_drawn
kill -TERM "$app_pid"
expect_exit 0 5 "SIGTERM at the title ends the demo"

start_app_drawn
xdotool key a
sleep 0.3
kill -INT "$app_pid"
expect_exit 0 5 "SIGINT during the globes ends the demo"

start_app_drawn
xdotool key a F2
sleep 0.3
kill -TERM "$app_pid"
expect_exit 0 5 "SIGTERM during a pause ends the demo"
expect_quiet_stderr "nothing on stderr when closed or signalled"

# Xlib ends the process when the server goes; the program's thread is drawing
# in one case and asleep in its wait in the other.
for keys in "a" "a F2"; do
  start_app_drawn
  # shellcheck disable=SC2086  # two keys, or one
  xdotool key $keys
  sleep 0.3
  stop_x KILL
  expect_exit nonzero 5 "losing the X server after keys '$keys' ends the demo promptly, not with 0"
  if grep -q "Sanitizer" "$work/app.err"; then
    fail "losing the X server: a sanitizer report:"; show_file "$work/app.err" 40
  fi
  [ "$keys" = "a F2" ] || start_x 640x480
done

# No display at all.
started=$(milliseconds)
env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$app" </dev/null >"$work/out" 2>"$work/err"
status=$?
elapsed=$(($(milliseconds) - started))
first=$(sed -n 1p "$work/err")
second=$(sed -n 2p "$work/err")
if [ "$status" = 1 ] && [[ "$first" == "Illegal function call in set_screen_mode: "?* ]] &&
   [ "$second" = "Hit any key to return to system" ] && [ "$(wc -l <"$work/err")" = 2 ] && [ ! -s "$work/out" ]; then
  pass "no display: the two messages, status 1, in $elapsed ms without waiting"
else
  fail "no display: status $status, stderr:"; show_file "$work/err"
fi
[ "$elapsed" -lt 5000 ] || fail "no display: took $elapsed ms"

# A display named but not there.
env -u WAYLAND_DISPLAY DISPLAY=:$(($(cat "$work/display") + 100)) timeout 10 "$app" </dev/null >"$work/out" 2>"$work/err"
status=$?
if [ "$status" = 1 ] && grep -q "^Illegal function call in set_screen_mode: " "$work/err"; then
  pass "a display that is not there: the messages and status 1"
else
  fail "a display that is not there: status $status, stderr:"; show_file "$work/err"
fi

# No display, standard input a terminal: one key ends the wait.
if command -v script >/dev/null; then
  { sleep 1; printf 'q'; } | env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 script -qec "$app" /dev/null >"$work/tty" 2>&1
  status=$?
  if [ "$status" = 1 ] && grep -q "Hit any key to return to system" "$work/tty"; then
    pass "no display on a terminal: waits for a key, then status 1"
  else
    fail "no display on a terminal: status $status"; show_file "$work/tty"
  fi
fi

finish window
