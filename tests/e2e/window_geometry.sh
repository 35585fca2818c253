#!/usr/bin/env bash
# Where the window puts the picture on screens of several sizes, with no window
# manager, with openbox and with mutter (VANTOLI_WINDOW_MANAGERS picks): full
# screen at start, in a window after Alt+Enter (the largest whole multiple of
# 640x480 within 90 % of the screen), full screen again after the second; the
# 4:3 fit and --integer-scale; --window, --scale and a work area smaller than
# the screen; the minimum window size and the paused title.
#   tests/e2e/window_geometry.sh VANTOLI VANTOLI_RENDER VANTOLI_XPROBE [PICTURE_DIR]
# Every screen is the renderer's title scaled nearest-neighbour into its
# rectangle (--scaling nearest at fractional scales; whole scales are nearest
# anyway), black elsewhere. At a fractional scale the default sharp scaling
# gives blends of neighbouring pixels, and only those. On a failure NAME-actual.png and NAME-diff.png
# (the wrong pixels in red) go to PICTURE_DIR (default: a new temporary folder).
set -uo pipefail

pictures=${4:-}
# shellcheck source=tests/e2e/lib/e2e.sh
. "$(dirname "$0")/lib/e2e.sh" "$@"
wm_pid=
wm_group=
paused_title="vantoli — paused"

# Ends the window manager, if one runs.
stop_wm() {
  [ -n "$wm_pid" ] || return 0
  # dbus-run-session ends its bus once mutter, its child, has ended.
  if [ -n "$wm_group" ]; then
    local children
    children=$(pgrep -P "$wm_pid" | tr '\n' ' ')
    # shellcheck disable=SC2086  # one process id or several
    [ -z "$children" ] || kill $children 2>/dev/null
  fi
  stop "$wm_pid"
  wm_pid=
  wm_group=
}
at_exit stop_wm

# The window manager and then the X server.
stop_desktop() {
  stop_wm
  stop_x
}

# openbox, once its start-up is complete: a window mapped while it is still
# taking over the screen can miss its map request, and SDL then waits for the
# window to appear with no time limit.
start_openbox() {
  rm -f "$work/openbox-ready"
  openbox --sm-disable --startup "touch $work/openbox-ready" >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 200); do
    [ -e "$work/openbox-ready" ] && return 0
    sleep 0.05
  done
  echo "openbox did not start:"; cat "$work/openbox.log"; exit 1
}

# mutter, in a D-Bus session of its own, once it has named itself on the root
# window; then a moment for it to finish taking over, since it has no hook that
# says so.
start_mutter() {
  dbus-run-session -- mutter --x11 --replace >"$work/mutter.log" 2>&1 &
  wm_pid=$!
  wm_group=yes
  for _ in $(seq 200); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      sleep 1
      return 0
    fi
    sleep 0.05
  done
  echo "mutter did not start:"; cat "$work/mutter.log"; exit 1
}

# Under mutter, a start right after the last one ended now and then leaves the
# new window unmapped, though mutter has taken it (WM_STATE Normal) and the demo
# runs; such a start is said aloud and tried once more after a pause.
open_app() {
  local window_wait=30
  [ "${manager:-none}" = mutter ] && window_wait=15
  start_app "$@"
  wait_window "$window_wait"
  if [ -z "$window" ] && [ "${manager:-none}" = mutter ]; then
    echo "NOTE: under mutter the window of this start was never mapped; starting it once more"
    kill_app
    sleep 1
    start_app "$@"
    wait_window "$window_wait"
  fi
  [ -n "$window" ] || { fail "no window appeared within $window_wait s"; cat "$work/app.err"; return 1; }
}

# Ends the demo with F1 and a key, as a person would; it must exit with 0.
farewell_and_end() {
  xdotool key F1
  sleep 0.2
  xdotool key Return
  wait_exit 5
  if [ "$exit_status" = timeout ]; then
    fail "$1: F1 and a key did not end the demo"
  elif [ "$exit_status" != 0 ]; then
    fail "$1: exit status $exit_status"
  fi
  [ ! -s "$work/app.err" ] || { fail "$1: the demo wrote to stderr:"; show_file "$work/app.err"; }
}

# The screen shows the title in `rectangle` (WxH+X+Y), black elsewhere unless
# `--inside-only` follows; with `--blended`, blends of neighbouring pixels pass too.
expect_layout() {
  local what=$1 rectangle=$2
  shift 2
  local name
  name=$(echo "$what" | tr -c 'A-Za-z0-9\n' '-')
  local said
  if said=$("$probe" expect-picture "$work/title.raw" "$rectangle" 10000 "$@" --save "$work/$name"); then
    pass "$what: the title in $rectangle"
    return 0
  fi
  fail "$what: the title in $rectangle: $said"
  picture_folder
  convert "$work/$name-actual.ppm" "$pictures/$name-actual.png"
  convert "$work/$name-diff.ppm" "$pictures/$name-diff.png"
  echo "     pictures: $pictures/$name-{actual,diff}.png"
  return 1
}

# The client area of the window on the screen, as WxH+X+Y.
window_rectangle() {
  # With no window named, xwininfo would wait for a click on one.
  [ -n "$window" ] || { echo "no-window"; return 1; }
  xwininfo -id "$window" | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF }
    END { printf "%dx%d+%d+%d\n", w, h, x, y }'
}

window_name() { [ -n "$window" ] && LC_ALL=C.UTF-8 xprop -id "$window" -notype _NET_WM_NAME | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p'; }

# Waits up to 2 s for the window's name to be `wanted`.
expect_name() {
  local wanted=$1 what=$2 name=
  for _ in $(seq 40); do
    name=$(window_name)
    [ "$name" = "$wanted" ] && { pass "$what: \"$name\""; return 0; }
    sleep 0.05
  done
  fail "$what: the window is named \"$name\", wanted \"$wanted\""
}

echo "== the window's geometry: $app"
"$render" --clock 12:00:00.00 --raw "$work/title.raw" >/dev/null || exit 1

# screen, full screen 4:3 fit, full screen --integer-scale, the window (worked out by hand)
layouts=(
  "1920x1080 1440x1080+240+0 1280x960+320+60 1280x960"
  "1366x768 1024x768+171+0 640x480+363+144 640x480"
  "1280x1024 1280x960+0+32 1280x960+0+32 640x480"
)
for layout in "${layouts[@]}"; do
  read -r size fitted whole windowed <<<"$layout"
  windowed_width=${windowed%x*}
  windowed_height=${windowed#*x}
  screen_width=${size%x*}
  screen_height=${size#*x}
  for manager in ${VANTOLI_WINDOW_MANAGERS:-none openbox mutter}; do
    start_x "$size"
    [ "$manager" = none ] || "start_$manager"
    for scaling in fit integer; do
      options=(--scaling nearest)
      expected=$fitted
      if [ "$scaling" = integer ]; then options=(--integer-scale); expected=$whole; fi
      case_name="$size, $manager, $scaling"
      open_app "${options[@]}" || { stop_desktop; continue 2; }
      expect_layout "$case_name, at start" "$expected"

      xdotool key alt+Return
      sleep 0.3
      if [ "$manager" = none ]; then
        # Nothing moves a window here: at its size and centred place, a whole scale.
        expect_layout "$case_name, Alt+Enter: a window" \
          "$windowed+$(( (screen_width - windowed_width) / 2 ))+$(( (screen_height - windowed_height) / 2 ))"
      else
        # The window manager places it; its frame lies outside the rectangle.
        for _ in $(seq 20); do [ "$(window_rectangle)" = "${size}+0+0" ] || break; sleep 0.05; done
        rectangle=$(window_rectangle)
        if [[ "$rectangle" == $windowed+* ]]; then
          expect_layout "$case_name, Alt+Enter: a window" "$rectangle" --inside-only
        else
          fail "$case_name, Alt+Enter: the window is $rectangle, wanted $windowed"
        fi
      fi

      xdotool key alt+Return
      sleep 0.3
      expect_layout "$case_name, Alt+Enter again: full screen" "$expected"
      farewell_and_end "$case_name"
    done

    if [ "$manager" = openbox ] && [ "$layout" = "${layouts[0]}" ]; then
      # Every Alt+Enter counts, however fast they come: 21 at machine speed end
      # in a window, 20 more leave it there; one held down, which the server
      # repeats, counts once.
      open_app --scaling nearest
      for presses in 21 20; do
        # shellcheck disable=SC2046 # one word a press
        xdotool key --delay 0 $(printf 'alt+Return %.0s' $(seq "$presses"))
        rectangle=
        for _ in $(seq 50); do
          sleep 0.2
          [[ "$(window_rectangle)" == $windowed+* ]] && sleep 0.5 && rectangle=$(window_rectangle) && break
        done
        if [[ "$rectangle" == $windowed+* ]]; then
          pass "$size, $manager: $presses Alt+Enter at machine speed: a window"
        else
          fail "$size, $manager: after $presses Alt+Enter at machine speed the window is $(window_rectangle), wanted $windowed"
        fi
      done
      xdotool keydown alt keydown Return sleep 1.2 keyup Return keyup alt
      for _ in $(seq 25); do [ "$(window_rectangle)" = "${size}+0+0" ] && break; sleep 0.2; done
      sleep 0.5
      if [ "$(window_rectangle)" = "${size}+0+0" ]; then
        pass "$size, $manager: Alt+Enter held for 1.2 s counts once: full screen"
      else
        fail "$size, $manager: Alt+Enter held for 1.2 s left the window at $(window_rectangle)"
      fi
      farewell_and_end "$size, $manager, Alt+Enter at machine speed"
    fi

    if [ "$manager" != none ]; then
      # In a window, resized from outside: the picture follows the window's real
      # size; and the window manager cannot make it smaller than 640x480.
      open_app --scaling nearest
      xdotool key alt+Return
      sleep 0.3
      xdotool windowsize "$window" 1000 700
      sleep 0.3
      rectangle=$(window_rectangle)
      read -r x y <<<"$(echo "$rectangle" | awk -F'[+x]' '{print $3, $4}')"
      if [[ "$rectangle" == 1000x700+* ]]; then
        expect_layout "$size, $manager, a window resized to 1000x700" "933x700+$((x + 33))+$y" --inside-only
      else
        fail "$size, $manager: resized to 1000x700, the window is $rectangle"
      fi
      xdotool windowsize "$window" 300 200
      sleep 0.3
      rectangle=$(window_rectangle)
      width=${rectangle%%x*}
      height=${rectangle#*x}
      height=${height%%+*}
      if [ "$width" -ge 640 ] && [ "$height" -ge 480 ]; then
        pass "$size, $manager: asked for 300x200, the window stays at least 640x480 ($rectangle)"
      else
        fail "$size, $manager: the window shrank to $rectangle"
      fi
      farewell_and_end "$size, $manager, resized"
    fi
    stop_desktop
  done
done

# A display smaller than the picture: no minimum size, full screen shrinks the
# picture to fit, and --integer-scale, which has no whole factor, does the same.
start_x 512x384
for options in "" "--integer-scale"; do
  open_app $options || continue
  expect_layout "512x384, none, ${options:-fit}, at start" "512x384+0+0"
  if xprop -id "$window" WM_NORMAL_HINTS | grep -q "minimum size"; then
    fail "512x384: the window has a minimum size"
  else
    pass "512x384: no minimum size"
  fi
  farewell_and_end "512x384 ${options}"
done
stop_x

# Starting in a window, with no window manager to move it: --window at the
# largest whole multiple within 90 % of the screen, --scale N at N times where
# that fits and clamped with one line where it does not; Alt+Enter goes to full
# screen and back to the same window. Sizes and places worked out by hand.
window_cases=(
  "1920x1080|--window|1280x960+320+60|"
  "3840x2160|--window|2560x1920+640+120|"
  "1920x1080|--scale 1|640x480+640+300|"
  "1920x1080|--scale 5|1280x960+320+60|vantoli: --scale 5 does not fit the screen: the window is 1280x960, 2 times 640x480"
)
for window_case in "${window_cases[@]}"; do
  IFS='|' read -r size options rectangle message <<<"$window_case"
  start_x "$size"
  # shellcheck disable=SC2086
  open_app $options || { stop_x; continue; }
  expect_layout "$size $options, at start: a window" "$rectangle"
  said=$(cat "$work/app.err")
  if [ "$said" = "$message" ]; then
    pass "$size $options: ${message:-nothing} on stderr"
  else
    fail "$size $options: stderr says \"$said\", wanted \"$message\""
  fi
  : >"$work/app.err"
  xdotool key alt+Return
  sleep 0.3
  expect_layout "$size $options, Alt+Enter: full screen" "$(
    read -r fitted_width fitted_height <<<"$(echo "$size" | awk -Fx '{ print int($2 * 4 / 3), $2 }')"
    echo "${fitted_width}x$fitted_height+$(( (${size%x*} - fitted_width) / 2 ))+0")" --blended
  xdotool key alt+Return
  sleep 0.3
  expect_layout "$size $options, Alt+Enter again: the same window" "$rectangle"
  farewell_and_end "$size $options"
  stop_x
done

# A work area smaller than the screen (a panel's 40 rows, say): the window fits
# that instead, centred in it. 960 rows would take more than 90 % of 1040.
start_x 1920x1080
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 40, 1920, 1040"
if open_app --window; then
  expect_layout "1920x1080 with a work area of 1920x1040+0+40, --window" "640x480+640+320"
  farewell_and_end "a work area"
fi
stop_x

# The default at a fractional scale, 2.25x: sharp scaling blends neighbouring
# pixels at the edges of each (the columns' widths are the unit tests'), which
# nearest-neighbour sampling never does.
start_x 1920x1080
if open_app; then
  expect_layout "1920x1080, the default sharp scaling: blends of neighbours only" "1440x1080+240+0" --blended
  if "$probe" expect-picture "$work/title.raw" 1440x1080+240+0 500 >/dev/null; then
    fail "1920x1080: the default scaling is nearest-neighbour, not sharp"
  else
    pass "1920x1080: the default scaling blends, unlike nearest-neighbour"
  fi
  farewell_and_end "sharp scaling"
fi
stop_x

# The title names the pause while F2 waits for its key, and only then.
start_x 1024x768
open_app
if LC_ALL=C.UTF-8 xprop -id "$window" WM_NORMAL_HINTS | grep -q "program specified minimum size: 640 by 480"; then
  pass "the window's minimum size is 640x480"
else
  fail "no minimum size of 640x480: $(xprop -id "$window" WM_NORMAL_HINTS)"
fi
expect_name vantoli "at the title"
xdotool key F2
expect_name "$paused_title" "F2 on the title screen"
xdotool key x
expect_name vantoli "a key ends the pause"
xdotool key a
sleep 0.2
expect_name vantoli "the globes running"
xdotool key F2
expect_name "$paused_title" "F2 during the globes"
xdotool key F1
expect_name vantoli "F1 during the pause: the farewell is no pause"
xdotool key y
wait_exit 5
[ "$exit_status" = 0 ] && pass "the farewell's key ends the demo" || fail "after the farewell's key: status $exit_status"
stop_x

finish "window geometry"
