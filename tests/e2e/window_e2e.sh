#!/usr/bin/env bash
# The window end to end under a real X server (Xvfb, 640x480x24, no window
# manager): its pixels against vantoli-render's, keys through xdotool, the pause,
# the farewell, and every way the program ends.
#   tests/e2e/window_e2e.sh VANTOLI VANTOLI_RENDER VANTOLI_XPROBE [PICTURE_DIR]
# On a failed picture check, NAME-actual.png, NAME-expected.png and NAME-diff.png
# go to PICTURE_DIR (default: a new temporary folder, named at the end).
set -uo pipefail

app=$1
render=$2
probe=$3
pictures=${4:-}
work=$(mktemp -d)
# shellcheck source=x_session.sh
. "$(dirname "$0")/x_session.sh"
app_pid=

cleanup() {
  [ -z "$app_pid" ] || kill -KILL "$app_pid" 2>/dev/null
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

milliseconds() { echo $(( $(date +%s%N) / 1000000 )); }

# The demo with the clock frozen at 12:00:00.00 local time (monotonic time runs).
# SIGINT is put back to its default: a background job inherits it ignored.
start_app() {
  started_at=$(milliseconds)
  env --default-signal=INT LD_PRELOAD="$faketime_library" FAKETIME='2024-01-01 12:00:00' \
      FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC "$app" </dev/null 2>"$work/app.err" &
  app_pid=$!
}

# Sets `window` to the demo's window, or fails after 10 s.
wait_window() {
  window=$(timeout 10 xdotool search --sync --name '^vantoli$' 2>/dev/null | head -n 1)
  [ -n "$window" ]
}

end_app() {
  [ -z "$app_pid" ] && return
  kill -KILL "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=
}

shot() { xwd -root -silent -out "$work/$1.xwd"; }

# Nanoseconds the demo's threads have run, from the scheduler's own account:
# finer than the clock ticks of /proc/PID/stat, so an idle demo reads above 0.
cpu_nanoseconds() {
  local total=0 task ns
  for task in /proc/"$app_pid"/task/*/schedstat; do
    read -r ns _ <"$task" 2>/dev/null && total=$((total + ns))
  done
  echo "$total"
}

# CPU use of the demo over `seconds`, in per cent of one core, to 0.001 %.
cpu_percent() {
  local seconds=$1 before after start
  start=$(date +%s%N)
  before=$(cpu_nanoseconds)
  sleep "$seconds"
  after=$(cpu_nanoseconds)
  awk -v used=$((after - before)) -v elapsed=$(($(date +%s%N) - start)) 'BEGIN { printf "%.3f", 100 * used / elapsed }'
}

# CPU use over `seconds` per thread, to 0.1 %: the window's (the main thread) and the rest.
thread_cpu_percent() {
  local seconds=$1 task ns start elapsed
  declare -A before
  start=$(date +%s%N)
  for task in /proc/"$app_pid"/task/*; do read -r ns _ <"$task/schedstat" && before[${task##*/}]=$ns; done
  sleep "$seconds"
  declare -A after
  for task in /proc/"$app_pid"/task/*; do read -r ns _ <"$task/schedstat" && after[${task##*/}]=$ns; done
  elapsed=$(($(date +%s%N) - start))
  local line="" id
  for id in $(printf '%s\n' "${!after[@]}" | sort -n); do
    local name=thread
    [ "$id" = "$app_pid" ] && name=window
    line+="$name $(awk -v used=$((after[$id] - ${before[$id]:-0})) -v elapsed="$elapsed" 'BEGIN { printf "%.1f", 100 * used / elapsed }') %, "
  done
  echo "${line%, }"
}

# Differing pixels of two pictures, optionally of one region "WxH+X+Y" of both.
differing_pixels() {
  local actual=$1 expected=$2 region=${3:-}
  [ -z "$region" ] || { actual="$actual[$region]"; expected="$expected[$region]"; }
  compare -metric AE "$actual" "$expected" null: 2>&1 | awk '{print $1; exit}'
}

keep_pictures() {
  local name=$1 actual=$2 expected=$3
  [ -n "$pictures" ] || pictures=$(mktemp -d /tmp/vantoli-window-e2e.XXXXXX)
  mkdir -p "$pictures"
  convert "$actual" "$pictures/$name-actual.png"
  cp "$expected" "$pictures/$name-expected.png"
  compare "$pictures/$name-actual.png" "$expected" "$pictures/$name-diff.png" 2>/dev/null
  echo "     pictures: $pictures/$name-{actual,expected,diff}.png"
}

# Waits up to `seconds` for the screen (or a region of it) to equal `expected`.
expect_screen() {
  local name=$1 expected=$2 region=$3 seconds=$4 what=$5 count=
  for _ in $(seq $((seconds * 10))); do
    shot "$name"
    count=$(differing_pixels "$work/$name.xwd" "$expected" "$region")
    [ "$count" = 0 ] && { pass "$what"; return 0; }
    sleep 0.1
  done
  fail "$what: $count pixels differ"
  keep_pictures "$name" "$work/$name.xwd" "$expected"
  return 1
}

# Waits up to `seconds` for the screen to differ from the picture `before`.
expect_change() {
  local name=$1 before=$2 seconds=$3 what=$4
  for _ in $(seq $((seconds * 10))); do
    shot "$name"
    [ "$(differing_pixels "$work/$name.xwd" "$before")" != 0 ] && { pass "$what"; return 0; }
    sleep 0.1
  done
  fail "$what: the screen did not change"
  return 1
}

expect_running() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then pass "$1"; else fail "$1: the demo is gone"; fi
}

expect_exit() {
  local expected=$1 seconds=$2 what=$3
  wait_exit "$seconds"
  if [ "$exit_status" = "$expected" ] || { [ "$expected" = nonzero ] && [ "$exit_status" != timeout ] && [ "$exit_status" != 0 ]; }; then
    pass "$what (status $exit_status)"
  else
    fail "$what: status $exit_status, wanted $expected"
    [ -s "$work/app.err" ] && sed "s/^/     | /" "$work/app.err" | head -n 40
    end_app
  fi
}

expect_quiet_stderr() {
  if [ -s "$work/app.err" ]; then
    fail "$1: the demo wrote to stderr:"; sed 's/^/     | /' "$work/app.err" | head -n 40
  else
    pass "$1"
  fi
}

echo "== vantoli in a window: $app"
"$render" --clock 12:00:00.00 --out "$work/title.png" >/dev/null || exit 1
"$render" --clock 12:00:00.00 --keys a,F1@g2 --out "$work/farewell.png" >/dev/null || exit 1
"$render" --clock 12:00:00.00 --keys F1 --out "$work/title-farewell.png" >/dev/null || exit 1
band=280x48+184+208  # text rows 14-16, columns 24-58
start_x 640x480

# The whole run: title, a key, pause, resume, farewell, the last key.
start_app
"$probe" wait-drawn 10000 && figure "time to first frame: $(( $(milliseconds) - started_at )) ms (launch to the first non-black screen)"
if ! wait_window; then
  fail "no window appeared"; cat "$work/app.err"; exit 1
fi
expect_screen title "$work/title.png" "" 5 "the title screen equals vantoli-render's, pixel for pixel"
figure "time to the whole title screen: $(( $(milliseconds) - started_at )) ms (polled, ~0.1 s resolution)"
figure "resident memory at the title: $(awk '/VmRSS/{print $2, $3}' "/proc/$app_pid/status")"
figure "CPU waiting at the title: $(cpu_percent 2) % of a core"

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
figure "CPU running, per thread: $(thread_cpu_percent 3) (of one core each)"
figure "resident memory running: $(awk '/VmRSS/{print $2, $3}' "/proc/$app_pid/status") (peak $(awk '/VmHWM/{print $2, $3}' "/proc/$app_pid/status"))"

xdotool key F2
sleep 0.3
shot paused-1
paused_cpu=$(cpu_percent 3)
shot paused-2
if [ "$(differing_pixels "$work/paused-1.xwd" "$work/paused-2.xwd")" = 0 ]; then
  pass "after F2 the screen holds still"
else
  fail "after F2 the screen kept changing"
fi
figure "CPU paused: $paused_cpu % of a core over 3 s"

xdotool key x
expect_change resumed "$work/paused-2.xwd" 2 "any key resumes the globes"

latency=$("$probe" key-latency F1 3000)
figure "key to screen, F1 to farewell: ${latency#latency_ms=} ms"
expect_screen farewell "$work/farewell.png" "$band" 3 "F1 shows the farewell band of vantoli-render, pixel for pixel"
shot farewell-1
sleep 0.3
shot farewell-2
[ "$(differing_pixels "$work/farewell-1.xwd" "$work/farewell-2.xwd")" = 0 ] \
  && pass "the picture stops behind the farewell" || fail "the picture kept changing behind the farewell"
xdotool key Return
expect_exit 0 5 "the key after the farewell ends the demo"
if xdotool search --name '^vantoli$' >/dev/null 2>&1; then fail "the window is still there"; else pass "the window is gone"; fi
expect_quiet_stderr "nothing on stderr in the whole run"

# The globe's colour N's lines paint, given two renderer frames of its line
# phase: the colour index the later one has where they differ.
line_colour() {
  cmp -l "$1" "$2" | awk '{ count[$3]++ } END { for (c in count) if (count[c] > best) { best = count[c]; colour = c }; print colour }'
}

# Where the picture read back (`$1`) stands against a renderer frame (`$2`) of
# the line phase of a globe whose lines are colour `$3` (octal, as cmp says):
# "same", "behind" (the frame lacks lines the picture has), "ahead" (it has
# more), or "apart" (neither: another moment, or a stale or missed rectangle).
standing() {
  cmp -l "$1" "$2" | awk -v colour="$3" '
    { if ($2 == colour) lacking++; else if ($3 == colour) more++; else other++ }
    END { if (NR == 0) print "same"; else if (other) print "apart"; else if (!more) print "behind";
          else if (!lacking) print "ahead"; else print "apart" }'
}

# The key script of the renderer's frame that equals the picture read back,
# found among the line_to steps of globes 1 to 8 by halving (the lines only
# ever add pixels of their globe's colour); nothing if none does.
find_moment() {
  local shown=$1 globe low high middle colour
  for globe in $(seq 8); do
    "$render" --clock 12:00:00.00 --keys "a,F2@g$globe.1" --raw "$work/low.raw" >/dev/null || return
    "$render" --clock 12:00:00.00 --keys "a,F2@g$globe.496" --raw "$work/high.raw" >/dev/null || return
    colour=$(line_colour "$work/low.raw" "$work/high.raw")
    [ -n "$colour" ] || continue
    case "$(standing "$shown" "$work/low.raw" "$colour")" in
      same) echo "a,F2@g$globe.1"; return ;;
      behind) ;;
      *) continue ;;
    esac
    case "$(standing "$shown" "$work/high.raw" "$colour")" in
      same) echo "a,F2@g$globe.496"; return ;;
      ahead) ;;
      *) continue ;;
    esac
    low=1
    high=496
    while [ $((high - low)) -gt 1 ]; do
      middle=$(((low + high) / 2))
      "$render" --clock 12:00:00.00 --keys "a,F2@g$globe.$middle" --raw "$work/middle.raw" >/dev/null || return
      case "$(standing "$shown" "$work/middle.raw" "$colour")" in
        same) echo "a,F2@g$globe.$middle"; return ;;
        behind) low=$middle ;;
        ahead) high=$middle ;;
        *) return ;;
      esac
    done
    return
  done
}

# Only a little changes between two frames at the default pace: part of a
# line. F2 in the middle of a globe's lines holds the picture; it must then be,
# pixel for pixel, the renderer's frame at the same line_to step, found by
# search, at 1x, at a whole scale and at a fractional one with nearest-neighbour
# scaling. A pause that lands outside the lines (a disc being wiped) is let go
# and taken again a moment later.
for layout in "640x480 640x480+0+0" "1280x960 1280x960+0+0" "1920x1080 1440x1080+240+0 --scaling nearest"; do
  read -r size place options <<<"$layout"
  kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null
  start_x "$size"
  # shellcheck disable=SC2086
  env LD_PRELOAD="$faketime_library" FAKETIME='2024-01-01 12:00:00' FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC \
    "$app" $options </dev/null 2>"$work/app.err" &
  app_pid=$!
  wait_window && "$probe" wait-drawn 10000
  xdotool key a
  sleep 2.3
  moment=
  for attempt in 1 2 3 4 5 6; do
    xdotool key F2
    sleep 0.3
    "$probe" read-picture "$place" "$work/paused.raw" 2>"$work/probe.err" || break
    moment=$(find_moment "$work/paused.raw")
    [ -z "$moment" ] || break
    xdotool key x
    sleep 0.$((attempt * 13))
  done
  if [ -z "$moment" ]; then
    fail "$size ${options:-}: no pause in six matched a line_to step of vantoli-render $(cat "$work/probe.err")"
  elif "$probe" expect-picture "$work/paused.raw" "$place" 2000 >/dev/null; then
    pass "$size ${options:-}: paused in the lines, the window shows vantoli-render --keys $moment, pixel for pixel"
  else
    fail "$size ${options:-}: the picture read back matches --keys $moment, but the screen around it does not"
  fi
  end_app
done
kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null
start_x 640x480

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

start_app
wait_window && "$probe" wait-drawn 10000
kill -TERM "$app_pid"
expect_exit 0 5 "SIGTERM at the title ends the demo"

start_app
wait_window && "$probe" wait-drawn 10000
xdotool key a
sleep 0.3
kill -INT "$app_pid"
expect_exit 0 5 "SIGINT during the globes ends the demo"

start_app
wait_window && "$probe" wait-drawn 10000
xdotool key a F2
sleep 0.3
kill -TERM "$app_pid"
expect_exit 0 5 "SIGTERM during a pause ends the demo"
expect_quiet_stderr "nothing on stderr when closed or signalled"

# Xlib ends the process when the server goes; the program's thread is drawing
# in one case and asleep in its wait in the other.
for keys in "a" "a F2"; do
  start_app
  wait_window && "$probe" wait-drawn 10000
  xdotool key $keys
  sleep 0.3
  kill -KILL "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
  expect_exit nonzero 5 "losing the X server after keys '$keys' ends the demo promptly, not with 0"
  if grep -q "Sanitizer" "$work/app.err"; then
    fail "losing the X server: a sanitizer report:"; sed 's/^/     | /' "$work/app.err" | head -n 40
  fi
  [ "$keys" = "a F2" ] || start_x 640x480
done

# No display at all.
started=$(milliseconds)
env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$app" </dev/null >"$work/out" 2>"$work/err"
status=$?
elapsed=$(( $(milliseconds) - started ))
first=$(sed -n 1p "$work/err")
second=$(sed -n 2p "$work/err")
if [ "$status" = 1 ] && [[ "$first" == "Illegal function call in set_screen_mode: "?* ]] &&
   [ "$second" = "Hit any key to return to system" ] && [ "$(wc -l <"$work/err")" = 2 ] && [ ! -s "$work/out" ]; then
  pass "no display: the two messages, status 1, in $elapsed ms without waiting"
else
  fail "no display: status $status, stderr:"; sed 's/^/     | /' "$work/err"
fi
[ "$elapsed" -lt 5000 ] || fail "no display: took $elapsed ms"

# A display named but not there.
env -u WAYLAND_DISPLAY DISPLAY=:$(( $(cat "$work/display") + 100 )) timeout 10 "$app" </dev/null >"$work/out" 2>"$work/err"
status=$?
if [ "$status" = 1 ] && grep -q "^Illegal function call in set_screen_mode: " "$work/err"; then
  pass "a display that is not there: the messages and status 1"
else
  fail "a display that is not there: status $status, stderr:"; sed 's/^/     | /' "$work/err"
fi

# No display, standard input a terminal: one key ends the wait.
if command -v script >/dev/null; then
  { sleep 1; printf 'q'; } | env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 script -qec "$app" /dev/null >"$work/tty" 2>&1
  status=$?
  if [ "$status" = 1 ] && grep -q "Hit any key to return to system" "$work/tty"; then
    pass "no display on a terminal: waits for a key, then status 1"
  else
    fail "no display on a terminal: status $status"; sed 's/^/     | /' "$work/tty"
  fi
fi

echo "== window: $failures failed"
[ "$failures" = 0 ]
