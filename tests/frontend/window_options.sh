#!/bin/sh
# The window's options at start and while playing: a settings folder of the test's own holds a
# file asking for an 800x600 window; the game (with no -s) opens so, plays SCRIPT, and the file it
# leaves keeps the size the script chose last. Usage: window_options.sh GAME SCRIPT, on a display.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
printf '# written by the test\nwindow.size = 800x600\n' > "$config/settings.conf"
"$1" --temp-data --config-dir "$config" --script "$2" || exit $?
grep -qx 'window.size = 1024x768' "$config/settings.conf" || { echo "the file did not keep the size"; cat "$config/settings.conf"; exit 1; }
grep -qx 'window.fullscreen = no' "$config/settings.conf" || { echo "the file did not keep the window"; exit 1; }
