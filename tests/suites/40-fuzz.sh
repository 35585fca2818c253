#!/usr/bin/env bash
# The display fuzzer under AddressSanitizer and UndefinedBehaviorSanitizer for
# about a minute, from the committed seed corpus (scripts/fuzz.sh).
set -euo pipefail
"$VANTOLI_ROOT/scripts/fuzz.sh" 60
