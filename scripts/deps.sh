#!/usr/bin/env bash
# Installs the Debian packages that the named groups need (scripts/packages/GROUP.txt),
# skipping quickly when every one is already installed.
#   scripts/deps.sh build window
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wanted=()
for group in "$@"; do
  list="$here/packages/$group.txt"
  [ -f "$list" ] || { echo "deps.sh: no package list for '$group'" >&2; exit 2; }
  while read -r package _; do
    case "$package" in ''|'#'*) continue ;; esac
    wanted+=("$package")
  done <"$list"
done
[ ${#wanted[@]} -gt 0 ] || exit 0

missing_packages() {
  missing=()
  for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ]
}
missing_packages || exit 0
# One install at a time: suites that run side by side wait here for each
# other, then look again at what is still missing.
exec 9>"${TMPDIR:-/tmp}/vantoli-deps.lock"
flock 9
missing_packages || exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || {
    echo "deps.sh: these Debian packages are missing: ${missing[*]}; install them as root, or install sudo" >&2
    exit 2
  }
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
${sudo:+$sudo -E} apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
