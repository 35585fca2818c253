#!/usr/bin/env bash
# Print Screen and --clock in the window under a real X server (Xvfb,
# 640x480x24): Print Screen on the title screen saves a PNG in ~/Pictures that
# is the title screen pixel for pixel, says so in the title for 2 s, never
# reaches the program and never replaces a file; XDG_CONFIG_HOME's user-dirs
# choose the folder; a folder it cannot write to is one line on stderr and in
# the title, and the demo goes on; --clock shows the renderer's stars for
# that clock.
#   tests/e2e/print_screen.sh VANTOLI VANTOLI_RENDER [VANTOLI_XPROBE]
set -uo pipefail

# shellcheck source=tests/e2e/lib/e2e.sh
. "$(dirname "$0")/lib/e2e.sh" "$@"

# Ends the demo with SIGTERM; it must exit with 0.
terminate_app() {
  kill -TERM "$app_pid" 2>/dev/null
  wait_exit 5
  [ "$exit_status" = 0 ] || fail "the demo ended with status $exit_status"
}

# Waits up to `seconds` for the window's title to be `title`.
expect_title() {
  local title=$1 seconds=$2 what=$3 now=
  for _ in $(seq $((seconds * 20))); do
    now=$(xdotool getwindowname "$window" 2>/dev/null)
    [ "$now" = "$title" ] && { pass "$what"; return 0; }
    sleep 0.05
  done
  fail "$what: the title is '$now'"
  return 1
}

# Waits up to 5 s for FILE to appear.
expect_file() {
  for _ in $(seq 100); do [ -s "$1" ] && { pass "$2"; return 0; }; sleep 0.05; done
  fail "$2: no $1"; ls -la "$(dirname "$1")" | sed 's/^/     | /'
  return 1
}

echo "== Print Screen and --clock in the window: $app"
"$render" --clock 12:00:00.00 --out "$work/title.png" >/dev/null || exit 1
"$render" --clock 12:00:00.00 --keys a --globes 1 --out "$work/first-globe.png" >/dev/null || exit 1
start_x 640x480
name=vantoli-2024-01-01-120000

# --- Print Screen on the title screen, twice in one second ---------------------

home=$work/home
mkdir -p "$home/Pictures"
start_app HOME="$home" XDG_CONFIG_HOME="$work/no-config" --clock 12:00:00.00
wait_window || { fail "no window"; cat "$work/app.err"; exit 1; }
expect_screen screen "$work/title.png" "" 10 "the title screen is up"
xdotool key Print
expect_file "$home/Pictures/$name.png" "Print Screen saves ~/Pictures/$name.png"
check_picture() {
  if [ "$(differing_pixels "$1" "$work/title.png")" = 0 ] && identify -format '%wx%h\n' "$1" | grep -qx 640x480; then
    pass "$2 is the title screen, 640x480, pixel for pixel"
  else
    fail "$2 differs from the title screen"
  fi
}
check_picture "$home/Pictures/$name.png" "$name.png"
expect_title "vantoli — saved $name.png" 2 "the title says 'vantoli — saved $name.png'"
xdotool key Print
expect_file "$home/Pictures/$name-2.png" "a second Print Screen in the same second takes $name-2.png"
check_picture "$home/Pictures/$name-2.png" "$name-2.png"
expect_screen screen "$work/title.png" "" 2 "Print Screen never reaches the program: the title screen stays up"
expect_title vantoli 5 "the title is 'vantoli' again after 2 s"
if [ "$(find "$home" -type f | wc -l)" = 2 ]; then pass "no other file, no temporary one"; else
  fail "other files:"; find "$home" -type f | sed 's/^/     | /'; fi
terminate_app
expect_quiet_stderr "nothing on stderr"

# --- XDG_PICTURES_DIR of XDG_CONFIG_HOME's user-dirs.dirs ----------------------

home=$work/home-xdg
mkdir -p "$home/Pictures" "$home/Bilder" "$work/config"
echo 'XDG_PICTURES_DIR="$HOME/Bilder"' >"$work/config/user-dirs.dirs"
start_app HOME="$home" XDG_CONFIG_HOME="$work/config" --clock 12:00:00.00
wait_window
expect_screen screen "$work/title.png" "" 10 "the title screen is up"
xdotool key Print
expect_file "$home/Bilder/$name.png" "XDG_PICTURES_DIR in \$XDG_CONFIG_HOME/user-dirs.dirs is the folder"
terminate_app

# --- A folder it cannot write to -----------------------------------------------

# As an ordinary user in a home that is root's; where the test is no root, a
# folder without write permission does the same.
home=$work/home-locked
mkdir -p "$home/Pictures"
as_user=()
if [ "$(id -u)" = 0 ]; then
  mkdir -p "$work/bin"
  cp "$app" "$work/bin/vantoli"
  chmod 0755 "$work" "$work/bin" "$work/bin/vantoli" "$home" "$home/Pictures"
  as_user=(--as nobody --program "$work/bin/vantoli")
else
  chmod 0555 "$home/Pictures"
fi
start_app "${as_user[@]}" HOME="$home" XDG_CONFIG_HOME="$work/no-config" --clock 12:00:00.00
wait_window
expect_screen screen "$work/title.png" "" 10 "the title screen is up"
xdotool key Print
sleep 0.5
error_line="vantoli: cannot save '$home/Pictures/$name.png': Permission denied"
if [ "$(cat "$work/app.err")" = "$error_line" ]; then pass "a folder it cannot write to: one line, '$error_line'"; else
  fail "a folder it cannot write to: stderr:"; sed 's/^/     | /' "$work/app.err"; fi
expect_title "vantoli — ${error_line#vantoli: }" 2 "the title says it too"
xdotool key a
expect_change after "$work/title.png" 2 "the demo goes on: a key leaves the title screen"
expect_running "the demo goes on after the failed save"
if [ "$(find "$home" -type f | wc -l)" = 0 ]; then pass "nothing left in the folder"; else fail "files left in $home"; fi
terminate_app

# --- --clock: the renderer's stars for that clock ------------------------------

# At 0.02 globes a second the sky and its stars come at once and the first
# globe (radius 150, in the middle) takes most of a minute: the strips above
# and below it show only the sky and its stars.
strips=(640x80+0+0 640x80+0+400)
start_app --clock 12:00:00.00 --speed 0.02
wait_window
expect_screen screen "$work/title.png" "" 10 "--clock 12:00:00.00: the title screen is up"
xdotool key a
for strip in "${strips[@]}"; do
  expect_screen "strip-$strip" "$work/first-globe.png" "$strip" 10 "--clock 12:00:00.00: the stars in $strip are vantoli-render --clock 12:00:00.00's"
done
terminate_app

# Another hour seeds other stars (a hundredth more can give the same seed).
start_app --clock 13:00:00.00 --speed 0.02
wait_window
expect_screen screen "$work/title.png" "" 10 "--clock 13:00:00.00: the title screen is up"
xdotool key a
sleep 3
shot other-clock
if [ "$(differing_pixels "$work/other-clock.xwd" "$work/first-globe.png" "${strips[0]}")" != 0 ]; then
  pass "--clock 13:00:00.00 shows other stars"
else
  fail "--clock 13:00:00.00 shows the stars of 12:00:00.00"
fi
terminate_app

finish "print screen"
