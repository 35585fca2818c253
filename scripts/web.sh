#!/usr/bin/env bash
# The demo as a static web page.
#   scripts/web.sh build          builds build/web/: index.html, its loader, both builds of the program
#                                 (vantoli.js and .wasm, vantoli-fast.js and .wasm), the manifest, the
#                                 service worker and the icons
#   scripts/web.sh serve [PORT]   builds it, then serves it on 127.0.0.1 (default port 8640)
#   scripts/web.sh figures        builds it and prints the page's speed beside the native renderer's
# BUILD_DIR is the native build (default build/), whose tools the web build runs;
# the web builds themselves are in BUILD_DIR/web-build and BUILD_DIR/web-build-fast.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
web_dir=$build_dir/web
jobs=${JOBS:-8}

# Debian's emcc runs its JavaScript tools on the node found on the PATH, with
# Debian's node modules.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

build() {
  "$root/scripts/deps.sh" build web
  # The build-time tools (the glyph table's generator, the renderer and the
  # icon maker for the icons) come from the native build.
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S "$root" --preset release -B "$build_dir" >/dev/null
  fi
  cmake --build "$build_dir" --target vantoli-fontgen vantoli-render vantoli-icon -j "$jobs" >/dev/null
  local tools=$build_dir/host-tools.cmake
  [ -f "$tools" ] || { echo "web.sh: the native build made no $tools" >&2; exit 1; }

  # The page itself: the same CMake project, with the web compiler's toolchain,
  # in two builds (kept out of the served folder): the fast one for browsers
  # that suspend WebAssembly themselves, and the Asyncify one for the others
  # with the page's other files. Then the page gets its version.
  local kind page_build
  for kind in fast asyncify; do
    page_build=$build_dir/web-build
    [ "$kind" = asyncify ] || page_build=$build_dir/web-build-$kind
    if [ ! -f "$page_build/CMakeCache.txt" ]; then
      cmake -S "$root" --preset web -B "$page_build" -DVANTOLI_HOST_TOOLS="$tools" -DVANTOLI_PAGE_DIR="$web_dir" \
        -DVANTOLI_WEB_BUILD="$kind" \
        -DCMAKE_TOOLCHAIN_FILE="$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake" >/dev/null
    fi
    cmake --build "$page_build" -j "$jobs" >/dev/null
  done
  cmake -DSOURCE_DIR="$root/platform/web" -DPAGE_DIR="$web_dir" -P "$root/platform/web/stamp.cmake" >/dev/null
  echo "web.sh: built $web_dir/index.html"
}

serve() {
  local port=${1:-8640}
  build
  echo "Serving the demo at http://127.0.0.1:$port/ (Ctrl-C stops)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$web_dir"
}

case "${1:-}" in
  build) build ;;
  serve) shift; serve "$@" ;;
  figures) build; "$root/scripts/deps.sh" build; cmake --build "$build_dir" --target vantoli-render -j "$jobs" >/dev/null
           bash "$root/tests/web/run.sh" figures ;;
  *) echo "usage: scripts/web.sh build | serve [PORT] | figures" >&2; exit 2 ;;
esac
