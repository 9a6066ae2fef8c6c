#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Without a window
# system it says so and converts the bundled example texts instead.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-packages.sh"
"$here/scripts/build.sh" build
if [ -x "$here/build/app/glyphpress" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    exec "$here/build/app/glyphpress"
fi
if [ -x "$here/build/app/glyphpress" ]; then
    echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): converting the example texts instead."
fi
out="$here/build/examples"
mkdir -p "$out"
for f in "$here"/samples/Samples/*.txt; do
    name="$(basename "${f%.*}")"
    "$here/build/renderer/rasterline" "$f" "$out/$name.png"
    echo "Wrote $out/$name.png"
done
