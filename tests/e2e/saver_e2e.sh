#!/usr/bin/env bash
# vantoli as a screensaver under a real X server (Xvfb, 640x480x24): the real
# xscreensaver daemon, run as an ordinary user, starts it on activation and
# ends it on deactivation; --window-id draws into a window the test made and
# follows its size; --root draws into XSCREENSAVER_WINDOW's window or the root
# window; no key reaches it; the window's end is its end; and what cannot be
# drawn in is one line and status 1.
#   tests/e2e/saver_e2e.sh VANTOLI VANTOLI_RENDER VANTOLI_XPROBE
# (its own X client, vantoli-xwindow, is the one beside the probe)
set -uo pipefail

# shellcheck source=tests/e2e/lib/e2e.sh
. "$(dirname "$0")/lib/e2e.sh" "$@"
holder_pid=

# Pixels of a colour (RRGGBB) in a region WxH+X+Y of a shot.
count_colour() {
  convert "$work/$1.xwd[$2]" -format %c histogram:info:- |
    awk -v colour="#$3" 'toupper($0) ~ toupper(colour) { sub(":", "", $1); n += $1 } END { print n + 0 }'
}
region_pixels() { local size=${1%%+*}; echo $(( ${size%x*} * ${size#*x} )); }

# The sky with a globe on it in a region: most of it the sky's blue, and some
# of it neither sky, star nor black, which only a globe or its disc paints.
shows_sky_and_globe() {
  local name=$1 region=$2 total blue stars black
  total=$(region_pixels "$region")
  blue=$(count_colour "$name" "$region" 0000AA)
  stars=$(count_colour "$name" "$region" 55FFFF)
  black=$(count_colour "$name" "$region" 000000)
  sky_share=$((100 * blue / total))
  globe_pixels=$((total - blue - stars - black))
  [ "$sky_share" -ge 40 ] && [ "$globe_pixels" -ge 500 ]
}

# Waits up to `seconds` for the region to show the sky and a globe, and then
# for the next shot to differ: the drawing goes on.
expect_drawing() {
  local region=$1 seconds=$2 what=$3 started
  started=$(milliseconds)
  while [ $(($(milliseconds) - started)) -lt $((seconds * 1000)) ]; do
    shot drawing-1
    if shows_sky_and_globe drawing-1 "$region"; then
      local shown=$(($(milliseconds) - started))
      sleep 0.3
      shot drawing-2
      if [ "$(differing_pixels "$work/drawing-1.xwd" "$work/drawing-2.xwd")" != 0 ]; then
        pass "$what: the sky ($sky_share %) and a globe ($globe_pixels pixels) in $shown ms, and the pixels keep changing"
        return 0
      fi
    fi
    sleep 0.1
  done
  fail "$what: no sky and globe being drawn within $seconds s (sky $sky_share %, globe $globe_pixels pixels)"
  keep_picture drawing-1
  return 1
}

# Every pixel of a region is black: a bar beside the picture.
expect_black() {
  local name=$1 region=$2 what=$3 black total
  black=$(count_colour "$name" "$region" 000000)
  total=$(region_pixels "$region")
  if [ "$black" = "$total" ]; then pass "$what"; else fail "$what: $((total - black)) of $total pixels not black"; fi
}

# Makes a window of GEOMETRY (WxH+X+Y); sets `holder_pid` and `given` (its id).
make_window() {
  rm -f "$work/window-id"
  "$xwindow" "$@" >"$work/window-id" &
  holder_pid=$!
  track "$holder_pid"
  for _ in $(seq 100); do [ -s "$work/window-id" ] && break; sleep 0.05; done
  given=$(cat "$work/window-id")
  [ -n "$given" ]
}

echo "== vantoli as a screensaver: $app"
start_x 640x480

# --- --window-id into a window the test made, resized once --------------------

make_window 400x400+0+0 || { fail "no window to hand over"; exit 1; }
start_app --real-clock --window-id "$given"
expect_drawing 400x300+0+50 5 "--window-id $given (400x400)"
shot square
expect_black square 400x50+0+0 "400x400: a black bar above the 4:3 picture"
expect_black square 400x50+0+350 "400x400: a black bar below it"

# xdotool types into the window itself too: the demo takes no key, so no
# farewell holds the picture and nothing ends it.
xdotool key --window "$given" F1 F2 Return 2>/dev/null
sleep 0.5
expect_drawing 400x300+0+50 3 "F1, F2 and Enter sent to the window reach no program"

xdotool windowsize "$given" 640 240
sleep 0.5
expect_drawing 320x240+160+0 5 "resized to 640x240, the picture follows"
shot wide
expect_black wide 160x240+0+0 "640x240: a black bar left of the picture"
expect_black wide 160x240+480+0 "640x240: a black bar right of it"
figure "CPU of the demo at the default pace in a 640x240 window: $(cpu_percent 3 "$app_pid") % of a core"

stop "$holder_pid"
expect_exit 0 5 "the window destroyed ends the demo"
expect_quiet_stderr "nothing on stderr when the window goes"

# --- The machine's key is an ordinary key: the program's steps are unchanged ---

# In a 640x480 window the picture is 1:1. At 0.02 globes a second the sky and
# its stars come at once and the first globe (radius 150, in the middle) takes
# most of a minute: the strips above and below it are the renderer's after
# the same clock and one key.
"$render" --clock 12:00:00.00 --keys a --globes 1 --out "$work/first-globe.png" >/dev/null || exit 1
make_window 640x480+0+0
start_app --real-clock --window-id "$given" --clock 12:00:00.00 --speed 0.02
for strip in 640x80+0+0 640x80+0+400; do
  expect_screen "strip-$strip" "$work/first-globe.png" "$strip" 10 \
    "the title went by on the machine's key: the stars in $strip are vantoli-render --clock 12:00:00.00 --keys a's"
done
kill -TERM "$app_pid"
expect_exit 0 5 "SIGTERM ends it"
stop "$holder_pid"

# --- --root: XSCREENSAVER_WINDOW's window, else the root window ----------------

make_window 320x240+320+240
start_app --real-clock XSCREENSAVER_WINDOW="$given" -root
expect_drawing 320x240+320+240 5 "-root draws in XSCREENSAVER_WINDOW's window"
kill -HUP "$app_pid"
expect_exit 0 5 "SIGHUP ends it"
stop "$holder_pid"

start_app --real-clock --unset XSCREENSAVER_WINDOW --root
expect_drawing 640x480+0+0 5 "--root without XSCREENSAVER_WINDOW draws on the root window"
kill -TERM "$app_pid"
expect_exit 0 5 "SIGTERM ends it"
expect_quiet_stderr "nothing on stderr after a signal"

# --- What cannot be drawn in ---------------------------------------------------

one_line_and_1() {  # one_line_and_1 WHAT PATTERN ENV... -- ARGUMENTS...
  local what=$1 pattern=$2 status=0
  shift 2
  timeout 10 env "$@" </dev/null >"$work/out" 2>"$work/err" || status=$?
  if [ "$status" = 1 ] && [ "$(wc -l <"$work/err")" = 1 ] && grep -Eq "$pattern" "$work/err" && [ ! -s "$work/out" ]; then
    pass "$what: $(cat "$work/err")"
  else
    fail "$what: status $status, stderr:"; sed 's/^/     | /' "$work/err"
  fi
}
one_line_and_1 "a window that is not there" "^vantoli: cannot draw in the screensaver's window: there is no window 0x1fffffe on the display$" \
  "$app" --window-id 0x1fffffe
one_line_and_1 "XSCREENSAVER_WINDOW naming no window" "XSCREENSAVER_WINDOW is 'junk', which names no window" \
  XSCREENSAVER_WINDOW=junk "$app" --root
make_window 200x150+0+0 input-only
one_line_and_1 "an input-only window" "^vantoli: cannot draw in the screensaver's window: window $given takes input only: nothing can be drawn in it$" \
  "$app" --window-id "$given"
kill "$holder_pid"
wait "$holder_pid" 2>/dev/null
holder_pid=
one_line_and_1 "a video driver that cannot adopt a window" "needs X11, not the video driver 'dummy'" \
  SDL_VIDEODRIVER=dummy "$app" --root

# --- The real xscreensaver, run as an ordinary user ----------------------------

if ! command -v xscreensaver >/dev/null; then
  fail "xscreensaver is not installed (scripts/deps.sh saver)"
else
  # The daemon refuses to run hacks as root: it runs as nobody, or as the
  # ordinary user the test already is, with a home and a program of its own.
  runner=()
  [ "$(id -u)" = 0 ] && runner=(runuser -u nobody --)
  home=$work/home
  mkdir -p "$home" "$work/bin"
  cp "$app" "$work/bin/vantoli"
  chmod 0755 "$work" "$work/bin" "$work/bin/vantoli"
  cat >"$home/.xscreensaver" <<EOF
mode: one
selected: 0
timeout: 0:30:00
cycle: 0:00:00
fade: False
unfade: False
splash: False
lock: False
programs: "vantoli" $work/bin/vantoli --root \\n
EOF
  [ "$(id -u)" = 0 ] && chown -R nobody "$home"
  daemon() { "${runner[@]}" env HOME="$home" DISPLAY="$DISPLAY" ${TSAN_OPTIONS:+TSAN_OPTIONS="$TSAN_OPTIONS"} "$@"; }
  daemon xscreensaver -no-splash -verbose >"$work/xscreensaver.log" 2>&1 &
  track $!
  for _ in $(seq 100); do daemon xscreensaver-command -time >/dev/null 2>&1 && break; sleep 0.1; done

  activated=$(milliseconds)
  daemon xscreensaver-command -activate >/dev/null 2>&1
  hack=
  for _ in $(seq 100); do
    hack=$(pgrep -f "^$work/bin/vantoli --root" | head -n 1)
    [ -n "$hack" ] && break
    sleep 0.05
  done
  if [ -n "$hack" ]; then
    pass "xscreensaver -activate starts the hack ($(tr '\0' ' ' <"/proc/$hack/cmdline"), as $(ps -o user= -p "$hack"), in $(($(milliseconds) - activated)) ms)"
    expect_drawing 640x480+0+0 4 "xscreensaver's window"
    figure "CPU at the default pace under xscreensaver: the demo $(cpu_percent 5 "$hack") % of a core"
    figure "CPU of Xvfb meanwhile: $(cpu_percent 5 "$xvfb_pid") % of a core"
    deactivated=$(milliseconds)
    daemon xscreensaver-command -deactivate >/dev/null 2>&1
    # Gone once it has ended: a zombie waits for whoever reaps it, not for the demo.
    while process_running "$hack" && [ $(($(milliseconds) - deactivated)) -lt 10000 ]; do sleep 0.02; done
    gone_ms=$(($(milliseconds) - deactivated))
    # 10 s tells an end from none, even under ThreadSanitizer on two busy cores.
    if process_running "$hack"; then
      fail "xscreensaver -deactivate: the hack is still there after $gone_ms ms"
    else
      pass "xscreensaver -deactivate: the hack is gone in $gone_ms ms"
    fi
  else
    fail "xscreensaver -activate started no hack:"; tail -n 20 "$work/xscreensaver.log" | sed 's/^/     | /'
  fi
  # The hack's stderr is the daemon's: every line of its own is a fault.
  if grep -Ev '^(xscreensaver|\s|$)' "$work/xscreensaver.log" >"$work/hack.err"; then
    fail "the hack wrote under xscreensaver:"; sed 's/^/     | /' "$work/hack.err" | head -n 20
  else
    pass "the hack wrote nothing under xscreensaver"
  fi
fi

finish saver
