#!/usr/bin/env bash
# Runs every libFuzzer target in turn: decoding and layout, the command
# line's options and colours, the name lists of --files-from. The argument
# is the seconds for each target (default 60). Inputs that once broke
# something (tests/crashers) seed the layout target; tests/fuzz-seeds/TARGET
# holds calls that reach each target's deeper paths (the many-files form of
# the command line, say), which random bytes seldom find in a minute. Each
# target keeps its corpus in build-fuzz/.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
"$here/scripts/install-packages.sh" clang libclang-rt-dev
cmake -S "$here" -B "$here/build-fuzz" -G Ninja -DGLYPHPRESS_FUZZ=ON -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(fuzz_layout fuzz_options fuzz_name_list)
cmake --build "$here/build-fuzz" --target "${targets[@]}"
for target in "${targets[@]}"; do
    corpus="$here/build-fuzz/corpus-$target"
    mkdir -p "$corpus"
    if [ "$target" = fuzz_layout ]; then
        cp -n "$here"/tests/crashers/* "$corpus"/ 2>/dev/null || true
    fi
    if [ -d "$here/tests/fuzz-seeds/$target" ]; then
        cp -n "$here/tests/fuzz-seeds/$target"/* "$corpus"/
    fi
    echo "fuzz.sh: $target for ${seconds} s"
    FONTCONFIG_FILE="$here/build-fuzz/tests/fonts.conf" \
        "$here/build-fuzz/renderer/$target" -max_total_time="$seconds" -max_len=4096 "$corpus"
done
