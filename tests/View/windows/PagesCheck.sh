#!/usr/bin/env bash
# The real program on a virtual screen with a database open: the database, data, DDL
# and SQL tabs hold the views their factories built, captioned by their view models'
# titles, with no binding failure in the output; a click on "Format SQL" switches it
# on, and after the end of the session Settings.json keeps "FormatSQL" as "-1".
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

use_fresh_home "$output/home"

db=$output/pages.db
rm -f "$db"
sqlite_cli "$db" "create table customers(id integer primary key, name text not null, joined text);
  insert into customers(name, joined) values ('Ada', '2024-01-02'), ('Linus', '2024-03-04');
  create index customers_name on customers(name);
  create view recent as select * from customers where joined > '2024-02-01';"

start_probed_program probe -ns "$db"

tabs=$(wait_for_line "probe tabs: ")
for want in "Database TStelvaneDbPropertiesView" "Data TStelvaneDataView" "DDL TStelvaneDDLView" "SQL TStelvaneSQLView"; do
  caption=${want% *} view=${want#* }
  line=$(wait_for_line "probe tab $caption: ")
  [ "${line##* }" = "$view" ] || fail "tab $caption holds '${line##* }', not $view"
done
grep -q 'EBindingException\|does not exist in class\|Method not found' "$log" && fail "a binding failed: $(cat "$log")"
echo "tabs: $tabs"

wait_for_main_window >/dev/null
sleep 0.5
for caption in Database Data SQL DDL; do
  read -r tx ty _ <<<"$(wait_for_line "probe tab $caption: ")"
  xdotool mousemove "$tx" "$ty" click 1
  sleep 0.8
  screenshot "$output/page-$(tr '[:upper:]' '[:lower:]' <<<"$caption").png"
done

read -r fx fy state <<<"$(wait_for_line "probe formatsql: ")"
[ "$state" = "off" ] || fail "Format SQL starts '$state' without a stored state"
xdotool mousemove "$fx" "$fy" click 1
for _ in $(seq 50); do
  read -r _ _ state <<<"$(grep '^probe formatsql: ' "$log" | tail -n1 | sed 's/^probe formatsql: //')"
  [ "$state" = "on" ] && break
  sleep 0.1
done
[ "$state" = "on" ] || fail "the click left Format SQL '$state'"
screenshot "$output/page-ddl-format-on.png"
echo "Format SQL: off -> on"

stop_program
settings=$(find "$XDG_DATA_HOME" -name Settings.json | head -n1)
[ -n "$settings" ] || fail "no Settings.json"
grep -q 'FormatSQL=-1' "$settings" || fail "Settings.json lacks FormatSQL=-1: $(grep -o 'FormatSQL[^,]*' "$settings" || true)"
echo "Settings.json: FormatSQL=-1"
