# Sourced by the window tests: starts GAME ($1) on SCRIPT ($2) in a window on the display, its
# output into $out (removed on exit) and its process id in $game_pid.
set -u
game=$1
script=$2
command -v xdotool >/dev/null || { echo "xdotool is not installed (tools/setup installs it)"; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$game" --temp-data --screensize 1024x600 --script "$script" >"$out" 2>&1 &
game_pid=$!
