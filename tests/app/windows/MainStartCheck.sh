#!/usr/bin/env bash
# The program as a person starts it: the splash card first (held up by a test hook),
# then the main window with the menu bar of the main menu; a click opens File.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache

log=$output/run.txt
STELVANE_TEST_HOOKS=hold-splash=4000 "$program" >"$log" 2>&1 &
pid=$!
for _ in $(seq 100); do
  splash=$(xdotool search --onlyvisible --classname stelvane 2>/dev/null | head -n1 || true)
  [ -n "$splash" ] && break
  sleep 0.1
done
[ -n "$splash" ] || fail "no splash appeared: $(cat "$log")"
sleep 0.5
screenshot "$output/splash.png"

id=$(wait_for_window "Stelvane Orlith [0-9.]* \\(x64\\)")
sleep 1.5 # the splash gives way a second after the window shows
screenshot "$output/main-window.png"
xdotool windowmove "$id" 0 0
sleep 0.3
# The menu bar's first entry, "File", lies at its left end.
xdotool mousemove --window "$id" 20 10 click 1
sleep 0.5
screenshot "$output/file-menu.png"
# "Exit", the menu's last entry, ends the program as the user would.
xdotool mousemove --window "$id" 45 253 click 1
wait_for_exit "$pid" || fail "the program failed: $(cat "$log")"
echo "splash, main window and its File menu saved in $output; File, Exit ended the program"
