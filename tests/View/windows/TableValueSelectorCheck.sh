#!/usr/bin/env bash
# The table value selector over an attached file's parent whose name main also has:
# it lists the attached file's rows and starts on the current value; a screenshot;
# Escape closes it unchanged; Down and OK pick the next row.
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

main=$output/main.db aux=$output/aux.db
rm -f "$main" "$aux"
sqlite_cli "$main" "create table parent(id integer primary key, name text); insert into parent values (1, 'main one'), (2, 'main two');"
sqlite_cli "$aux" "create table parent(id integer primary key, name text);
  insert into parent values (100, 'aux: first'), (200, 'aux: second'), (300, 'aux: third');
  create table child(id integer primary key, pid integer references parent(id)); insert into child values (1, 200);"

log=$output/escape.txt
"$program" "$main" "$aux" 200 >"$log" 2>&1 &
pid=$!
read -r width height <<<"$(wait_for_line "$log" "shown ")"
id=$(wait_for_window "Select foreign key aux.parent.id")
sleep 0.5
screenshot "$output/table-value-selector.png"
echo "selector ${width}x${height}, X window $(window_geometry "$id")"
xdotool windowfocus --sync "$id" || true
xdotool key Escape
wait_for_exit "$pid" || fail "the selector's program failed: $(cat "$log")"
grep -qx unchanged "$log" || fail "Escape changed the value: $(cat "$log")"

log=$output/pick.txt
"$program" "$main" "$aux" 200 >"$log" 2>&1 &
pid=$!
read -r x y <<<"$(wait_for_line "$log" "ok at ")"
id=$(wait_for_window "Select foreign key aux.parent.id")
xdotool windowfocus --sync "$id" || true
sleep 0.3
xdotool key Down
sleep 0.3
xdotool mousemove "$x" "$y" click 1
wait_for_exit "$pid" || fail "the selector's program failed: $(cat "$log")"
grep -qx "picked 300" "$log" || fail "Down and OK did not pick 300: $(cat "$log")"
echo "table value selector: aux.parent listed, Escape unchanged, Down and OK picked 300"
