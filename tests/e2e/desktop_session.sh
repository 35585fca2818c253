#!/usr/bin/env bash
# vantoli in a desktop session, as people run it: a session bus watched by
# dbus-monitor (the screensaver modes never call the desktop's screensaver; the
# full-screen window holds it off only while the globes run, as "vantoli");
# no D-Bus process outlives a run, with a session bus or without one; the real
# mate-screensaver runs the installed entry and hack; the README's
# xscreensaver lines, on a fresh account, select vantoli on each of two X
# screens; and the picture on screens of depth 16, 24 and 30, and 8 for the
# screensaver (a window of its own there: one line and status 1).
#   tests/e2e/desktop_session.sh VANTOLI VANTOLI_RENDER VANTOLI_XPROBE
set -uo pipefail

source_root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tests/e2e/lib/e2e.sh
. "$(dirname "$0")/lib/e2e.sh" "$@"
chmod 0755 "$work"

# Pixels of a colour (RRGGBB) in a region WxH+X+Y of a shot.
count_colour() {
  convert "$work/$1.xwd[$2]" -format %c histogram:info:- |
    awk -v colour="#$3" 'toupper($0) ~ toupper(colour) { sub(":", "", $1); n += $1 } END { print n + 0 }'
}

# The sky with a globe in a region: mostly the sky's blue, and some of it
# neither sky, star nor black. At depth 16 the blue is 0000AD, not 0000AA.
sky_and_globe() {
  local name=$1 region=$2 size total blue
  size=${region%%+*}
  total=$((${size%x*} * ${size#*x}))
  blue=$(($(count_colour "$name" "$region" 0000AA) + $(count_colour "$name" "$region" 0000AD)))
  others=$((total - blue - $(count_colour "$name" "$region" 000000) - $(count_colour "$name" "$region" 55FFFF) -
    $(count_colour "$name" "$region" 52FFFF)))
  sky_share=$((100 * blue / total))
  [ "$sky_share" -ge 40 ] && [ "$others" -ge 500 ]
}

# Waits up to `seconds` for the region (of DISPLAY or the display given) to
# show the sky and a globe.
expect_sky_and_globe() {
  local region=$1 seconds=$2 what=$3 display=${4:-} started
  started=$(milliseconds)
  sky_share=0 others=0
  while [ $(($(milliseconds) - started)) -lt $((seconds * 1000)) ]; do
    shot sky "$display"
    if sky_and_globe sky "$region"; then
      pass "$what: the sky ($sky_share %) and a globe in $(($(milliseconds) - started)) ms"
      return 0
    fi
    sleep 0.2
  done
  fail "$what: no sky and globe within $seconds s (sky $sky_share %, $others other pixels)"
  return 1
}

# Waits up to `seconds` for a process to be gone (a zombie counts as gone).
gone_within() {
  local pid=$1 seconds=$2 _
  for _ in $(seq $((seconds * 20))); do
    process_running "$pid" || return 0
    sleep 0.05
  done
  return 1
}

# The D-Bus processes that know this display: an autolaunched bus is tied to
# the display it was started for. The test's own bus is started without one.
# One started before this X server knew another server of the same number,
# not this one: it is left out.
dbus_on_display() {
  local pid since
  since=$(awk '{print $22}' "/proc/$xvfb_pid/stat")
  for pid in $(pgrep -x dbus-launch) $(pgrep -x dbus-daemon); do
    [ "$(awk '{print $22}' "/proc/$pid/stat" 2>/dev/null || echo 0)" -ge "$since" ] || continue
    tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qx "DISPLAY=$DISPLAY" && echo "$pid"
  done
}
expect_no_dbus_left() {
  local left
  left=$(dbus_on_display | tr '\n' ' ')
  if [ -z "$left" ]; then
    pass "$1: no dbus-launch or dbus-daemon outlives it"
  else
    fail "$1: left running:"
    left=${left% }
    ps -o pid=,args= -p "${left// /,}" | sed 's/^/     | /'
    # shellcheck disable=SC2086
    kill $left 2>/dev/null
  fi
}

# Runs vantoli (start_app's ARGUMENTS...) until the root window shows the sky
# and a globe, then ends it with SIGTERM.
run_saver() {
  local what=$1 region=$2
  shift 2
  start_app --real-clock "$@"
  expect_sky_and_globe "$region" 10 "$what"
  kill -TERM "$app_pid"
  expect_exit 0 10 "$what: SIGTERM ends it"
}

# The ScreenSaver calls the monitor saw since `mark` lines: the member, then
# the strings it carried.
calls_since() {
  tail -n +"$(($1 + 1))" "$work/monitor.log" | awk '
    /^method call/ { if (call != "") print call; match($0, /member=[A-Za-z]+/); call = substr($0, RSTART + 7, RLENGTH - 7) }
    /^ +string / && call != "" { sub(/^ +string /, ""); call = call " " $0 }
    END { if (call != "") print call }'
}
monitor_mark() { wc -l <"$work/monitor.log"; }

echo "== vantoli in a desktop session: $app"

# --- The session bus: who calls the desktop's screensaver --------------------

start_x 640x480
env -u DISPLAY dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>"$work/bus.err" &
track $!
for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.05; done
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
dbus-monitor --session "interface=org.freedesktop.ScreenSaver" >"$work/monitor.log" 2>&1 &
track $!
# The monitor's own name arrives first: it is listening.
for _ in $(seq 100); do [ -s "$work/monitor.log" ] && break; sleep 0.05; done

mark=$(monitor_mark)
run_saver "--root on a session bus" 640x480+0+0 --root
"$xwindow" 320x240+0+0 >"$work/window-id" &
holder_pid=$!
track "$holder_pid"
for _ in $(seq 100); do [ -s "$work/window-id" ] && break; sleep 0.05; done
run_saver "--window-id on a session bus" 320x240+0+0 --window-id "$(cat "$work/window-id")"
stop "$holder_pid"
sleep 0.5
calls=$(calls_since "$mark")
if [ -z "$calls" ]; then
  pass "--root and --window-id call nothing of org.freedesktop.ScreenSaver"
else
  fail "the screensaver modes called:"
  printf '     | %s\n' "$calls"
fi
expect_no_dbus_left "the screensaver modes on a session bus"

# The window, full screen: nothing at the title; once the globes run, an
# inhibitor under the program's name and a reason in words.
mark=$(monitor_mark)
start_app --real-clock --speed max
timeout 20 xdotool search --sync --onlyvisible --name '^vantoli$' >/dev/null 2>&1
sleep 1
calls=$(calls_since "$mark")
if [ -z "$calls" ]; then pass "full screen at the title: no call"; else fail "full screen at the title called: $calls"; fi
xdotool key space
inhibit=
for _ in $(seq 100); do
  inhibit=$(calls_since "$mark" | grep '^Inhibit ' | head -n 1)
  [ -n "$inhibit" ] && break
  sleep 0.05
done
if [ "$inhibit" = 'Inhibit "vantoli" "Showing the globes full screen"' ]; then
  pass "full screen with the globes running: $inhibit"
else
  fail "full screen with the globes running: wanted Inhibit \"vantoli\" with a reason, saw: ${inhibit:-nothing}"
fi
kill -TERM "$app_pid"
expect_exit 0 10 "the full-screen window: SIGTERM ends it"

# In a window, running or not, the screen may sleep.
mark=$(monitor_mark)
start_app --real-clock --window --speed max
timeout 20 xdotool search --sync --onlyvisible --name '^vantoli$' >/dev/null 2>&1
xdotool key space
sleep 1.5
calls=$(calls_since "$mark")
if [ -z "$calls" ]; then pass "in a window with the globes running: no call"; else fail "in a window called: $calls"; fi
kill -TERM "$app_pid"
expect_exit 0 10 "the window: SIGTERM ends it"
expect_no_dbus_left "the window on a session bus"

# --- No session bus: nothing is started for one -------------------------------

mkdir -m 0700 "$work/runtime"
run_saver "--root with no session bus" 640x480+0+0 --unset DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work/runtime" --root
expect_quiet_stderr "--root with no session bus: nothing on stderr"
expect_no_dbus_left "--root with no session bus"
start_app --real-clock --unset DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work/runtime" --window
timeout 20 xdotool search --sync --onlyvisible --name '^vantoli$' >/dev/null 2>&1
kill -TERM "$app_pid"
expect_exit 0 10 "the window with no session bus: SIGTERM ends it"
expect_no_dbus_left "the window with no session bus"
stop_x

# --- The savers' daemons, run as an ordinary user -----------------------------

runner=()
saver_uid=$(id -u)
[ "$saver_uid" = 0 ] && runner=(runuser -u nobody --) && saver_uid=$(id -u nobody)
# The hacks run as nobody, not as the one who holds the build.
mkdir -p "$work/bin"
cp "$app" "$work/bin/vantoli"
chmod -R a+rX "$work/bin"

# vantoli processes of the ordinary user drawing on SCREEN (:N.S).
hacks_on() {
  local pid
  for pid in $(pgrep -u "$saver_uid" -x vantoli); do
    tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qx "DISPLAY=$1" && echo "$pid"
  done
}

# mate-screensaver runs a saver only from its own folders (such as
# /usr/libexec/xscreensaver), as the package installs it: the installed entry
# and hack are laid in place in a mount namespace of the test's own, where the
# hacks' folder is a folder of the test's. That needs root.
if ! command -v mate-screensaver >/dev/null; then
  fail "mate-screensaver is not installed (scripts/deps.sh desktops)"
elif [ "$(id -u)" != 0 ]; then
  echo "skip mate-screensaver: laying the hack in its folder takes a mount namespace, which needs root"
else
  start_x --open 640x480x24
  mate=$work/mate
  mkdir -p "$mate/share/applications/screensavers" "$mate/hacks" "$mate/home/.config/glib-2.0/settings"
  cp "$source_root/packaging/screensaver/vantoli.desktop" "$mate/share/applications/screensavers/"
  cp "$work/bin/vantoli" "$mate/hacks/vantoli"
  cat >"$mate/home/.config/glib-2.0/settings/keyfile" <<'EOF'
[org/mate/screensaver]
mode='single'
themes=['screensavers-vantoli']
lock-enabled=false
idle-activation-enabled=false
EOF
  # The daemon and its commands share the session bus that dbus-run-session
  # makes; the test says when to deactivate and when to stop.
  cat >"$mate/session.sh" <<'EOF'
#!/bin/sh
mate-screensaver --no-daemon --debug >"$MATE/mate.log" 2>&1 &
daemon=$!
for _ in $(seq 100); do mate-screensaver-command --query >/dev/null 2>&1 && break; sleep 0.1; done
mate-screensaver-command --activate
while [ ! -e "$MATE/deactivate" ]; do sleep 0.05; done
mate-screensaver-command --deactivate
while [ ! -e "$MATE/stop" ]; do sleep 0.05; done
kill "$daemon"
EOF
  chmod -R a+rX "$mate"
  chmod 0755 "$mate/session.sh"
  chown -R nobody "$mate/home"
  chmod 0777 "$mate"
  # In a process group of its own: whatever the session's services start goes with it.
  # shellcheck disable=SC2016 # the inner shell expands its own arguments
  setsid unshare --mount --propagation private sh -c 'mount --bind "$1/hacks" /usr/libexec/xscreensaver && shift && exec "$@"' \
    sh "$mate" runuser -u nobody -- env -u DBUS_SESSION_BUS_ADDRESS HOME="$mate/home" MATE="$mate" DISPLAY="$DISPLAY" \
    XDG_CURRENT_DESKTOP=MATE XDG_DATA_DIRS="$mate/share:/usr/share" GSETTINGS_BACKEND=keyfile \
    dbus-run-session -- "$mate/session.sh" >"$mate/session.log" 2>&1 &
  session_pid=$!
  track "$session_pid"
  hack=
  for _ in $(seq 200); do
    hack=$(hacks_on "$DISPLAY" | head -n 1)
    [ -n "$hack" ] && break
    sleep 0.05
  done
  if [ -n "$hack" ]; then
    pass "mate-screensaver --activate runs the entry's command: $(tr '\0' ' ' <"/proc/$hack/cmdline")"
    expect_sky_and_globe 640x480+0+0 10 "mate-screensaver's window"
    touch "$mate/deactivate"
    if gone_within "$hack" 10; then pass "mate-screensaver --deactivate ends vantoli"; else fail "vantoli outlived --deactivate"; fi
  else
    fail "mate-screensaver ran no vantoli:"
    grep -E "command for job|theme" "$mate/mate.log" | sed 's/^/     | /'
    touch "$mate/deactivate"
  fi
  touch "$mate/stop"
  wait "$session_pid" 2>/dev/null
  untrack "$session_pid"
  kill -TERM -- "-$session_pid" 2>/dev/null
  stop_x
fi

# The README's lines for a fresh ~/.xscreensaver, used as written, on two X
# screens: each gets its own vantoli, 4:3 in its own window. Then the settings
# program, with the installed config (laid in its folder in a mount namespace,
# as root only): its window keeps its width, and its preview draws.
if ! command -v xscreensaver >/dev/null; then
  fail "xscreensaver is not installed (scripts/deps.sh saver)"
else
  start_x --open 1920x1080x24 800x600x24
  home=$work/xscreensaver-home
  mkdir -p "$home"
  awk '/On an account that has no `~\/.xscreensaver` yet/ { found = 1 }
       found && /^```/ { if (inside) exit; inside = 1; next }
       inside { print }' "$source_root/README.md" >"$home/.xscreensaver"
  if [ ! -s "$home/.xscreensaver" ]; then
    fail "the README has no lines for a fresh ~/.xscreensaver"
  fi
  chmod -R a+rX "$home"
  [ "$(id -u)" = 0 ] && chown -R nobody "$home"
  saver() { "${runner[@]}" env -u DBUS_SESSION_BUS_ADDRESS HOME="$home" DISPLAY="$DISPLAY" PATH="$work/bin:$PATH" "$@"; }
  saver xscreensaver -no-splash >"$work/xscreensaver.log" 2>&1 &
  track $!
  for _ in $(seq 100); do saver xscreensaver-command -time >/dev/null 2>&1 && break; sleep 0.1; done
  saver xscreensaver-command -activate >/dev/null 2>&1
  for screen in 0 1; do
    hack=
    for _ in $(seq 200); do
      hack=$(hacks_on "$DISPLAY.$screen" | head -n 1)
      [ -n "$hack" ] && break
      sleep 0.05
    done
    if [ -n "$hack" ]; then
      pass "screen $screen: xscreensaver runs vantoli from the README's lines ($(tr '\0' ' ' <"/proc/$hack/cmdline"))"
    else
      fail "screen $screen: no vantoli from the README's lines; running: $(pgrep -u nobody -a . | grep -v xscreensaver | tr '\n' ';')"
    fi
  done
  expect_sky_and_globe 800x600+0+0 15 "screen 1 (800x600)" "$DISPLAY.1"
  expect_sky_and_globe 1440x1080+240+0 15 "screen 0 (1920x1080), 4:3 in the middle" "$DISPLAY.0"
  black=$(($(count_colour sky 240x1080+0+0 000000) + $(count_colour sky 240x1080+1680+0 000000)))
  if [ "$black" = $((2 * 240 * 1080)) ]; then
    pass "screen 0: black bars left and right of the picture"
  else
    fail "screen 0: $((2 * 240 * 1080 - black)) pixels of the bars are not black"
  fi
  saver xscreensaver-command -exit >/dev/null 2>&1

  if [ "$(id -u)" != 0 ]; then
    echo "skip xscreensaver-settings: laying the config in its folder takes a mount namespace, which needs root"
  else
    mkdir -p "$work/xscreensaver-config"
    cp "$source_root/packaging/screensaver/vantoli.xml" "$work/xscreensaver-config/"
    chmod -R a+rX "$work/xscreensaver-config"
    # In a process group and a session bus of its own, so that everything it
    # starts (its preview, the accessibility bus GTK asks for) ends with it.
    # shellcheck disable=SC2016 # the inner shell expands its own arguments
    setsid unshare --mount --propagation private \
      sh -c 'mount --bind "$1" /usr/share/xscreensaver/config && shift && exec "$@"' \
      sh "$work/xscreensaver-config" runuser -u nobody -- env -u DBUS_SESSION_BUS_ADDRESS HOME="$home" \
      DISPLAY="$DISPLAY.0" PATH="$work/bin:$PATH" dbus-run-session -- xscreensaver-settings >"$work/settings.log" 2>&1 &
    settings_pid=$!
    track "$settings_pid"
    dialog=$(DISPLAY=$DISPLAY.0 timeout 20 xdotool search --sync --onlyvisible --name '^XScreenSaver: Vantoli Settings$' 2>/dev/null | head -n 1)
    width=$(DISPLAY=$DISPLAY.0 xwininfo -id "${dialog:-0}" 2>/dev/null | awk '/Width:/ { print $2 }')
    if [ -n "$width" ] && [ "$width" -lt 1500 ]; then
      pass "xscreensaver-settings with vantoli selected: its window is $width px wide on a 1920 px screen"
    else
      fail "xscreensaver-settings with vantoli selected: its window is ${width:-not there} px wide on a 1920 px screen"
    fi
    preview=
    for _ in $(seq 100); do
      for pid in $(hacks_on "$DISPLAY.0"); do
        tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -q -- '--window-id' && preview=$pid
      done
      [ -n "$preview" ] && break
      sleep 0.1
    done
    sleep 1
    if [ -n "$preview" ] && process_running "$preview"; then
      pass "its preview runs vantoli: $(tr '\0' ' ' <"/proc/$preview/cmdline")"
    else
      fail "its preview runs no vantoli:"; show_file "$work/settings.log" 5
    fi
    untrack "$settings_pid"
    kill -TERM -- "-$settings_pid" 2>/dev/null
    wait "$settings_pid" 2>/dev/null
  fi
  stop_x
fi

# --- Every screen depth --------------------------------------------------------

# The title as vantoli-render draws it; at depth 16 each colour is a little
# off (AA comes out AD), so pictures are compared with a small tolerance.
"$render" --clock 12:00:00.00 --out "$work/title.png" >/dev/null || exit 1
for depth in 16 24 30; do
  start_x --open "640x480x$depth"
  start_app --real-clock --window --clock 12:00:00.00
  timeout 20 xdotool search --sync --onlyvisible --name '^vantoli$' >/dev/null 2>&1
  differing=unknown
  for _ in $(seq 50); do
    shot depth
    differing=$(compare -fuzz 3% -metric AE "$work/depth.xwd" "$work/title.png" null: 2>&1 | awk '{print $1; exit}')
    [ "$differing" = 0 ] && break
    sleep 0.1
  done
  if [ "$differing" = 0 ]; then
    pass "depth $depth: the window shows vantoli-render's title"
  else
    fail "depth $depth: the window differs from the title in $differing pixels"
  fi
  kill -TERM "$app_pid"
  expect_exit 0 10 "depth $depth: SIGTERM ends the window"
  run_saver "depth $depth: --root" 640x480+0+0 --root
  stop_x
done

# Depth 8 takes its colours from a colour map: the screensaver allocates the
# sixteen there; a window of its own, which SDL cannot draw in there, is one
# line and status 1, never a silent black window.
start_x --open 640x480x8
run_saver "depth 8 (a colour map): --root" 640x480+0+0 --root
status=0
timeout 20 "$app" --window </dev/null >"$work/out" 2>"$work/err" || status=$?
if [ "$status" = 1 ] && [ "$(wc -l <"$work/err")" = 1 ] && grep -q '^vantoli: cannot show the picture on this screen: ' "$work/err"; then
  pass "depth 8, --window: $(cat "$work/err") (status 1)"
else
  fail "depth 8, --window: status $status, stderr:"; show_file "$work/err"
fi

finish "desktop session"
