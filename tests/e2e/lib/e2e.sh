# shellcheck shell=bash
# What every end-to-end script shares, sourced with the script's arguments:
#   . "$(dirname "$0")/lib/e2e.sh" "$@"     (VANTOLI VANTOLI_RENDER VANTOLI_XPROBE ...)
# It sets `app`, `render`, `probe` and `xwindow` (the programs under test and the
# X clients beside the probe), makes `work` (a scratch folder, removed at exit)
# and brings in, each from a file of its own beside this one:
#   cleanup.sh  one registry of what to end and remove at exit
#   report.sh   pass, fail, figure and finish: the report lines and the status
#   x.sh        an X server of the script's own
#   app.sh      the demo started with options and a frozen clock, waits, exits
#   screen.sh   screenshots and their comparison with the renderer's pictures
#   cpu.sh      CPU readings from the scheduler's own account
# The script then holds only its cases.
# shellcheck disable=SC2034  # set here, read by the scripts

e2e_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
app=${1:?usage: $0 VANTOLI [VANTOLI_RENDER [VANTOLI_XPROBE]]}
render=${2:-}
probe=${3:-}
xwindow=${probe:+$(dirname "$probe")/vantoli-xwindow}

# shellcheck source=tests/e2e/lib/cleanup.sh
. "$e2e_lib/cleanup.sh"
# shellcheck source=tests/e2e/lib/report.sh
. "$e2e_lib/report.sh"
# shellcheck source=tests/e2e/lib/x.sh
. "$e2e_lib/x.sh"
# shellcheck source=tests/e2e/lib/app.sh
. "$e2e_lib/app.sh"
# shellcheck source=tests/e2e/lib/screen.sh
. "$e2e_lib/screen.sh"
# shellcheck source=tests/e2e/lib/cpu.sh
. "$e2e_lib/cpu.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/vantoli-e2e.XXXXXX")
at_exit rm -rf "$work"

milliseconds() { echo $(($(date +%s%N) / 1000000)); }
