# shellcheck shell=bash
# An X server of the script's own: Xvfb on a free display (-displayfd), so
# that scripts side by side never collide.
#   start_x [--open] SCREEN...   Xvfb with a screen of each SCREEN, WIDTHxHEIGHT
#                  at depth 24 or WIDTHxHEIGHTxDEPTH, kept alive between clients
#                  (-noreset); --open lets any user's clients in (-ac). Sets
#                  DISPLAY and `xvfb_pid`
#   stop_x [SIGNAL]  ends it (default SIGTERM; also when stopped with SIGSTOP)

# shellcheck disable=SC2154  # work comes from e2e.sh
xvfb_pid=

start_x() {
  local options=() screen=0 size _
  [ "$1" != --open ] || { options=(-ac); shift; }
  for size in "$@"; do
    [[ "$size" == *x*x* ]] || size=${size}x24
    options+=(-screen "$screen" "$size")
    screen=$((screen + 1))
  done
  rm -f "$work/display"
  Xvfb -displayfd 3 "${options[@]}" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  track "$xvfb_pid"
  for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
  DISPLAY=:$(cat "$work/display")
  export DISPLAY
}

stop_x() {
  [ -z "$xvfb_pid" ] || stop "$xvfb_pid" "${1:-TERM}"
  # shellcheck disable=SC2154  # work comes from e2e.sh
xvfb_pid=
}
