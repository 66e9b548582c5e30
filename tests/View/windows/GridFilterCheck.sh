#!/usr/bin/env bash
# The grid's sorting and filter row in a window: two clicks on the header of A sort it
# descending, O'Brien typed into the filter row of c filters for it, and the rows the
# program reports are the sqlite3 shell's for the same query. Then screenshots of the
# filter row and bar, the custom filter, the filter builder and the rules dialog.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sqlite_cli "$work/t.db" "
  create table t(A integer, B text, c text);
  insert into t values (1, 'p', 'O''Brien'), (3, 'q', 'x'), (2, 'r', 'O''Brien'), (5, 's', null),
                       (4, 't', ''), (6, 'u', 'O''Brien');"
expected=$(sqlite_cli "$work/t.db" "select * from t where c = 'O''Brien' order by A desc" | paste -sd';')

log=$output/grid-filter.txt
"$program" "$work/t.db" "select * from t" >"$log" 2>&1 &
run=$!
id=$(wait_for_window "Grid filter")
for _ in $(seq 50); do grep -q '^filter c ' "$log" && break; sleep 0.1; done
read -r _ _ hx hy < <(grep '^header A ' "$log")
read -r _ _ fx fy < <(grep '^filter c ' "$log")
xdotool mousemove "$hx" "$hy" click 1
sleep 0.5
xdotool mousemove "$hx" "$hy" click 1
sleep 0.5
xdotool mousemove "$fx" "$fy" click 1
sleep 0.3
xdotool type --delay 50 "O'Brien"
xdotool key Return
for _ in $(seq 50); do
  grep -qxF "rows $expected" "$log" && break
  sleep 0.2
done
sleep 0.5
screenshot "$output/grid-filter-row-and-bar.png"
kill "$run"; wait "$run" 2>/dev/null || true
grep -qxF "rows $expected" "$log" || fail "expected 'rows $expected', last: $(grep '^rows' "$log" | tail -1)"
echo "sorted and filtered: $expected"

for dialog in custom builder rules; do
  "$program" "$work/t.db" "select * from t" "$dialog" >"$output/$dialog.txt" 2>&1 &
  run=$!
  wait_for_window "Grid filter" >/dev/null
  sleep 1.5
  screenshot "$output/grid-filter-$dialog.png"
  kill "$run"; wait "$run" 2>/dev/null || true
done
