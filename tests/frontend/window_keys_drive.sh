#!/bin/sh
# The window driven from the keyboard as a player drives it: the X server's test extension holds
# the keys (xdotool), so they come through the window's own key events, not the game's queue.
# Usage: window_keys_drive.sh GAME SCRIPT, on a display (xvfb-run). The script prints the vehicle
# once the truck stands ready and again once it moves; this holds Up until the second print, then
# Down until the game ends, and passes on the game's exit code.
. "$(dirname "$0")/start_window_game.sh"

# Waits until the game has printed the vehicle N times; fails when it ended first or after 120 s.
prints() {
  tries=0
  while [ "$(grep -c '^vehicle speed' "$out")" -lt "$1" ]; do
    kill -0 "$game_pid" 2>/dev/null || return 1
    tries=$((tries + 1))
    [ "$tries" -gt 1200 ] && return 1
    sleep 0.1
  done
}
finish() {
  xdotool keyup Up keyup Down 2>/dev/null
  kill "$game_pid" 2>/dev/null
  wait "$game_pid"
  code=$?
  cat "$out"
  echo "$1"
  exit "$2"
}

prints 1 || finish "the driving scene never came up" 1
window=$(xdotool search --sync --onlyvisible --name . | head -n 1)  # the display is the game's own
[ -n "$window" ] || finish "no window of the game" 1
xdotool windowfocus --sync "$window"
xdotool keydown Up
prints 2 || finish "holding Up did not move the truck" 1
xdotool keyup Up keydown Down
wait "$game_pid"
code=$?
xdotool keyup Down
cat "$out"
exit "$code"
