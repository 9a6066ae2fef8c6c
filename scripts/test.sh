#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite; then the same
# suites under AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/test-sanitized.sh), and a short run of every fuzz target
# (scripts/fuzz.sh, FUZZ_SECONDS each, 60 unless set).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-packages.sh"
"$here/scripts/build.sh" build
(cd "$here/build" && ctest --output-on-failure -j "$(nproc)")
"$here/scripts/test-sanitized.sh"
"$here/scripts/fuzz.sh" "${FUZZ_SECONDS:-60}"
