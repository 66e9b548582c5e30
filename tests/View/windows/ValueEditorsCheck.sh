#!/usr/bin/env bash
# The text editor on a cell of 2000 lines with a link, and the JSON editor on a JSONB
# value: each window shown and photographed; a key typed and OK in the text editor
# writes the cell, Escape in the JSON editor leaves it as it was.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

wait_for_line() {
  local log=$1 prefix=$2
  for _ in $(seq 200); do
    if grep -q "^$prefix" "$log"; then grep "^$prefix" "$log" | tail -n1 | sed "s/^$prefix//"; return 0; fi
    sleep 0.1
  done
  fail "no line '$prefix' in: $(cat "$log")"
}

db=$output/values.db
rm -f "$db"
# Debian's shell has no jsonb(): the window program turns b into JSONB itself.
sqlite_cli "$db" "create table t(u text, b blob);
  insert into t(u, b) values (
    (with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000)
     select group_concat(case i when 3 then 'see https://example.org for more' else 'line ' || i end, char(10)) from n),
    '{\"name\":\"Stelvane\",\"tags\":[\"a\",\"b\"],\"size\":{\"w\":860,\"h\":620},\"empty\":[]}');"

log=$output/text.txt
"$program" "$db" text >"$log" 2>&1 &
pid=$!
read -r width height <<<"$(wait_for_line "$log" "shown ")"
read -r x y <<<"$(wait_for_line "$log" "ok at ")"
status=$(wait_for_line "$log" "status ")
id=$(wait_for_window "Text Editor: u")
sleep 0.8
screenshot "$output/text-editor.png"
echo "text editor ${width}x${height}, X window $(window_geometry "$id"), status: $status"
[[ $status == *"| u | "*" chars" ]] || fail "no field and size panels: $status"
xdotool windowfocus --sync "$id" || true
sleep 0.3
xdotool type --delay 50 "Z"
sleep 0.3
xdotool mousemove "$x" "$y" click 1
wait_for_exit "$pid" || fail "the text editor's program failed: $(cat "$log")"
grep -qx posted "$log" || fail "typing and OK wrote nothing: $(cat "$log")"
first=$(sqlite_cli "$db" "select substr(u, 1, 6) from t")
[[ $first == "Zline " ]] || fail "the cell starts with '$first'"

log=$output/json.txt
"$program" "$db" json >"$log" 2>&1 &
pid=$!
read -r width height <<<"$(wait_for_line "$log" "shown ")"
status=$(wait_for_line "$log" "status ")
id=$(wait_for_window "JSON Editor: b")
sleep 0.8
screenshot "$output/json-editor.png"
echo "JSON editor ${width}x${height}, X window $(window_geometry "$id"), status: $status"
[[ $status == *"Stored as JSONB | Valid JSON"* ]] || fail "the status is '$status'"
xdotool windowfocus --sync "$id" || true
sleep 0.3
xdotool key Escape
wait_for_exit "$pid" || fail "the JSON editor's program failed: $(cat "$log")"
grep -qx unchanged "$log" || fail "Escape wrote the cell: $(cat "$log")"
echo "value editors: text editor typed and written, JSON editor shown on JSONB and left by Escape"
