#!/usr/bin/env bash
# Batch benchmark: the real "Start Converting To PNG" command, driven headless,
# against the floor, a plain shell loop calling the converter once per file,
# on the same files in the same run. Prints both times and their ratio.
# Usage: bench/bench-batch.sh [build-folder]   (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/${1:-build}"
"$here/scripts/install-packages.sh" parallel
[ -x "$build/bench/glyphpress-batch-bench" ] || "$here/scripts/build.sh" "${1:-build}"
work="$here/bench/out/batch"
rm -rf "$work"
mkdir -p "$work/small" "$work/medium"
for i in $(seq -w 1 500); do
    awk -v n="$i" 'BEGIN { for (l = 0; l < 16; l++) printf "file %s line %02d: some text of about sixty characters.\n", n, l }' \
        > "$work/small/file$i.txt"
done
for i in $(seq -w 1 50); do
    awk -v n="$i" 'BEGIN { for (l = 0; l < 1700; l++) printf "file %s line %04d:\tsome text of about sixty characters.\n", n, l }' \
        > "$work/medium/file$i.txt"
done
# The same converter the program embeds, run from its own folder.
converter="$build/convert/embedded/rasterline"

printf '%-28s %12s %12s %8s\n' set batch-ms floor-ms ratio
for set in small medium; do
    rm -rf "$work/out-$set" "$work/floor-$set"
    mkdir -p "$work/out-$set" "$work/floor-$set"
    t0=$(date +%s%N)
    for f in "$work/$set"/*.txt; do
        name="$(basename "${f%.*}")"
        "$converter" "$f" "$work/floor-$set/$name.png"
    done
    t1=$(date +%s%N)
    floor=$(( (t1 - t0) / 1000000 ))
    batch=$(TEMP="$work" "$build/bench/glyphpress-batch-bench" "$work/$set" "$work/out-$set")
    count=$(ls "$work/out-$set" | wc -l)
    label="$set ($(ls "$work/$set" | wc -l) files, $count PNGs)"
    printf '%-28s %12s %12s %8s\n' "$label" "$batch" "$floor" "$(awk -v a="$batch" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')"
done
# The same small files scripted with GNU parallel on every core, for scale.
rm -rf "$work/parallel-small"
mkdir -p "$work/parallel-small"
t0=$(date +%s%N)
find "$work/small" -name '*.txt' -print0 | parallel -0 "$converter" {} "$work/parallel-small/{/.}.png"
t1=$(date +%s%N)
printf '%-28s %12s %12s %8s\n' "small, GNU parallel ($(nproc) cores)" "-" "$(( (t1 - t0) / 1000000 ))" \
    "$(ls "$work/parallel-small" | wc -l) PNGs"
