#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-packages.sh"
"$here/scripts/build.sh" build
cd "$here/build"
ctest --output-on-failure -j "$(nproc)"
