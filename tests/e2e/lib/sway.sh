# shellcheck shell=bash
# A headless sway for the layer shell's scripts, with no input devices, run as
# this user, or as nobody when the script runs as root (sway refuses root).
# Sourced after e2e.sh (it ends sway at exit through the cleanup registry):
#   start_sway OUTPUT_LINE...   starts sway with these lines as its config, in a
#                               runtime folder of its own, and waits for its sockets
# after which:
#   as_user      the command prefix that runs as that user (empty when not root)
#   base_env     an env command line of that user's: PATH, HOME, XDG_RUNTIME_DIR
#   session      base_env with the compositor's WAYLAND_DISPLAY and SWAYSOCK
#   runtime      the runtime folder, where that user writes
#   sway_pid     sway's process: ending it ends the session
#   start_in_session [START_APP_ARGUMENT...]   start_app as that user, in `session`
#   swaymsg ...  sway's own command, quietly
# Background commands run through "${as_user[@]}" are commands, not functions,
# so that $! is their own process.

: "${work:?}"
# shellcheck disable=SC2034  # what the sourcing script uses
{
sway_user=$(id -un)
as_user=()
if [ "$(id -u)" = 0 ]; then
  sway_user=nobody
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env --)
fi
runtime=$work/runtime
base_env=(env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$runtime")
session=()
sway_pid=
}

# shellcheck disable=SC2034  # sway_pid and session are for the sourcing script
start_sway() {
  local socket=
  mkdir -m 700 "$runtime" "$work/home"
  chown "$sway_user" "$runtime" "$work/home"
  chmod 755 "$work"
  printf '%s\n' "$@" >"$work/sway.config"
  chmod 644 "$work/sway.config"
  "${as_user[@]}" "${base_env[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$work/sway.config" >"$work/sway.log" 2>&1 &
  sway_pid=$!
  track "$sway_pid"
  for _ in $(seq 100); do
    socket=$(find "$runtime" -maxdepth 1 -name 'sway-ipc.*.sock' | head -n 1)
    [ -S "$runtime/wayland-1" ] && [ -n "$socket" ] && break
    sleep 0.1
  done
  if [ -z "$socket" ]; then
    echo "sway did not start:"
    cat "$work/sway.log"
    return 1
  fi
  session=("${base_env[@]}" WAYLAND_DISPLAY=wayland-1 SWAYSOCK="$socket")
}

swaymsg() { "${as_user[@]}" "${session[@]}" swaymsg "$@" >/dev/null; }

start_in_session() {
  local as=()
  [ "${#as_user[@]}" -eq 0 ] || as=(--as nobody)
  start_app --real-clock --clean-env "${as[@]}" "${session[@]:2}" "$@"
}
