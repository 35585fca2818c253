#!/usr/bin/env bash
# The sources in the project's format, the main build with warnings as errors,
# then every GoogleTest suite.
set -euo pipefail
"$VANTOLI_ROOT/scripts/deps.sh" build window
if git -C "$VANTOLI_ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$VANTOLI_ROOT" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror)
else
  echo "not a git checkout: the format check is skipped"
fi
cmake -S "$VANTOLI_ROOT" -B "$BUILD_DIR" -DVANTOLI_WERROR=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
ctest --test-dir "$BUILD_DIR" -j "$JOBS" --output-on-failure -LE e2e
