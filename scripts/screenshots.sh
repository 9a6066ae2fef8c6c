#!/usr/bin/env bash
# Makes the README's pictures again: the window with the example files
# listed, and the PNG of one of them, by driving the real program under a
# virtual X server (Xvfb) as a person would, with clicks and key presses.
# Writes docs/images/window.png and docs/images/sample.png.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-packages.sh" xvfb xauth xdotool imagemagick
"$here/scripts/build.sh" build
# The installed program, as a user has it, under a fresh home.
work=/tmp/glyphpress-screenshots
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$here/docs/images"
cmake --install "$here/build" --prefix "$work/usr" >/dev/null

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" GLYPHPRESS_DOCS="$here/docs/images"
export PROGRAM="$work/usr/bin/glyphpress"
xvfb-run -a -s "-screen 0 800x600x24" bash -euo pipefail -c '
    "$PROGRAM" &
    program=$!
    window=$(xdotool search --sync --name "^Glyphpress Software$" | head -1)
    sleep 1
    click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.5; }
    # "Load Sample/Example Files", then No to opening the folder.
    click 400 230
    xdotool key Escape; sleep 0.5
    xdotool mousemove --window "$window" 500 400; sleep 0.3
    import -window "$window" "$GLYPHPRESS_DOCS/window.png"
    # "Start Converting To PNG"; the PNGs go to the default output folder
    # (the home folder on an account without a desktop folder).
    click 268 389
    for i in $(seq 1 100); do
        [ -f "$HOME/Greetings of the world.png" ] && break
        sleep 0.2
    done
    sleep 1
    xdotool key Return; sleep 0.3  # "Done."
    cp "$HOME/Greetings of the world.png" "$GLYPHPRESS_DOCS/sample.png"
    kill "$program"
'
echo "Wrote docs/images/window.png and docs/images/sample.png"
