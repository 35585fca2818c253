#!/usr/bin/env bash
# The sources in the project's format, the dev build with warnings as errors,
# then every GoogleTest suite in it: what make check runs (scripts/check.sh);
# and every shell script through shellcheck.
# shellcheck source=tests/suites/lib.sh
. "$(dirname "$0")/lib.sh"
check=$VANTOLI_ROOT/scripts/check.sh
step "the format check" "$check" format
step "the shell scripts' check" "$check" shell
need "the dev build" "$check" build
step "the unit tests" "$check" test
end_suite
