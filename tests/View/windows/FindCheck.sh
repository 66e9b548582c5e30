#!/usr/bin/env bash
# The Find window in the real program on a file made by the sqlite3 shell: Ctrl+F on a
# table of the schema tree opens it on that table, Enter lists the hit, and Go to Row
# shows the data page with the hit's row current.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

home=$output/home
rm -rf "$home"
mkdir -p "$home"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

db=$output/shop.db
rm -f "$db"
sqlite_cli "$db" "create table customers(id integer primary key, name text, city text);
  with recursive n(i) as (select 1 union all select i + 1 from n where i < 300)
  insert into customers(name, city) select 'customer ' || i, case when i = 217 then 'Lindau' else 'Bern' end from n;"
expected=$(sqlite_cli "$db" "select id from customers where name like '%lindau%' or city like '%lindau%'")

log=$output/run.txt
STELVANE_TEST_HOOKS=probe "$program" "$db" >"$log" 2>&1 &
pid=$!
wait_for_line() {
  local prefix=$1
  for _ in $(seq 300); do
    if grep -q "^$prefix" "$log"; then grep "^$prefix" "$log" | tail -n1 | sed "s/^$prefix//"; return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$log")"
    sleep 0.1
  done
  fail "no line '$prefix' in: $(cat "$log")"
}
# Waits until the last line with the prefix is Want.
wait_for_value() {
  local prefix=$1 want=$2 line=
  for _ in $(seq 100); do
    line=$(grep "^$prefix" "$log" | tail -n1 | sed "s/^$prefix//" || true)
    [ "$line" = "$want" ] && return 0
    sleep 0.1
  done
  fail "'$prefix' is '$line', not '$want'"
}

title=$(wait_for_line "probe title: ")
wait_for_window "$(sed 's/[][().*^$+?{}|\\]/\\&/g' <<<"$title")" >/dev/null
at=$(wait_for_line "probe node shop: ")
xdotool mousemove $at click 1
sleep 0.3
xdotool key asterisk
for _ in $(seq 50); do grep -q "^probe node customers: " "$log" && break; sleep 0.1; done
at=$(wait_for_line "probe node customers: ")
xdotool mousemove $at click 1
sleep 0.6
xdotool key ctrl+f
wait_for_value "probe find scope: " "Table customers"
sleep 0.5
xdotool type --delay 30 "lindau"
xdotool key Return
wait_for_value "probe find status: " "1 found in the one table searched"
sleep 0.3
screenshot "$output/find-results.png"
read -r gx gy <<<"$(wait_for_line "probe find go: ")"
xdotool mousemove "$gx" "$gy" click 1
wait_for_value "probe find datarow: " "$expected"
sleep 0.5
screenshot "$output/find-go-to-row.png"
echo "Find: 1 hit, the data page at id $expected"

kill -TERM "$pid"
status=0
wait_for_exit "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit code $status after SIGTERM: $(tail -n 20 "$log")"
