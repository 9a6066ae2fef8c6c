#!/usr/bin/env bash
# Batch benchmark: the real "Start Converting To PNG" command, driven headless,
# with one converter at a time (Converters=1) and with one per processor,
# against a plain shell loop calling the converter once per file, GNU
# parallel on every core, and the converter's own many-files form
# (--output-dir), on the same files in the same run. Prints the
# times and the ratios to Converters=1, then the same batch on one processor
# (taskset -c 0) against all of them, so that the scaling shows, the batch
# in the real window under an X server (Xvfb), and the peak memory of one
# converter kept for 10,000 rows, read after row 100 and after the last.
# Usage: bench/bench-batch.sh [build-folder]   (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/${1:-build}"
"$here/scripts/install-packages.sh" parallel xvfb xauth
[ -x "$build/bench/glyphpress-batch-bench" ] || "$here/scripts/build.sh" "${1:-build}"
work="$here/bench/out/batch"
rm -rf "$work"
mkdir -p "$work/small" "$work/medium"
for i in $(seq -w 1 1000); do
    awk -v n="$i" 'BEGIN { for (l = 0; l < 16; l++) printf "file %s line %02d: some text of about sixty characters.\n", n, l }' \
        > "$work/small/file$i.txt"
done
for i in $(seq -w 1 50); do
    awk -v n="$i" 'BEGIN { for (l = 0; l < 1700; l++) printf "file %s line %04d:\tsome text of about sixty characters.\n", n, l }' \
        > "$work/medium/file$i.txt"
done
# The same converter the program embeds, run from its own folder.
converter="$build/convert/embedded/rasterline"
bench="$build/bench/glyphpress-batch-bench"
processors=$(nproc)

ms() { echo $(( ($2 - $1) / 1000000 )); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# batch <set> <converters> [taskset cpus]: the batch's milliseconds.
batch() {
    local out="$work/out-$1-$2${3:+-cpu$3}"
    rm -rf "$out" && mkdir -p "$out"
    if [ -n "${3:-}" ]; then
        TEMP="$work" taskset -c "$3" "$bench" "$work/$1" "$out" "$2"
    else
        TEMP="$work" "$bench" "$work/$1" "$out" "$2"
    fi
}

printf '%-44s %10s %10s\n' "run" ms "vs C=1"
for set in small medium; do
    files=$(ls "$work/$set" | wc -l)
    one=$(batch "$set" 1)
    all=$(batch "$set" 0)
    rm -rf "$work/loop-$set" && mkdir -p "$work/loop-$set"
    t0=$(date +%s%N)
    for f in "$work/$set"/*.txt; do
        name="$(basename "${f%.*}")"
        "$converter" "$f" "$work/loop-$set/$name.png"
    done
    t1=$(date +%s%N)
    loop=$(ms "$t0" "$t1")
    rm -rf "$work/parallel-$set" && mkdir -p "$work/parallel-$set"
    t0=$(date +%s%N)
    find "$work/$set" -name '*.txt' -print0 | parallel -0 "$converter" {} "$work/parallel-$set/{/.}.png"
    t1=$(date +%s%N)
    par=$(ms "$t0" "$t1")
    # The converter's own many-files form on the same files.
    rm -rf "$work/many-$set" && mkdir -p "$work/many-$set"
    t0=$(date +%s%N)
    find "$work/$set" -name '*.txt' -print0 | "$converter" --null --files-from=- --output-dir="$work/many-$set"
    t1=$(date +%s%N)
    many=$(ms "$t0" "$t1")
    # The same files, the same names, whatever the number of converters.
    diff <(ls "$work/out-$set-1") <(ls "$work/out-$set-0") >/dev/null || echo "warning: $set: the two batches wrote different files" >&2
    printf '%-44s %10s %10s\n' "$set ($files files): batch, Converters=1" "$one" "1.00"
    printf '%-44s %10s %10s\n' "$set: batch, one per processor ($processors)" "$all" "$(ratio "$all" "$one")"
    printf '%-44s %10s %10s\n' "$set: shell loop, one converter per file" "$loop" "$(ratio "$loop" "$one")"
    printf '%-44s %10s %10s\n' "$set: GNU parallel ($processors jobs)" "$par" "$(ratio "$par" "$one")"
    printf '%-44s %10s %10s\n' "$set: rasterline --output-dir ($processors jobs)" "$many" "$(ratio "$many" "$one")"
    printf '%-44s %10s\n' "$set: batch, one per processor, vs --output-dir" "$(ratio "$all" "$many")"
done
# Scaling: the batch with one converter per processor, on one processor
# (taskset -c 0) against all of them.
single=$(batch small 0 0)
all=$(batch small 0)
printf '%-44s %10s %10s\n' "small: batch on 1 processor (taskset -c 0)" "$single" "1.00"
printf '%-44s %10s %10s\n' "small: batch on $processors processors" "$all" "$(ratio "$all" "$single")"

# The real window: the same batch shown on an X server, painted as a
# person sees it.
window() {
    local out="$work/out-x-$1${2:+-cpu$2}"
    rm -rf "$out" && mkdir -p "$out"
    TEMP="$work" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
        ${2:+taskset -c "$2"} "$bench" "$work/small" "$out" "$1" 2>/dev/null
}
xone=$(window 0 0)
xall=$(window 0)
rm -rf "$work/many-x" && mkdir -p "$work/many-x"
t0=$(date +%s%N)
"$converter" --output-dir="$work/many-x" "$work/small"/*.txt
t1=$(date +%s%N)
many=$(ms "$t0" "$t1")
diff <(cd "$work/out-x-0" && md5sum ./*.png) <(cd "$work/many-x" && md5sum ./*.png) >/dev/null \
    || echo "warning: the window's PNGs differ from --output-dir's" >&2
printf '%-44s %10s %10s\n' "Xvfb window: batch on 1 processor" "$xone" "1.00"
printf '%-44s %10s %10s\n' "Xvfb window: batch on $processors processors" "$xall" "$(ratio "$xall" "$xone")"
printf '%-44s %10s %10s\n' "rasterline --output-dir, same files" "$many" "$(ratio "$many" "$xone")"
printf '%-44s %10s\n' "Xvfb window vs --output-dir" "$(ratio "$xall" "$many")"

# One converter kept for 10,000 rows (the small texts ten times over):
# its peak resident memory after row 100 and after row 10,000.
rm -rf "$work/serve" && mkdir -p "$work/serve"
coproc SERVE { exec "$converter" --serve; }
smalls=("$work/small"/*.txt)
for row in $(seq 1 10000); do
    src="${smalls[$(( (row - 1) % ${#smalls[@]} ))]}"
    printf '%s\0%s\0' "$src" "$work/serve/$(( row % 1000 )).png" >&"${SERVE[1]}"
    IFS=$'\t' read -r status reason pictures <&"${SERVE[0]}"
    [ "$status" = 0 ] || echo "warning: row $row: $status $reason" >&2
    if [ "$row" = 100 ]; then
        peak100=$(awk '/VmHWM/ { print $2 }' "/proc/$SERVE_PID/status")
    fi
done
peak10000=$(awk '/VmHWM/ { print $2 }' "/proc/$SERVE_PID/status")
exec {SERVE[1]}>&-
wait "$SERVE_PID" || true
printf '%-44s %10s\n' "--serve: peak KB after row 100" "$peak100"
printf '%-44s %10s %10s\n' "--serve: peak KB after row 10,000" "$peak10000" "+$(( peak10000 - peak100 ))"
