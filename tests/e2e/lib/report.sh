# shellcheck shell=bash
# The report lines of an end-to-end script: "ok   WHAT", "FAIL WHAT", and
# figures, indented, that are printed and never judged.
#   pass WHAT... | fail WHAT... | figure TEXT...
#   show_file FILE [LINES]   a file's first LINES (default 20) lines, indented under a failure
#   finish NAME              "== NAME: N failed", and exits with 0 only if none did

failures=0

pass() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
figure() { echo "     $*"; }
show_file() { sed 's/^/     | /' "$1" | head -n "${2:-20}"; }

finish() {
  echo "== $1: $failures failed"
  [ "$failures" = 0 ]
  exit
}
