#!/usr/bin/env bash
# Runs the libFuzzer target for decoding and layout (seconds as argument, default 60).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-packages.sh" clang libclang-rt-dev
cmake -S "$here" -B "$here/build-fuzz" -G Ninja -DGLYPHPRESS_FUZZ=ON -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build-fuzz" --target fuzz_layout
corpus="$here/build-fuzz/fuzz-corpus"
mkdir -p "$corpus"
cp -n "$here"/tests/crashers/* "$corpus"/ 2>/dev/null || true
FONTCONFIG_FILE="$here/build-fuzz/tests/fonts.conf" \
    "$here/build-fuzz/renderer/fuzz_layout" -max_total_time="${1:-60}" -max_len=4096 "$corpus"
