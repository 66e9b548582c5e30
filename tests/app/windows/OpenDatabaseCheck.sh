#!/usr/bin/env bash
# A database named on the command line in the real program: the header shows its alias
# and its file; File > Close Database closes it; File > Open Recent Database brings it
# back from the recent list. A database attached on the SQL page is the one File >
# Detach Database offers first, and OK on it detaches it. File > Open Demo Database opens
# the database the build made from src/app/data/dbdemos.sql, with the tables the sqlite3
# shell makes of that script.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

use_fresh_home "$output/home"
database=$home/data.db3
sqlite_cli "$database" "create table orders(id integer primary key, item text); insert into orders(item) values('pen');"
other=$home/other.db3
sqlite_cli "$other" "create table far(y);"

start_probed_program probe "$database"

# Opens File and walks down to the entry, counting the enabled entries before it.
choose_file_entry() {
  local wanted=$1 entries steps=0 entry
  entries=$(wait_for_line "probe file entries: ")
  IFS='|' read -ra list <<<"$entries"
  for entry in "${list[@]}"; do
    steps=$((steps + 1))
    [ "$entry" = "$wanted" ] && break
  done
  [ "$entry" = "$wanted" ] || fail "no '$wanted' in the File menu: $entries"
  xdotool mousemove $file_menu click 1
  sleep 0.5
  for _ in $(seq "$steps"); do xdotool key Down; done
}

id=$(wait_for_main_window)
wait_for_value "probe database: " "Database: data"
wait_for_value "probe file: " "File: $database"
sleep 0.5
screenshot "$output/opened.png"
echo "opened: $(wait_for_line "probe database: ") / $(wait_for_line "probe file: ")"
file_menu=$(wait_for_line "probe file menu: ")

xdotool windowfocus --sync "$id" || true
choose_file_entry "Close Database"
screenshot "$output/file-menu.png"
xdotool key Return
wait_for_value "probe database: " "No database"
wait_for_value "probe file: " ""
sleep 0.5
screenshot "$output/closed.png"
echo "closed: $(wait_for_line "probe database: ")"

choose_file_entry "Open Recent Database"
xdotool key Right
sleep 0.5
screenshot "$output/recent-menu.png"
xdotool key Return
wait_for_value "probe database: " "Database: data"
wait_for_value "probe file: " "File: $database"
sleep 0.5
screenshot "$output/reopened.png"
echo "reopened: $(wait_for_line "probe database: ") / $(wait_for_line "probe file: ")"

read -r x y _ <<<"$(wait_for_line "probe tab SQL: ")"
xdotool mousemove "$x" "$y" click 1
sleep 0.5
xdotool type --delay 20 "attach '$other' as aux;"
xdotool key F5
for _ in $(seq 50); do
  grep "^probe file entries: " "$log" | tail -n1 | grep -q "|Detach Database|" && break
  sleep 0.1
done
choose_file_entry "Detach Database"
xdotool key Return
sleep 1
screenshot "$output/detach-dialog.png"
xdotool key Return
for _ in $(seq 50); do
  grep "^probe window state: " "$log" | tail -n1 | grep -q "detach disabled" && break
  sleep 0.1
done
grep "^probe window state: " "$log" | tail -n1 | grep -q "detach disabled" ||
  fail "aux is still attached: $(grep '^probe window state: ' "$log" | tail -n1)"
grep "^probe node " "$log" | tail -n3 | grep -q "aux.far" && fail "the tree still shows aux.far"
sleep 0.5
screenshot "$output/detached.png"
echo "detached: the dialog offered aux and OK detached it (detach-dialog.png, detached.png)"

choose_file_entry "Open Demo Database"
xdotool key Return
wait_for_value "probe database: " "Database: dbdemos"
demo=$(wait_for_line "probe file: ")
demo=${demo#File: }
[ -f "$demo" ] || fail "the demo database '$demo' is no file"
script=$(cd "$(dirname "$0")/../../../src/app/data" && pwd)/dbdemos.sql
tables="select name from sqlite_schema where type in ('table', 'view') order by name"
by_shell=$(sqlite_cli :memory: ".read $script" "$tables")
opened=$(sqlite_cli -readonly "$demo" "$tables")
[ -n "$by_shell" ] && [ "$opened" = "$by_shell" ] || fail "the demo database holds '$opened', the script makes '$by_shell'"
for name in $by_shell; do
  wait_for_line "probe node $name: " >/dev/null
done
sleep 0.5
screenshot "$output/demo.png"
echo "demo database $demo: $(tr '\n' ' ' <<<"$opened")"

kill -TERM "$pid"
wait_for_exit "$pid" || fail "the program did not end: $(cat "$log")"
settings=$(find "$XDG_DATA_HOME" -name Settings.json | head -n1)
grep -q "data.db3" "$settings" || fail "Settings.json lacks the recent database"
echo "recent list kept in $settings"
