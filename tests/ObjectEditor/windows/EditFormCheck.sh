#!/usr/bin/env bash
# The object editor's form on a sample object of three pages, at a small and a large
# main font: the page list switches pages, a refused name shows its message and turns
# OK off, a good one turns it on again, and Enter accepts it into the object.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

wait_for_log() {
  local log=$1 pattern=$2
  for _ in $(seq 100); do
    grep -q -- "$pattern" "$log" && return 0
    sleep 0.1
  done
  fail "no '$pattern' in: $(cat "$log")"
}

for pixels in 12 20; do
  log=$output/run-${pixels}px.txt
  "$program" "$pixels" >"$log" 2>&1 &
  run=$!
  id=$(wait_for_window "Sample object")
  xdotool windowmove --sync "$id" 0 0
  sleep 1
  screenshot "$output/edit-form-${pixels}px-general.png"
  read -r _ _ width height < <(window_geometry "$id")
  wait_for_log "$log" "name at"
  at() { sed -n "s/^$1 at \([0-9]*\) \([0-9]*\)$/\1 \2/p" "$log" | head -n1; }
  read -r x y < <(at "row 2")
  xdotool mousemove --window "$id" "$x" "$y" click 1
  wait_for_log "$log" "page 2"
  sleep 0.5
  screenshot "$output/edit-form-${pixels}px-more.png"
  read -r x y < <(at "row 0")
  xdotool mousemove --window "$id" "$x" "$y" click 1
  wait_for_log "$log" "page 0$"
  read -r x y < <(at "name")
  xdotool mousemove --window "$id" "$x" "$y" click 1
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 30 "bad"
  wait_for_log "$log" 'state ok=0 memo=The name "bad" is refused'
  sleep 0.3
  screenshot "$output/edit-form-${pixels}px-refused.png"
  xdotool key ctrl+a
  xdotool type --delay 30 "good"
  wait_for_log "$log" "state ok=1 memo= page 0"
  xdotool key Return
  wait_for_exit "$run" || fail "the ${pixels}px run failed: $(cat "$log")"
  grep -qx "accepted 1 name good" "$log" || fail "the value should be accepted at ${pixels}px: $(cat "$log")"
  echo "${pixels}px: ${width}x${height}, accepted 1 name good"
done
