#!/usr/bin/env bash
# The display fuzzer under AddressSanitizer and UndefinedBehaviorSanitizer for
# about a minute, from the committed seed corpus (scripts/fuzz.sh, the fuzz preset).
# shellcheck source=tests/suites/lib.sh
. "$(dirname "$0")/lib.sh"
step "a minute of fuzzing" "$VANTOLI_ROOT/scripts/fuzz.sh" 60
end_suite
