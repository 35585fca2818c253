#!/usr/bin/env bash
# Runs the web page's end-to-end tests (test), prints its figures (figures) or
# takes a picture of it (screenshot FILE.png), against build/web in the system's Chromium. Installs the browser and the
# driver first; the page and the native renderer must be built.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tests/web
caller_dir=$PWD
"$root/scripts/deps.sh" web
command -v npm >/dev/null || "$root/scripts/deps.sh" npm
if [ ! -f "$here/node_modules/.package-lock.json" ] || [ "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
export BUILD_DIR=${BUILD_DIR:-$root/build}
cd "$here"
case "${1:-test}" in
  test) node --test --test-concurrency=1 webm_duration.test.mjs page.test.mjs ;;
  figures) node figures.mjs ;;
  screenshot) node screenshot.mjs "$(cd "$caller_dir" && realpath -m -- "${2:?screenshot needs a file}")" ;;
  *) echo "usage: tests/web/run.sh [test | figures | screenshot FILE.png]" >&2; exit 2 ;;
esac
