#!/usr/bin/env bash
# The Find window in the real program on a file made by the sqlite3 shell: Ctrl+F on a
# table of the schema tree opens it on that table, Enter lists the hit, and Go to Row
# shows the data page with the hit's row current.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

use_fresh_home "$output/home"

db=$output/shop.db
rm -f "$db"
sqlite_cli "$db" "create table customers(id integer primary key, name text, city text);
  with recursive n(i) as (select 1 union all select i + 1 from n where i < 300)
  insert into customers(name, city) select 'customer ' || i, case when i = 217 then 'Lindau' else 'Bern' end from n;"
expected=$(sqlite_cli "$db" "select id from customers where name like '%lindau%' or city like '%lindau%'")

start_probed_program probe "$db"

wait_for_main_window >/dev/null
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

stop_program
