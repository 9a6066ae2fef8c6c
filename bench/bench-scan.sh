#!/usr/bin/env bash
# Folder-scan benchmark: the add-all command ("*", every file) over a tree of
# 10,000 folders and 100,000 small files, against `find DIR -type f` on the
# same tree in the same run. Prints both times (median of 3) and the ratio.
# Usage: bench/bench-scan.sh [build-folder]   (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/${1:-build}"
[ -x "$build/bench/glyphpress-scan-bench" ] || "$here/scripts/build.sh" "${1:-build}"
tree="$here/bench/out/tree"
if [ ! -f "$tree/.complete" ]; then
    rm -rf "$tree"
    mkdir -p "$tree"
    # 10 top folders, each with 10 subfolders, each with 100 leaf folders
    # (10,000 leaves); ten files in every leaf.
    (cd "$tree" && for a in $(seq 0 9); do for b in $(seq 0 9); do
        for c in $(seq 0 99); do mkdir -p "d$a/e$b/f$c"; done
    done; done)
    find "$tree" -mindepth 3 -type d | while read -r d; do
        for n in 0 1 2 3 4 5 6 7 8 9; do echo "text $n" > "$d/file$n.txt"; done
    done
    touch "$tree/.complete"
fi
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
scan=() found=()
for r in 1 2 3; do
    t0=$(date +%s%N)
    n=$(find "$tree" -type f | wc -l)
    t1=$(date +%s%N)
    found+=($(( (t1 - t0) / 1000000 )))
    read -r ms rows < <("$build/bench/glyphpress-scan-bench" "$tree" "*" 2>/dev/null)
    scan+=("$ms")
done
f=$(printf '%s\n' "${found[@]}" | median)
s=$(printf '%s\n' "${scan[@]}" | median)
printf '%-34s %10s %8s\n' what ms files
printf '%-34s %10s %8s\n' "find DIR -type f" "$f" "$n"
printf '%-34s %10s %8s\n' "add-all scan (\"*\", rows added)" "$s" "$rows"
awk -v a="$s" -v b="$f" 'BEGIN { printf "ratio: %.2f\n", a / b }'
