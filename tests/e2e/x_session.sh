# What the end-to-end scripts share: their report lines and an X server of
# their own. Sourced; the script sets `work` (its scratch folder) first.

faketime_library=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
failures=0
xvfb_pid=

pass() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
figure() { echo "     $*"; }

# Starts Xvfb on a free display with one screen of SIZE (WIDTHxHEIGHT) at depth
# 24, kept alive between clients (-noreset), and points DISPLAY at it.
start_x() {
  local size=$1
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
  export DISPLAY=:$(cat "$work/display")
}
