#!/usr/bin/env bash
# A warning message dialog with Yes, No and Cancel over a window of every control
# wrapper, at a small and a large main font: Escape closes it with 2 (cancel). The
# screenshots show both sizes.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

for pixels in 12 20; do
  log=$output/run-${pixels}px.txt
  "$program" "$pixels" >"$log" 2>&1 &
  run=$!
  wait_for_window "Wrapper gallery" >/dev/null
  id=$(wait_for_window "Warning")
  # Lets the first paint of both windows reach the screen before it is saved.
  sleep 1
  screenshot "$output/message-dialog-${pixels}px.png"
  xdotool windowfocus --sync "$id"
  xdotool key Escape
  wait_for_exit "$run" || fail "the ${pixels}px run failed: $(cat "$log")"
  grep -qx "modal result 2" "$log" || fail "Escape should answer 2 (cancel) at ${pixels}px: $(cat "$log")"
  echo "${pixels}px: modal result 2"
done
