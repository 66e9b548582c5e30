#!/usr/bin/env bash
# A statement stepping on the main thread shows the progress panel; keys typed into the
# window's edit meanwhile are dropped, a click on Stop interrupts the statement, and a
# thread timer and an async callback that fell due during the run fire only after it.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2
log=$output/run.txt

"$program" >"$log" 2>&1 &
pid=$!
id=$(wait_for_window "Operation progress check")
xdotool windowfocus --sync "$id"
xdotool key F5
for _ in $(seq 200); do
  grep -q '^shown ' "$log" && break
  sleep 0.1
done
read -r _ x y < <(grep '^shown ' "$log") || fail "the panel never read '...  2s': $(cat "$log")"
screenshot "$output/progress-2s.png"
xdotool type --delay 30 "typed during the run"
clicked=$(date +%s%3N)
xdotool mousemove "$x" "$y" click 1
wait_for_exit "$pid" || fail "the program failed: $(cat "$log")"
cat "$log"
ended=$(sed -n 's/^ended .* at \([0-9]*\) ms of the epoch$/\1/p' "$log")
# For the record only: the click waits for the panel's next pump (at most 250 ms).
[ -n "$ended" ] && echo "from the click to the statement's end: $((ended - clicked)) ms"
grep -q '^ended code 9 after ' "$log" || fail "the statement did not end interrupted"
grep -qx "edit ''" "$log" || fail "the edit got text during the run"
grep -qx 'timer after' "$log" || fail "the thread timer did not wait for the run"
grep -qx 'async after' "$log" || fail "the async callback did not wait for the run"
