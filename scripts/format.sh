#!/usr/bin/env bash
# Checks, or with --apply rewrites, the layout of the C++ sources by
# .clang-format. By default only the lines changed since a commit are looked
# at (the uncommitted work: HEAD), so a change keeps the layout without
# reformatting the untouched code around it:
#   scripts/format.sh              check the uncommitted changes
#   scripts/format.sh main         check everything changed since main
#   scripts/format.sh --apply      rewrite the uncommitted changes
#   scripts/format.sh --all        check every file (reports, changes nothing)
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format.sh: clang-format is missing (apt-get install clang-format)" >&2; exit 2; }
apply=0 all=0 base=HEAD
for arg in "$@"; do
    case "$arg" in
        --apply) apply=1 ;;
        --all) all=1 ;;
        -*) echo "format.sh: unknown option $arg" >&2; exit 2 ;;
        *) base="$arg" ;;
    esac
done
if [ "$all" = 1 ]; then
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --style=file --dry-run --Werror
    exit
fi
if [ "$apply" = 1 ]; then
    git clang-format --style=file "$base" -- '*.cpp' '*.h'
    exit
fi
out=$(git clang-format --style=file --diff "$base" -- '*.cpp' '*.h' || true)
case "$out" in
    "" | "no modified files to format" | "clang-format did not modify any files") echo "format.sh: layout kept" ;;
    *) printf '%s\n' "$out"; echo "format.sh: run scripts/format.sh --apply $base" >&2; exit 1 ;;
esac
