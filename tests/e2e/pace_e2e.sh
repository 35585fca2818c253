#!/usr/bin/env bash
# The window at a pace a person can follow, under a real X server (Xvfb,
# 640x480x24): at --speed 2 the screen changes a little between frames a tenth
# of a second apart, F2 holds the picture, a key resumes it and F1's band comes
# at once; at a very slow speed F1, the close button and a signal still
# answer at once, in the middle of a long rest. Prints what the pace costs.
#   tests/e2e/pace_e2e.sh VANTOLI VANTOLI_RENDER VANTOLI_XPROBE
set -uo pipefail

app=$1
render=$2
probe=$3
work=$(mktemp -d)
# shellcheck source=x_session.sh
. "$(dirname "$0")/x_session.sh"
app_pid=
ticks_per_second=$(getconf CLK_TCK)

cleanup() {
  [ -z "$app_pid" ] || kill -KILL "$app_pid" 2>/dev/null
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_x 640x480

# The demo at a speed, its clock frozen at 12:00:00.00 local time (monotonic time runs).
start_app() {
  env --default-signal=INT LD_PRELOAD="$faketime_library" FAKETIME='2024-01-01 12:00:00' \
      FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC "$app" --speed "$1" </dev/null 2>>"$work/app.err" &
  app_pid=$!
  window=$(timeout 10 xdotool search --sync --name '^vantoli' 2>/dev/null | head -n 1)
  [ -n "$window" ] && "$probe" wait-drawn 10000
}

# CPU use over `seconds` per thread (the window's is the main thread) and in all, in % of one core.
thread_cpu() {
  local seconds=$1 task total=0
  declare -A before
  for task in /proc/"$app_pid"/task/*; do before[${task##*/}]=$(awk '{print $14 + $15}' "$task/stat"); done
  sleep "$seconds"
  local line=""
  for task in /proc/"$app_pid"/task/*; do
    local id=${task##*/} now name=thread
    now=$(awk '{print $14 + $15}' "$task/stat")
    [ "$id" = "$app_pid" ] && name=window
    total=$((total + now - ${before[$id]:-0}))
    line+="$name $(awk -v t=$((now - ${before[$id]:-0})) -v s="$seconds" -v hz="$ticks_per_second" \
      'BEGIN { printf "%.2f", 100 * t / (hz * s) }') %, "
  done
  cpu_total=$(awk -v t=$total -v s="$seconds" -v hz="$ticks_per_second" 'BEGIN { printf "%.2f", 100 * t / (hz * s) }')
  cpu_line="${line%, }"
}

shot() { xwd -root -silent -out "$work/$1.xwd"; }
differing_pixels() { compare -metric AE "$1" "$2" null: 2>&1 | awk '{print $1; exit}'; }

echo "== vantoli --speed in a window: $app"
"$render" --clock 12:00:00.00 --keys a,F1@g2 --raw "$work/farewell.raw" >/dev/null || exit 1
"$render" --clock 12:00:00.00 --raw "$work/title.raw" >/dev/null || exit 1
band=280x48+184+208  # the farewell's text rows 14-16, columns 24-58

start_app 2 || { fail "no window at --speed 2"; cat "$work/app.err"; exit 1; }
sleep 1
thread_cpu 2
figure "CPU at --speed 2 while the title waits, over 2 s: $cpu_total % of a core"
xdotool key a
sleep 2.5  # the sky, and most of the white globe
# A fill paints a whole disc between two frames: the pairs with no fill between
# them (the disc's grey the same in both) must change in under 1 % of the
# screen, each of them; and most pairs change at all.
read -r changes greys < <("$probe" changes 100 30)
changes=${changes#changed=}
greys=${greys#grey=}
median=$(tr ',' '\n' <<<"$changes" | sort -n | awk '{ value[NR] = $1 } END { print value[int((NR + 1) / 2)] }')
read -r moving calm calm_worst < <(paste -d' ' <(tr ',' '\n' <<<"$changes") \
    <(tr ',' '\n' <<<"$greys" | awk 'NR > 1 { print $1 - last } { last = $1 }') |
  awk '{ if ($1 > 0) moving++; if ($2 < 1000 && $2 > -1000) { calm++; if ($1 > worst) worst = $1 } }
       END { print moving + 0, calm + 0, worst + 0 }')
figure "pixels changed between frames 100 ms apart at --speed 2: $changes (median $median of 307200)"
if [ "$calm" -ge 10 ] && [ "$calm_worst" -lt 3072 ]; then
  pass "at --speed 2 the $calm pairs of frames with no fill between them each differ in under 1 % (at most $calm_worst)"
else
  fail "at --speed 2, of $calm pairs with no fill between them the worst differs in $calm_worst pixels"
fi
if [ "$moving" -ge 15 ]; then pass "at --speed 2 the picture keeps moving ($moving pairs of 30 differ)"
else fail "at --speed 2 only $moving pairs of 30 differ"; fi

thread_cpu 10
figure "CPU at --speed 2 over 10 s, per thread: $cpu_line; all threads $cpu_total % of a core"

xdotool key F2
sleep 0.3
shot paused-1
sleep 0.5
shot paused-2
[ "$(differing_pixels "$work/paused-1.xwd" "$work/paused-2.xwd")" = 0 ] \
  && pass "F2 holds the picture at --speed 2" || fail "after F2 the picture kept changing"
xdotool key x
sleep 0.3
shot resumed
[ "$(differing_pixels "$work/paused-2.xwd" "$work/resumed.xwd")" != 0 ] \
  && pass "a key resumes the globes" || fail "the globes did not resume"
latency=$("$probe" key-to-picture F1 "$work/farewell.raw" "$band" 5000) \
  && pass "F1 shows the farewell band at --speed 2" || fail "F1 did not show the farewell band at --speed 2"
figure "key to screen at --speed 2, F1 to the farewell band: ${latency#latency_ms=} ms (from starting xdotool)"
xdotool key Return
wait_exit 5
[ "$exit_status" = 0 ] && pass "the key after the farewell ends it (status 0)" || fail "the end: status $exit_status"

# At 0.02 globes a second the title takes about six seconds, the sky two, and
# the first globe's grey ring alone is charged five (vantoli-render --speed 0.02
# --frames shows the same rests). Half a second into that rest, 4.5 s of it
# are left: F1, the close button and a signal are answered within 3 s, a bound
# that only a rest taken whole would miss. (A machine too slow to have reached
# the rest by then answers at its next step, sooner still.)
long_rest() {
  start_app 0.02 || { fail "no window at --speed 0.02"; return 1; }
  "$probe" expect-picture "$work/title.raw" 640x480+0+0 20000 >/dev/null || fail "no title at --speed 0.02"
  xdotool key a
  sleep 2.5
}

if long_rest; then
  if latency=$("$probe" key-to-picture F1 "$work/farewell.raw" "$band" 3000); then
    pass "F1 in the middle of a long rest shows the band within 3 s (${latency#latency_ms=} ms)"
  else
    fail "F1 in the middle of a long rest: no band within 3 s"
  fi
  xdotool key Return
  wait_exit 10
  [ "$exit_status" = 0 ] || fail "after the farewell: status $exit_status"
fi

for how in close TERM INT; do
  long_rest || continue
  case $how in
    close) "$probe" close "$window" ;;
    *) kill -"$how" "$app_pid" ;;
  esac
  wait_exit 3
  if [ "$exit_status" = 0 ]; then
    pass "$how in the middle of a long rest ends the demo within 3 s ($exit_ms ms, status 0)"
  else
    fail "$how in the middle of a long rest: status $exit_status after $exit_ms ms"
  fi
done
if [ -s "$work/app.err" ]; then fail "the demo wrote to stderr:"; sed 's/^/     | /' "$work/app.err" | head -n 20; fi

echo "== pace: $failures failed"
[ "$failures" = 0 ]
