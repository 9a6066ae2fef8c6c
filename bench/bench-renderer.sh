#!/usr/bin/env bash
# Converter benchmark: rasterline against ImageMagick (text: and label:) and
# pango-view on the same generated corpus, in one run; also both with the
# same face, size, colours and margin asked for. Prints, per input and
# tool: success, image size, PNG bytes, median whole-process time, peak
# memory, and rasterline's time as a ratio of the peer's; then nanoseconds
# per output pixel on medium and large.
# Usage: bench/bench-renderer.sh [build-folder]   (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/${1:-build}"
"$here/scripts/install-packages.sh" imagemagick pango1.0-tools time hyperfine parallel
[ -x "$build/renderer/rasterline" ] || "$here/scripts/build.sh" "${1:-build}"
rasterline="$build/renderer/rasterline"

work="$here/bench/out"
rm -rf "$work"
mkdir -p "$work/png"
"$here/bench/make-corpus.sh" "$work/corpus"
corpus="$work/corpus"
# The converter's face cache lives here for the whole run.
export XDG_CACHE_HOME="$work/cache"

# The fixed cost of one conversion: whole processes, medians of 30 runs.
echo "start-up: median of 30 whole-process runs"
printf 'one line of text\n' > "$work/one-line.txt"
hyperfine -N -w 5 -r 30 --export-json "$work/startup.json" \
    -n "/bin/true" /bin/true \
    -n "rasterline, usage only" "$rasterline" \
    -n "rasterline, one line" "$rasterline $work/one-line.txt $work/png/one-line.png" \
    -n "rasterline, 40 lines (small, 3 KB)" "$rasterline $corpus/small.txt $work/png/small-startup.png" >/dev/null
# The same without its face cache: removed before every run.
hyperfine -N -w 2 -r 30 --export-json "$work/startup-cold.json" --prepare "rm -rf $work/cache" \
    -n "rasterline, one line, no face cache" "$rasterline $work/one-line.txt $work/png/one-line.png" >/dev/null
python3 - "$work/startup.json" "$work/startup-cold.json" <<'PY'
import json, sys
rows = [r for f in sys.argv[1:] for r in json.load(open(f))["results"]]
usage = rows[1]["median"]
print("%-38s %10s %12s" % ("run", "median-ms", "/usage-only"))
for r in rows:
    print("%-38s %10.2f %12.2f" % (r["command"], r["median"] * 1000, r["median"] / usage))
PY
echo

# One conversion by tool name: run_tool TOOL INPUT OUTPUT
run_tool() {
    case "$1" in
        rasterline) "$rasterline" "$2" "$3" ;;
        magick-text) convert -font DejaVu-Sans-Mono -pointsize 10 -density 96 "text:$2" "$3" ;;
        # Debian's ImageMagick policy refuses "@file", so the text goes on the command line.
        magick-label) convert -font DejaVu-Sans-Mono -pointsize 10 -density 96 "label:$(cat "$2")" "$3" ;;
        pango-view) pango-view -q --no-display --font="Monospace 10" --dpi=96 -o "$3" "$2" ;;
    esac
}

# A PNG counts when the process exited 0 and the file is complete: signature
# first, IEND last. Prints "WxH" or nothing.
png_size() {
    local f="$1"
    [ -s "$f" ] || return 0
    [ "$(head -c 8 "$f" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || return 0
    [ "$(tail -c 8 "$f" | head -c 4)" = "IEND" ] || return 0
    local w h
    w=$((16#$(head -c 20 "$f" | tail -c 4 | od -An -tx1 | tr -d ' \n')))
    h=$((16#$(head -c 24 "$f" | tail -c 4 | od -An -tx1 | tr -d ' \n')))
    echo "${w}x${h}"
}

now_ns() { date +%s%N; }

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

declare -A TIME OK PX
printf '%-8s %-13s %-4s %-15s %12s %10s %9s %10s\n' input tool ok size png-bytes median-ms peak-MiB rl/peer
for input in small medium large wide unicode; do
    reps=7
    [ "$input" = large ] && reps=3
    for tool in rasterline magick-text magick-label pango-view; do
        out="$work/png/$input-$tool.png"
        times=()
        ok=yes
        peak=0
        for r in $(seq 1 "$reps"); do
            rm -f "$out" "$work"/png/"$input-$tool"-*.png
            t0=$(now_ns)
            if ! /usr/bin/time -f %M -o "$work/mem" timeout 120 bash -c "$(declare -f run_tool); rasterline='$rasterline'; run_tool $tool '$corpus/$input.txt' '$out'" >/dev/null 2>&1; then
                ok=no
            fi
            t1=$(now_ns)
            times+=($(( (t1 - t0) / 1000 )))
            m=$(tail -n 1 "$work/mem" 2>/dev/null || echo 0)
            [[ "$m" =~ ^[0-9]+$ ]] && [ "$m" -gt "$peak" ] && peak=$m
            [ "$ok" = no ] && break
        done
        size=$(png_size "$out")
        [ -n "$size" ] || ok=no
        bytes=$( [ -f "$out" ] && stat -c %s "$out" || echo 0)
        med=$(printf '%s\n' "${times[@]}" | median)
        TIME[$input-$tool]=$med
        OK[$input-$tool]=$ok
        ratio="-"
        if [ "$tool" != rasterline ] && [ "$ok" = yes ]; then
            ratio=$(awk -v a="${TIME[$input-rasterline]}" -v b="$med" 'BEGIN { printf "%.2f", a / b }')
        fi
        printf '%-8s %-13s %-4s %-15s %12s %10.1f %9.1f %10s\n' "$input" "$tool" "$ok" "${size:--}" "$bytes" \
            "$(awk -v u="$med" 'BEGIN { print u / 1000 }')" "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$ratio"
        if [ "$tool" = rasterline ] && [ -n "$size" ]; then
            px=$(( ${size%x*} * ${size#*x} ))
            PX[$input]=$px
        fi
    done
done

echo
# The same look asked of both: face, size, resolution, colours and margin.
look=(--font="DejaVu Sans Mono 12" --dpi=96 --foreground="#202020" --background="#f4f0e0" --margin=8)
echo "same look, pango-view against rasterline: ${look[*]}"
printf '%-8s %-11s %-13s %10s %10s\n' input tool size median-ms rl/peer
for input in small medium wide unicode; do
    declare -A LOOK=()
    for tool in rasterline pango-view; do
        out="$work/png/$input-look-$tool.png"
        if [ "$tool" = rasterline ]; then
            cmd=("$rasterline" "${look[@]}" "$corpus/$input.txt" "$out")
        else
            cmd=(pango-view -q --no-display "${look[@]}" -o "$out" "$corpus/$input.txt")
        fi
        times=()
        for r in 1 2 3 4 5; do
            t0=$(now_ns)
            "${cmd[@]}" >/dev/null 2>&1 || true
            t1=$(now_ns)
            times+=($(( (t1 - t0) / 1000 )))
        done
        LOOK[$tool]=$(printf '%s\n' "${times[@]}" | median)
        ratio="-"
        [ "$tool" = pango-view ] && ratio=$(awk -v a="${LOOK[rasterline]}" -v b="${LOOK[$tool]}" 'BEGIN { printf "%.2f", a / b }')
        size=$(png_size "$out")
        printf '%-8s %-11s %-13s %10.1f %10s\n' "$input" "$tool" "${size:--}" \
            "$(awk -v u="${LOOK[$tool]}" 'BEGIN { print u / 1000 }')" "$ratio"
    done
done

echo
echo "batch: 500 files of about 1 KB, one process per file"
printf '%-19s %-4s %12s %10s\n' tool ok total-ms rl/peer
for tool in rasterline magick-text pango-view rasterline-parallel; do
    ok=yes
    t0=$(now_ns)
    if [ "$tool" = rasterline-parallel ]; then
        # GNU parallel on every core, output names as the window makes them.
        mkdir -p "$work/png/parallel"
        find "$corpus/batch" -name '*.txt' -print0 |
            parallel -0 "$rasterline" {} "$work/png/parallel/{/.}.png" || ok=no
    else
        for f in "$corpus"/batch/*.txt; do
            run_tool "$tool" "$f" "$work/png/batch.png" >/dev/null 2>&1 || ok=no
        done
    fi
    t1=$(now_ns)
    ms=$(( (t1 - t0) / 1000000 ))
    TIME[batch-$tool]=$ms
    ratio="-"
    if [ "$tool" != rasterline ] && [ "$tool" != rasterline-parallel ] && [ "$ok" = yes ]; then
        ratio=$(awk -v a="${TIME[batch-rasterline]}" -v b="$ms" 'BEGIN { printf "%.2f", a / b }')
    fi
    printf '%-19s %-4s %12s %10s\n' "$tool" "$ok" "$ms" "$ratio"
done

echo
echo "batch: the same 500 files with rasterline, against the shell loop above"
printf '%-40s %12s %10s\n' form total-ms /loop
loop=${TIME[batch-rasterline]}
batch_form() {
    local label="$1"
    shift
    rm -rf "$work/png/form" && mkdir -p "$work/png/form"
    local t0 t1
    t0=$(now_ns)
    "$@" >/dev/null 2>&1 || true
    t1=$(now_ns)
    local ms=$(( (t1 - t0) / 1000000 ))
    printf '%-40s %12s %10s\n' "$label" "$ms" "$(awk -v a="$ms" -v b="$loop" 'BEGIN { printf "%.2f", a / b }')"
}
batch_form "GNU parallel, one file per job" \
    sh -c 'find "$1" -name "*.txt" -print0 | parallel -0 "$2" {} "$3/{/.}.png"' _ "$corpus/batch" "$rasterline" "$work/png/form"
batch_form "GNU parallel -X, many files per job" \
    sh -c 'find "$1" -name "*.txt" -print0 | parallel -0 -X "$2" --output-dir="$3" {}' _ "$corpus/batch" "$rasterline" "$work/png/form"
batch_form "rasterline --output-dir (one process)" \
    sh -c 'find "$1" -name "*.txt" -print0 | "$2" --null --files-from=- --output-dir="$3"' _ "$corpus/batch" "$rasterline" "$work/png/form"

echo
for input in medium large; do
    if [ -n "${PX[$input]:-}" ]; then
        awk -v us="${TIME[$input-rasterline]}" -v px="${PX[$input]}" -v n="$input" \
            'BEGIN { printf "rasterline %s: %.2f ns per output pixel (%d pixels)\n", n, us * 1000 / px, px }'
        # The same picture as an 8-bit greyscale PNG: median of 3 runs.
        grey=()
        for i in 1 2 3; do
            t0=$(now_ns)
            "$rasterline" --grey "$corpus/$input.txt" "$work/png/$input-grey.png"
            t1=$(now_ns)
            grey+=($(( (t1 - t0) / 1000 )))
        done
        awk -v us="$(printf '%s\n' "${grey[@]}" | median)" -v rgba="${TIME[$input-rasterline]}" -v px="${PX[$input]}" -v n="$input" \
            'BEGIN { printf "rasterline --grey %s: %.2f ns per output pixel (%.2f of RGBA)\n", n, us * 1000 / px, us / rgba }'
    fi
done

echo
# Pages and line numbers on the same texts: the same pixels drawn and
# compressed, cut into pictures of at most 16,000 pixels (what ImageMagick
# opens), or with a numbered gutter.
echo "pages and numbers: medians of 5 runs, against the one picture"
printf '%-44s %10s %10s\n' run median-ms /one
for input in medium large; do
    one="$rasterline $corpus/$input.txt $work/png/$input-one.png"
    paged="$rasterline --page-height=16000 -- $corpus/$input.txt $work/png/pages/$input.png"
    numbered="$rasterline --line-numbers -- $corpus/$input.txt $work/png/$input-numbered.png"
    rm -rf "$work/png/pages" && mkdir -p "$work/png/pages"
    hyperfine -N -w 1 -r 5 --export-json "$work/pages.json" -n one "$one" -n pages "$paged" -n numbers "$numbered" \
        >/dev/null
    for name in one pages numbers; do
        ms=$(awk -v n="$name" '
            /"command":/ { cmd = $0; sub(/.*"command": *"/, "", cmd); sub(/".*/, "", cmd) }
            /"median":/ && cmd == n { v = $0; sub(/.*"median": */, "", v); sub(/,.*/, "", v); printf "%.1f", v * 1000 }
        ' "$work/pages.json")
        [ "$name" = one ] && base=$ms
        label="$input: $name"
        [ "$name" = pages ] && label="$label ($(ls "$work/png/pages" | grep -c "^$input") pictures)"
        printf '%-44s %10s %10s\n' "$label" "$ms" "$(awk -v a="$ms" -v b="$base" 'BEGIN { printf "%.2f", a / b }')"
    done
done
