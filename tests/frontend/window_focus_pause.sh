#!/bin/sh
# The window's focus taken away from the X server, as another window taking it would: the game
# pauses. Usage: window_focus_pause.sh GAME SCRIPT, on a display (xvfb-run). Once the script
# prints the vehicle, the focus goes from the game's window to the root window; the script then
# waits for the pause, and the game's exit code is passed on.
. "$(dirname "$0")/start_window_game.sh"

tries=0
while ! grep -q '^vehicle speed' "$out"; do
  kill -0 "$game_pid" 2>/dev/null || break
  tries=$((tries + 1))
  [ "$tries" -gt 1200 ] && break
  sleep 0.1
done
window=$(xdotool search --sync --onlyvisible --name . | head -n 1)
if [ -n "$window" ]; then
  xdotool windowfocus --sync "$window"
  sleep 0.5
  root=$(xdotool search --maxdepth 0 --name '' | head -n 1)  # the root window: no window of the game
  xdotool windowfocus "$root"
fi
wait "$game_pid"
code=$?
cat "$out"
exit "$code"
