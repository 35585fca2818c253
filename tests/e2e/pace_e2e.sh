#!/usr/bin/env bash
# The window at a pace a person can follow, under a real X server (Xvfb,
# 640x480x24): at --speed 2 the screen changes a little between frames a tenth
# of a second apart, F2 holds the picture, a key resumes it and F1's band comes
# at once; at a very slow speed F1, the close button and a signal still
# answer at once, in the middle of a long rest. Prints what the pace costs.
#   tests/e2e/pace_e2e.sh VANTOLI VANTOLI_RENDER VANTOLI_XPROBE
set -uo pipefail
# shellcheck source=tests/e2e/lib/e2e.sh
. "$(dirname "$0")/lib/e2e.sh" "$@"
start_x 640x480

echo "== vantoli --speed in a window: $app"
"$render" --clock 12:00:00.00 --keys a,F1@g2 --raw "$work/farewell.raw" >/dev/null || exit 1
"$render" --clock 12:00:00.00 --raw "$work/title.raw" >/dev/null || exit 1
band=280x48+184+208  # the farewell's text rows 14-16, columns 24-58

start_app_drawn --speed 2 || { fail "no window at --speed 2"; cat "$work/app.err"; exit 1; }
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
expect_still paused 0.5 "F2 holds the picture at --speed 2"
xdotool key x
expect_change resumed "$work/paused-2.xwd" 2 "a key resumes the globes"
latency=$("$probe" key-to-picture F1 "$work/farewell.raw" "$band" 5000) \
  && pass "F1 shows the farewell band at --speed 2" || fail "F1 did not show the farewell band at --speed 2"
figure "key to screen at --speed 2, F1 to the farewell band: ${latency#latency_ms=} ms (from starting xdotool)"
xdotool key Return
expect_exit 0 5 "the key after the farewell ends it"
expect_quiet_stderr "nothing on stderr at --speed 2"

# At 0.02 globes a second the title takes about six seconds, the sky two, and
# the first globe's grey ring alone is charged five (vantoli-render --speed 0.02
# --frames shows the same rests). Half a second into that rest, 4.5 s of it
# are left: F1, the close button and a signal are answered within 3 s, a bound
# that only a rest taken whole would miss. (A machine too slow to have reached
# the rest by then answers at its next step, sooner still.)
long_rest() {
  start_app_drawn --speed 0.02 || { fail "no window at --speed 0.02"; return 1; }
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
  expect_quiet_stderr "nothing on stderr after F1 in a long rest"
fi

for how in close TERM INT; do
  long_rest || continue
  case $how in
    close) "$probe" close "$window" ;;
    *) kill -"$how" "$app_pid" ;;
  esac
  expect_exit 0 3 "$how in the middle of a long rest ends the demo within 3 s"
  expect_quiet_stderr "nothing on stderr after $how in a long rest"
done

finish pace
