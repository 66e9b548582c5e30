#!/usr/bin/env bash
# The real program on a virtual screen: the data grid's menu runs Generate Random Data
# for 250 rows on a table the shell made, and the shell counts them; SQL > Query History
# lists the runs of a history file and filters them by a word; View > SQL Log opens
# the log page. Ctrl+V with CSV on the clipboard asks for the field mapping and pastes
# on OK; Object > Convert to STRICT... runs its wizard to the end on that table.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

use_fresh_home "$output/home"
database=$home/shop.db3
sqlite_cli "$database" "create table t(id integer primary key, name varchar(8), amount real, born date);"

# Three runs in the history file, each a line jq writes.
history_dir="$XDG_DATA_HOME/Stelvane/Orlith 6 - 64bit/Settings"
mkdir -p "$history_dir"
for n in 1 2 3; do
  jq -cn --arg sql "select $n from orders" --arg db "shop" \
    '{time: "2026-01-0'"$n"'T10:00:00.000", db: $db, file: "", ms: 5, changes: 0, outcome: "ok", sql: $sql}'
done >"$history_dir/QueryHistory.jsonl"

start_probed_program probe "$database"

focus_main_window
show_tree_nodes shop t
open_node_tab t Data

# The grid's menu: Generate Random Data.
read -r gx gy <<<"$(wait_for_line "probe datagrid: ")"
open_popup_at "$gx" "$gy"
choose_popup_entry "Generate Random Data"
read -r cx cy <<<"$(wait_for_line "probe random count: ")"
xdotool mousemove "$cx" "$cy" click 1 key ctrl+a type 250
sleep 0.3
read -r sx sy caption <<<"$(wait_for_line "probe random start: ")"
[ "$caption" = "Start" ] || fail "the start button reads '$caption'"
screenshot "$output/random-data-before.png"
xdotool mousemove "$sx" "$sy" click 1
label=$(wait_for_match "probe random label: " '^Generating\.\.\. 250/250  Time: [0-9]+ ms$')
screenshot "$output/random-data-done.png"
echo "random data: $label"
for _ in $(seq 50); do
  rows=$(sqlite_cli -cmd '.timeout 5000' "$database" "select count(*) from t where length(name) = 8 and born is not null" 2>/dev/null) || rows=busy
  [ "$rows" = "250" ] && break
  sleep 0.2
done
[ "$rows" = "250" ] || fail "the shell counts '$rows' rows"
echo "shell count: $rows"
read -r ex ey <<<"$(wait_for_line "probe random close: ")"
xdotool mousemove "$ex" "$ey" click 1
sleep 1

# Paste Records: the pasted NAME column meets name whatever the case; OK pastes.
printf 'NAME,amount\npasted_a,1.5\npasted_b,2.5\n' | xclip -selection clipboard -t text/plain
xdotool mousemove "$gx" "$gy" click 1
sleep 0.3
xdotool key ctrl+v
wait_for_match "probe modal: " '^Field Mapping$' >/dev/null
read -r ox oy <<<"$(wait_for_line "probe modal button OK: ")"
screenshot "$output/field-mapping.png"
xdotool mousemove "$ox" "$oy" click 1
for _ in $(seq 50); do
  pasted=$(sqlite_cli "$database" "select group_concat(name || '=' || amount) from t where name like 'pasted%'" 2>/dev/null) || pasted=busy
  [ "$pasted" = "pasted_a=1.5,pasted_b=2.5" ] && break
  sleep 0.2
done
[ "$pasted" = "pasted_a=1.5,pasted_b=2.5" ] || fail "the shell reads the pasted rows as '$pasted'"
echo "pasted: $pasted"

# Object > Convert to STRICT...: Next through every page, then Finish.
read -r ox oy <<<"$(wait_for_line "probe menu Object: ")"
open_popup_at "$ox" "$oy" 1
choose_popup_entry "Convert to STRICT..."
wait_for_match "probe modal: " '^Convert to STRICT$' >/dev/null
for _ in 1 2 3 4 5 6; do
  read -r nx ny <<<"$(wait_for_line "probe modal button Next >: ")"
  xdotool mousemove "$nx" "$ny" click 1
  sleep 0.8
done
read -r fx fy <<<"$(wait_for_line "probe modal button Finish: ")"
screenshot "$output/strict-finished.png"
xdotool mousemove "$fx" "$fy" click 1
strict=$(sqlite_cli "$database" "select strict from pragma_table_list where name = 't'; select count(*) from t;")
[ "$strict" = $'1\n252' ] || fail "after the wizard the shell reads '$strict'"
echo "strict: $strict"
sleep 0.5

# SQL > Query History: three runs; "2" leaves one.
read -r qx qy <<<"$(wait_for_line "probe menu SQL: ")"
open_popup_at "$qx" "$qy" 1
choose_popup_entry "Query History"
summary=$(wait_for_match "probe history summary: " '^3 runs$')
read -r fx fy <<<"$(wait_for_line "probe history search: ")"
xdotool mousemove "$fx" "$fy" click 1 type "select 2"
summary=$(wait_for_match "probe history summary: " '^1 of 3 runs$')
screenshot "$output/query-history.png"
echo "history: $summary"
read -r kx ky <<<"$(wait_for_line "probe history close: ")"
xdotool mousemove "$kx" "$ky" click 1
sleep 1

# View > SQL Log: a page of its own.
read -r vx vy <<<"$(wait_for_line "probe menu View: ")"
open_popup_at "$vx" "$vy" 1
choose_popup_entry "SQL Log"
tabs=$(wait_for_match "probe tabs: " ',Log($|,)')
line=$(wait_for_line "probe tab Log: ")
[ "${line##* }" = "TStelvaneLogView" ] || fail "the log tab holds '${line##* }'"
sleep 0.5
screenshot "$output/sql-log.png"
echo "tabs: $tabs"
grep -q 'EBindingException\|does not exist in class\|Method not found' "$log" && fail "a binding failed: $(cat "$log")"

kill -TERM "$pid"
wait_for_exit "$pid" || true
