#!/usr/bin/env bash
# The window on Wayland: a weston compositor on its X11 back end, nested in
# Xvfb, and the demo on it as a native Wayland client (no DISPLAY). Full screen
# pixels, Alt+Enter to a decorated window on the output, the pause in its title bar, the
# globes, F2, F1, and the close button.
#   tests/e2e/window_wayland.sh VANTOLI VANTOLI_RENDER VANTOLI_XPROBE
set -uo pipefail

# shellcheck source=tests/e2e/lib/e2e.sh
. "$(dirname "$0")/lib/e2e.sh" "$@"
socket=vantoli-wayland
output=1024x768  # weston's output, at 0,0 of the X screen

start_x 1280x1024

# No panel: it would lie over the windows' title bars.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
cat >"$work/weston.ini" <<'INI'
[core]
idle-time=0

[shell]
panel-position=none
background-color=0xff204060
INI
weston --backend=x11-backend.so --width=${output%x*} --height=${output#*x} --use-pixman \
  --config="$work/weston.ini" --socket="$socket" --log="$work/weston.log" >/dev/null 2>&1 &
track $!
compositor=
for _ in $(seq 100); do
  compositor=$(xdotool search --classname weston 2>/dev/null | head -n 1)
  [ -S "$XDG_RUNTIME_DIR/$socket" ] && [ -n "$compositor" ] && break
  sleep 0.1
done
[ -n "$compositor" ] || { echo "weston did not start:"; cat "$work/weston.log"; exit 1; }
echo "== vantoli on Wayland ($(weston --version)): $app"
# weston's X11 back end moves its pointer by the X pointer's steps, clamped to
# the output: a move to one corner, the other and back leaves both pointers in
# the output's last pixel, where no window's picture lies, and from there a
# move of the X pointer takes weston's to the same place.
last_x=$(( ${output%x*} - 1 ))
last_y=$(( ${output#*x} - 1 ))
park_pointer() {
  xdotool mousemove "$last_x" "$last_y" sleep 0.05 mousemove 0 0 sleep 0.05 mousemove "$last_x" "$last_y" sleep 0.05
}
park_pointer

"$render" --clock 12:00:00.00 --raw "$work/title.raw" >/dev/null || exit 1
"$render" --clock 12:00:00.00 --keys F1 --raw "$work/title-farewell.raw" >/dev/null || exit 1

# The demo as a Wayland client only: without DISPLAY it cannot take X11.
# Nearest-neighbour scaling, since full screen on the output is 1.6x.
wayland_app=(--unset DISPLAY WAYLAND_DISPLAY="$socket" --scaling nearest)

# It ends within 5 s with status 0, and wrote nothing on stderr.
expect_end() {
  expect_exit 0 5 "$1"
  expect_quiet_stderr "$1: nothing on stderr"
}

full_screen() {
  local raw=$1 what=$2 said
  if said=$("$probe" expect-picture "$raw" "$output+0+0" 10000); then pass "$what"; else fail "$what: $said"; fi
}


# 1. The title: full screen at 1.6x, in a window 1:1, full screen again, the farewell.
start_app "${wayland_app[@]}"
full_screen "$work/title.raw" "full screen on a $output output: the title scaled to fit"
xdotool key alt+Return
if place=$("$probe" find-picture "$work/title.raw" 10000); then
  pass "Alt+Enter: a window showing the title 1:1 at $place"
else
  fail "Alt+Enter: the title does not show 1:1 in a window"
fi
xdotool key alt+Return
full_screen "$work/title.raw" "Alt+Enter again: full screen, the title still waiting"
xdotool key F1
full_screen "$work/title-farewell.raw" "F1 on the title screen: vantoli-render's farewell there"
xdotool key Return
expect_end "the key after the farewell ends the demo"

# 2. The globes, the pause and the farewell.
start_app "${wayland_app[@]}"
full_screen "$work/title.raw" "the title again"
shot title
xdotool key a
expect_change running-1 "$work/title.xwd" 3 "a key starts the globes" "$output+0+0"
expect_change running-2 "$work/running-1.xwd" 3 "the globes keep coming" "$output+0+0"
xdotool key F2
sleep 0.3
expect_still paused 0.3 "F2 holds the picture" "$output+0+0"
xdotool key x
expect_change resumed "$work/paused-2.xwd" 3 "a key resumes the globes" "$output+0+0"
xdotool key F1
sleep 0.3
expect_still farewell 0.3 "F1: the picture stops behind the farewell" "$output+0+0"
xdotool key Return
expect_end "the key after the farewell ends the demo"

# 3. The title bar: the pause named in it, and its close button. A window
# that was full screen first comes back on the output with its title bar, as
# a new window is placed.
window_place() {
  place=$("$probe" find-picture "$work/title.raw" 10000) || place=
  read -r x y <<<"$(echo "${place:-0x0+0+0}" | awk -F'[+x]' '{print $3, $4}')"
}
start_app "${wayland_app[@]}"
"$probe" expect-picture "$work/title.raw" "$output+0+0" 10000 >/dev/null
xdotool key alt+Return
window_place
if [ -n "$place" ] && [ "$y" -ge 24 ] && [ $((x + 640)) -le "${output%x*}" ] && [ $((y + 480)) -le "${output#*x}" ]; then
  pass "Alt+Enter from full screen: the window and its title bar on the output (the picture at $place)"
else
  fail "Alt+Enter from full screen: the window's title bar is not on the output (the picture at ${place:-nowhere})"
fi
if [ -n "$place" ] && [ "$y" -ge 24 ]; then
  bar="640x24+$x+$((y - 24))"
  shot bar-before
  xdotool key F2
  expect_change bar-paused "$work/bar-before.xwd" 3 "F2: the title bar changes (to \"vantoli — paused\")" "$bar"
  xdotool key x
  expect_screen bar-after "$work/bar-before.xwd" "$bar" 3 "a key: the title bar is as before"
  # The close button: 16 px in from the right, in the middle of the 24 px bar.
  xdotool mousemove $((x + 624)) $((y - 12)) sleep 0.2 click 1
  expect_end "the close button of the title bar ends the demo (window at $place)"
  park_pointer
else
  fail "the window's title bar is not on the output (window at ${place:-nowhere})"
fi

finish Wayland
