#!/usr/bin/env bash
# Builds the Debian package vantoli_VERSION_ARCH.deb with CPack in the build
# folder (BUILD_DIR, default build/) and prints its path on the last line.
#   scripts/deb.sh          or: make deb
# Install it with:  sudo apt-get install ./build/vantoli_VERSION_ARCH.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/deps.sh" build window package

# A new build is the release preset's; an existing one keeps its settings, checked here.
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" >/dev/null
else
  cmake -S "$root" --preset release -B "$build" >/dev/null
fi
sanitize=$(sed -n 's/^VANTOLI_SANITIZE:[A-Z]*=//p' "$build/CMakeCache.txt")
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ -n "$sanitize" ] || [ "$type" = Debug ]; then
  echo "deb.sh: $build is a $type${sanitize:+ $sanitize-sanitized} build; package a release build (BUILD_DIR=...)" >&2
  exit 2
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}"

rm -f "$build"/vantoli_*.deb
(cd "$build" && cpack -G DEB) >"$build/cpack.log" 2>&1 || { cat "$build/cpack.log" >&2; exit 1; }
package=$(ls "$build"/vantoli_*.deb)
dpkg-deb --info "$package" | sed -n 's/^ \(Package\|Version\|Architecture\|Depends\|Installed-Size\):/\1:/p'
echo "$package"
