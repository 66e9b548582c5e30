#!/usr/bin/env bash
# An edit form with every kind of property editor: the switch is flipped, a box
# checked, a combo entry picked, a radio button chosen and text typed into the memo,
# and the edited buffer holds each value.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2
log=$output/run.txt

wait_for_log() {
  local pattern=$1
  for _ in $(seq 100); do
    grep -q -- "$pattern" "$log" && return 0
    sleep 0.1
  done
  fail "no '$pattern' in: $(cat "$log")"
}
at() { sed -n "s/^$1 at \([0-9]*\) \([0-9]*\)$/\1 \2/p" "$log" | head -n1; }

"$program" >"$log" 2>&1 &
run=$!
trap 'kill "$run" 2>/dev/null || true' EXIT
id=$(wait_for_window "Property editors")
xdotool windowmove --sync "$id" 0 0
wait_for_log "memo at"
sleep 1
screenshot "$output/prop-editors-start.png"
read -r x y < <(at switch)
xdotool mousemove --window "$id" "$x" "$y" click 1
wait_for_log "buffer flag=1 options=0"
read -r x y < <(at check)
xdotool mousemove --window "$id" "$x" "$y" click 1
wait_for_log "buffer flag=1 options=2 mode=0"
read -r x y < <(at combo)
xdotool mousemove --window "$id" "$x" "$y" click 1
sleep 0.5
xdotool key Down Return
wait_for_log "options=2 mode=1 kind=0"
read -r x y < <(at radio)
xdotool mousemove --window "$id" "$x" "$y" click 1
wait_for_log "mode=1 kind=2 notes=$"
read -r x y < <(at memo)
xdotool mousemove --window "$id" "$((x + 60))" "$y" click 1
sleep 0.3
xdotool type --delay 30 "select 1"
wait_for_log "buffer flag=1 options=2 mode=1 kind=2 notes=select 1"
sleep 0.5
screenshot "$output/prop-editors-edited.png"
echo "buffer: $(tail -n1 "$log")"
