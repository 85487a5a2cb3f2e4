#!/bin/sh
# A session recorded in the window replays headless to the same state. Usage:
# window_record_drive.sh GAME SCRIPT, on a display (xvfb-run). The game records from its start
# (--record) while SCRIPT brings the truck out and ends; then the X server holds Up and Left as a
# keyboard would, F9 stops the recording, and the recording is played headless: its closing
# expectations (the truck's place, the money, the store) must hold, and it must hold the script's
# lines with the keys between them and the window's own frame times.
set -u
game=$1
script=$2
command -v xdotool >/dev/null || { echo "xdotool is not installed (tools/setup installs it)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/out
rec=$work/drive.muatan
"$game" --temp-data --screensize 1024x600 --record "$rec" --script "$script" >"$out" 2>&1 &
game_pid=$!

fail() {
  xdotool keyup Up keyup Left 2>/dev/null
  kill "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null
  cat "$out"
  [ -f "$rec" ] && { echo "--- the recording:"; head -c 4000 "$rec"; }
  echo "$1"
  exit 1
}
# Waits until FILE holds PATTERN; fails when the game ended first or after 120 s.
await() {
  tries=0
  while ! grep -q "$2" "$1" 2>/dev/null; do
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before $3"
    tries=$((tries + 1))
    [ "$tries" -gt 1200 ] && fail "not within 120 s: $3"
    sleep 0.1
  done
}

await "$out" '^vehicle speed' "the driving scene came up"
window=$(xdotool search --sync --onlyvisible --name . | head -n 1)
[ -n "$window" ] || fail "no window of the game"
xdotool windowfocus --sync "$window"
xdotool keydown Up
sleep 1.5
xdotool keydown Left
sleep 0.7
xdotool keyup Left keyup Up
sleep 0.5
xdotool key F9
await "$rec" '^recording end' "the recording was closed by F9"
kill "$game_pid" 2>/dev/null
wait "$game_pid" 2>/dev/null

# The script's lines, then the player's keys, with the window's frames between them.
grep -n '^load MainScene$' "$rec" >/dev/null || fail "the script's load is not in the recording"
first_key=$(grep -n '^key down Up$' "$rec" | head -n 1 | cut -d: -f1)
script_line=$(grep -n '^print vehicle$' "$rec" | head -n 1 | cut -d: -f1)
[ -n "$first_key" ] && [ -n "$script_line" ] && [ "$script_line" -lt "$first_key" ] ||
  fail "the player's Up does not follow the script's lines"
grep -q '^key down Left$' "$rec" || fail "Left is not in the recording"
grep -q '^frame 0\.' "$rec" || fail "no frame of the window's own time is in the recording"
grep -q '^expect position tag:Player ' "$rec" || fail "the recording does not say where the truck ended"

# Played headless, the closing expectations hold; and the truck did move away from its start.
cp "$rec" "$work/moved.muatan"
echo 'print vehicle' >>"$work/moved.muatan"
"$game" --headless --temp-data --script "$work/moved.muatan" >"$work/replay" 2>&1
code=$?
[ "$code" -eq 0 ] || { cat "$work/replay"; fail "the replay ended with $code"; }
cat "$work/replay"
distance=$(sed -n 's/.* distance \([0-9.e+-]*\) m .*/\1/p' "$work/replay" | tail -n 1)
awk -v d="${distance:-0}" 'BEGIN { exit !(d > 0.5) }' || fail "the replayed truck went only ${distance:-no} m"
echo "the recorded drive replays to the same state"
