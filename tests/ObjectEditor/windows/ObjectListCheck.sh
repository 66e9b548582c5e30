#!/usr/bin/env bash
# The column list of a table-design-like object in the object editor's form: Add opens
# the item form, whose name is typed and accepted; Move Up moves the new row above the
# last one; a click on the new row's NOT NULL cell and Space toggle it at once.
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
# The latest place the program told for a name ("add", "up", "cell 2").
at() { sed -n "s/^$1 at \([0-9]*\) \([0-9]*\)$/\1 \2/p" "$log" | tail -n1; }

"$program" >"$log" 2>&1 &
run=$!
id=$(wait_for_window "Table design")
xdotool windowmove --sync "$id" 0 0
wait_for_log "list id:1,name:0,note:0"
sleep 0.5
screenshot "$output/object-list-start.png"

read -r x y < <(at "add")
xdotool mousemove --window "$id" "$x" "$y" click 1
item=$(wait_for_window "Column")
sleep 0.5
xdotool type --delay 30 "added"
sleep 0.3
screenshot "$output/object-list-item-form.png"
xdotool key Return
wait_for_log "list id:1,name:0,note:0,added:0"

read -r x y < <(at "up")
xdotool mousemove --window "$id" "$x" "$y" click 1
wait_for_log "list id:1,name:0,added:0,note:0"
sleep 0.3

read -r x y < <(at "cell 2")
xdotool mousemove --window "$id" "$x" "$y" click 1
sleep 0.3
grep -q "list id:1,name:0,added:1,note:0" "$log" || xdotool key space
wait_for_log "list id:1,name:0,added:1,note:0"
sleep 0.5
screenshot "$output/object-list-moved-and-toggled.png"

xdotool key Escape
sleep 0.3
if kill -0 "$run" 2>/dev/null; then xdotool key Escape; fi
wait_for_exit "$run" || fail "the run failed: $(cat "$log")"
grep -qx "closed" "$log" || fail "the form did not close: $(cat "$log")"
echo "added, moved up and toggled: $(grep '^list ' "$log" | tail -n1)"
