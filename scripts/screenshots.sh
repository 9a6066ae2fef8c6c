#!/usr/bin/env bash
# Makes the README's pictures again by driving the real program under a
# virtual X server (Xvfb) as a person would, with clicks and key presses:
# the window with the example files listed (docs/images/window.png), the
# PNG of one of them (docs/images/sample.png), and the window after the
# batch, the rows marked and one row's preview showing
# (docs/images/results.png), and the preferences with a look chosen
# (docs/images/preferences.png). The files sit in /home/user/Documents, as a
# user's would; that folder is made for the run and removed afterwards (the
# script stops if /home/user exists already).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-packages.sh" xvfb xauth xdotool imagemagick dbus-daemon
"$here/scripts/build.sh" build
user_home=/home/user
if [ -e "$user_home" ]; then
    echo "$user_home exists already: the pictures need a home folder of their own there" >&2
    exit 1
fi
# The installed program, as a user has it.
work=/tmp/glyphpress-screenshots
rm -rf "$work"
trap 'rm -rf "$work" "$user_home"' EXIT
mkdir -p "$user_home/Documents" "$here/docs/images"
cp "$here"/samples/Samples/*.txt "$user_home/Documents/"
cmake --install "$here/build" --prefix "$work/usr" >/dev/null
export HOME="$user_home" XDG_CONFIG_HOME="$user_home/.config" GLYPHPRESS_DOCS="$here/docs/images"
export PROGRAM="$work/usr/bin/glyphpress"
cd "$user_home/Documents"
xvfb-run -a -s "-screen 0 800x600x24" dbus-run-session -- bash -euo pipefail -c '
    "$PROGRAM" *.txt &
    program=$!
    window=$(xdotool search --sync --name "^Glyphpress Software$" | head -1)
    sleep 1
    click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.5; }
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
    xdotool key Return; sleep 0.5  # "Done."
    cp "$HOME/Greetings of the world.png" "$GLYPHPRESS_DOCS/sample.png"
    # Pointing at the first row shows its PNG: path, size and preview.
    # (Tool tips show in the active window.)
    xdotool windowfocus --sync "$window"; sleep 0.3
    xdotool mousemove --window "$window" 150 34; sleep 0.3
    xdotool mousemove --window "$window" 152 36; sleep 2.5
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "$((WIDTH + 200))x$((HEIGHT + 60))+$X+$Y" +repage "$GLYPHPRESS_DOCS/results.png"
    kill "$program"; wait "$program" || true
    # The preferences with a size and a colour chosen, the preview showing
    # the first lines of the selected row.
    cfg="$XDG_CONFIG_HOME/Varnholt.ini"
    printf "Size=14\nForeground=#c00000\nMargin=6\n" >> "$cfg"
    "$PROGRAM" Lighthouse.txt &
    program=$!
    window=$(xdotool search --sync --name "^Glyphpress Software$" | head -1)
    sleep 1
    xdotool windowfocus --sync "$window"; sleep 0.3
    click 150 36
    xdotool key ctrl+comma; sleep 2.5
    dialog=$(xdotool search --sync --name "^Glyphpress Preferences$" | head -1)
    import -window "$dialog" "$GLYPHPRESS_DOCS/preferences.png"
    kill "$program"
'
echo "Wrote docs/images/window.png, docs/images/sample.png, docs/images/results.png and docs/images/preferences.png"
