#!/usr/bin/env bash
# vantoli --wallpaper and --saver on the layer shell of a headless sway with two
# outputs, sway and vantoli run as an ordinary user (sway refuses root): the sky
# and the globes on both, a third output added while it runs (at scale 2, where
# a picture drawn at the output's real pixels keeps only the palette's colours),
# SIGTERM, a key, a click and a movement ending the saver, the saver under
# swayidle, a lost compositor; and the one-line refusals
# under weston, which has no layer shell, and on X11.
#   tests/e2e/layer_shell.sh VANTOLI VANTOLI_RENDER VANTOLI_XPROBE
# with the virtual pointer vantoli-wlpointer beside VANTOLI_XPROBE.
set -uo pipefail
pointer=$(dirname "$3")/vantoli-wlpointer  # beside the X probe

# shellcheck source=tests/e2e/lib/e2e.sh
. "$(dirname "$0")/lib/e2e.sh" "$@"
# shellcheck source=tests/e2e/lib/sway.sh
. "$(dirname "$0")/lib/sway.sh"

# The programs run as sway's user, who may not see into the build's folder (a
# build under /root, as in the fresh-machine check): they run from copies that
# anyone may read.
chmod 0755 "$work"
mkdir "$work/bin"
cp "$app" "$work/bin/vantoli" && app=$work/bin/vantoli
if [ -x "$pointer" ]; then cp "$pointer" "$work/bin/" && pointer=$work/bin/vantoli-wlpointer; fi
chmod -R a+rX "$work/bin"

# HEADLESS-1 and -2 at two sizes; HEADLESS-3, made while the wallpaper runs,
# at scale 2: 960x720 in the compositor's units, 1920x1440 real pixels, 3 times
# the picture. A client that ignored the scale would draw 960x720 at 1.5 times,
# blending colours, and the compositor would double that.
start_sway "output HEADLESS-1 resolution 1280x720" "output HEADLESS-2 resolution 1920x1080" \
  "output HEADLESS-3 resolution 1920x1440 scale 2" || exit 1
swaymsg create_output
echo "== vantoli on sway's layer shell ($(sway --version)): $app"

# Waits up to 10 s for the program to end with STATUS, and checks its stderr:
# empty, or one line matching a pattern.
expect_end() {  # WHAT STATUS [PATTERN]
  local what=$1 wanted=$2 said=${3:-}
  expect_exit "$wanted" 10 "$what"
  if [ -z "$said" ]; then
    expect_quiet_stderr "$what: nothing on stderr"
  elif [ "$(wc -l <"$work/app.err")" = 1 ] && grep -Eq "$said" "$work/app.err"; then
    pass "$what: one line, $(cat "$work/app.err")"
  else
    fail "$what: stderr is not one line matching '$said':"
    show_file "$work/app.err"
  fi
}

grab() {  # OUTPUT NAME
  rm -f "$runtime/$2.png"
  "${as_user[@]}" "${session[@]}" grim -o "$1" "$runtime/$2.png" 2>/dev/null
}
# The share of REGION's pixels in the sky's blue, 0000AA, in percent.
sky_share() {  # NAME REGION
  convert "$runtime/$1.png" -crop "$2" +repage -fill white -opaque '#0000AA' -fill black +opaque white \
    -format '%[fx:int(100*mean)]' info: 2>/dev/null || echo 0
}
# The brightest channel in REGION, 0 to 255: 0 for black bars.
brightest() {  # NAME REGION
  convert "$runtime/$1.png" -crop "$2" +repage -format '%[fx:int(255*maxima)]' info: 2>/dev/null || echo 255
}
differs() {  # NAME_A NAME_B
  [ "$(compare -metric AE "$runtime/$1.png" "$runtime/$2.png" null: 2>&1 | awk '{print $1; exit}')" != 0 ]
}

# Waits up to 10 s for OUTPUT to show the sky over most of the picture at
# PICTURE, with black bars at BARS (or none), and takes it as shot NAME.
expect_sky() {  # OUTPUT NAME PICTURE BARS WHAT
  local output=$1 name=$2 picture=$3 bars=$4 what=$5 share=0 bar=0
  for _ in $(seq 50); do
    if grab "$output" "$name"; then
      share=$(sky_share "$name" "$picture")
      [ "$bars" = none ] || bar=$(brightest "$name" "$bars")
      [ "$share" -ge 50 ] && [ "$bar" = 0 ] && { pass "$what: ${share} % sky"; return 0; }
    fi
    sleep 0.2
  done
  fail "$what: ${share} % sky in $picture, the bars' brightest channel $bar"
}

# Waits up to 10 s for OUTPUT to change from its picture NAME.
expect_output_change() {  # OUTPUT NAME WHAT
  for _ in $(seq 50); do
    sleep 0.2
    grab "$1" "$2-later" && differs "$2" "$2-later" && { pass "$3"; return 0; }
  done
  fail "$3: the picture stayed the same for 10 s"
}

# 1. The wallpaper: both outputs, a third one added, SIGTERM.
start_in_session --wallpaper
expect_sky HEADLESS-1 wall-1 960x720+160+0 160x720+0+0 "--wallpaper on HEADLESS-1 (1280x720): the sky, 4:3 between black bars"
expect_sky HEADLESS-2 wall-2 1440x1080+240+0 240x1080+0+0 "--wallpaper on HEADLESS-2 (1920x1080): the sky"
expect_output_change HEADLESS-1 wall-1 "HEADLESS-1: the globes come"
expect_output_change HEADLESS-2 wall-2 "HEADLESS-2: the globes come"
swaymsg create_output
expect_sky HEADLESS-3 wall-3 1920x1440+0+0 none "an output added while it runs (HEADLESS-3, scale 2) gets the picture"
colours=$(convert "$runtime/wall-3.png" -format %k info: 2>/dev/null)
if [ "${colours:-99}" -le 16 ]; then
  pass "HEADLESS-3 is drawn at its 1920x1440 real pixels: $colours colours, none blended"
else
  fail "HEADLESS-3 is blurred: $colours colours where the palette has 16"
fi
expect_output_change HEADLESS-3 wall-3 "HEADLESS-3: the globes come"
# A guest of the session holds nothing off: the idle daemon still sees the
# session idle while the wallpaper runs.
rm -f "$runtime/idle"
"${as_user[@]}" "${session[@]}" swayidle -w timeout 1 "touch $runtime/idle" >/dev/null 2>&1 &
idle_pid=$!
track "$idle_pid"
for _ in $(seq 50); do
  [ -e "$runtime/idle" ] && break
  sleep 0.1
done
if [ -e "$runtime/idle" ]; then pass "--wallpaper holds off no idle daemon"; else fail "swayidle saw no idle second in 5 s"; fi
stop "$idle_pid"
kill -TERM "$app_pid"
expect_end "--wallpaper: SIGTERM ends it" 0

# 2. The saver covers every output and ends at a key.
start_in_session --saver
for output in HEADLESS-1 HEADLESS-2 HEADLESS-3; do
  expect_sky "$output" "saver-$output" "$(case $output in
    HEADLESS-1) echo 960x720+160+0 ;; HEADLESS-2) echo 1440x1080+240+0 ;; *) echo 1920x1440+0+0 ;;
  esac)" none "--saver covers $output with the sky"
done
if kill -0 "$app_pid" 2>/dev/null; then pass "--saver runs on while nobody types"; else fail "--saver ended by itself"; fi
# wtype brings a keyboard of its own, which comes and goes with it: it waits
# a second before its key, so that the saver has taken that keyboard first, as
# it has any real one; and tries again should a slow saver not have.
for _ in 1 2 3; do
  "${as_user[@]}" "${session[@]}" wtype -s 1000 a
  sleep 0.5
  kill -0 "$app_pid" 2>/dev/null || break
done
expect_end "--saver: a key ends it" 0

# 2a. A pointer: one that appears where it is ends nothing; a movement or a
# click ends the saver.
for action in move click; do
  start_in_session --saver
  expect_sky HEADLESS-1 "saver-$action" 960x720+160+0 none "--saver again, for the pointer's $action"
  "${as_user[@]}" "${session[@]}" "$pointer" still
  sleep 0.5
  if kill -0 "$app_pid" 2>/dev/null; then
    pass "--saver: a pointer that appears and stays still ends nothing"
  else
    fail "--saver: a pointer that only appeared ended it"
  fi
  # The pointer comes with the tool and goes with it: a try more, should the
  # saver not have taken the new pointer by the time it acts.
  for _ in 1 2 3; do
    "${as_user[@]}" "${session[@]}" "$pointer" "$action"
    sleep 0.5
    kill -0 "$app_pid" 2>/dev/null || break
  done
  expect_end "--saver: the pointer's $action ends it" 0
done

# 2b. The saver as the README's line for swayidle starts it: after a second
# with no input (this sway has no input devices) swayidle runs it; a key ends
# it, and swayidle starts it again after the next idle second, as it should.
"${as_user[@]}" "${session[@]}" swayidle -w timeout 1 "$(realpath "$app") --saver" >/dev/null 2>&1 &
swayidle_pid=$!
track "$swayidle_pid"
track "$idle_pid"
expect_sky HEADLESS-2 idle 1440x1080+240+0 none "swayidle -w timeout 1 'vantoli --saver' starts the saver"
saver=$(pgrep -P "$swayidle_pid" | head -n 1)
if [ -n "$saver" ]; then
  for _ in 1 2 3; do
    "${as_user[@]}" "${session[@]}" wtype -s 1000 a
    sleep 0.5
    kill -0 "$saver" 2>/dev/null || break
  done
  if kill -0 "$saver" 2>/dev/null; then fail "swayidle's saver: keys do not end it"; else pass "swayidle's saver: a key ends it"; fi
else
  fail "swayidle started no saver"
fi
# Held still, so that a saver it starts meanwhile is among its children here.
kill -STOP "$swayidle_pid"
for again in $(pgrep -P "$swayidle_pid"); do kill "$again"; done
kill -TERM "$swayidle_pid"
kill -CONT "$swayidle_pid"
wait "$swayidle_pid" 2>/dev/null
untrack "$swayidle_pid"

# 3. A compositor that goes away: one line and status 1, no hang.
start_in_session --wallpaper
expect_sky HEADLESS-1 lost 960x720+160+0 160x720+0+0 "--wallpaper before the compositor goes"
stop "$sway_pid"
expect_end "the compositor gone" 1 "^vantoli: .*connection to the Wayland compositor"

# 4. No layer shell: weston's headless compositor.
"${as_user[@]}" "${base_env[@]}" weston --backend=headless-backend.so --socket=vantoli-weston --idle-time=0 \
  --log="$work/home/weston.log" >/dev/null 2>&1 &
track $!
for _ in $(seq 100); do
  [ -S "$runtime/vantoli-weston" ] && break
  sleep 0.1
done
as_nobody=()
[ "${#as_user[@]}" -eq 0 ] || as_nobody=(--as nobody)
for mode in --wallpaper --saver; do
  start_app --real-clock --clean-env "${as_nobody[@]}" "${base_env[@]:2}" WAYLAND_DISPLAY=vantoli-weston "$mode"
  expect_end "$mode under weston" 1 "^vantoli: this Wayland compositor has no layer shell .*GNOME"
done

# 5. X11: no Wayland compositor to ask.
for mode in --wallpaper --saver; do
  start_app --real-clock --unset WAYLAND_DISPLAY --unset WAYLAND_SOCKET DISPLAY=:0 "$mode"
  expect_end "$mode on X11" 1 "^vantoli: $mode needs a Wayland compositor .*X11 session.*--root"
done

finish "the layer shell"
