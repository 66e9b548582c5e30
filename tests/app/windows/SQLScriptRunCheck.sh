#!/usr/bin/env bash
# A script file named by the start-up settings opens in its own SQL tab of the real
# program; F5 runs it on the database from the command line: the sqlite3 shell counts
# the new rows, the status bar reports the time and the rows affected.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

use_fresh_home "$output/home"
database=$home/t.db
sqlite_cli "$database" "create table t(a integer); insert into t values(1),(2);"
script=$home/two-inserts.sql
printf 'insert into t values(3);\ninsert into t values(4);\nselect * from t;\n' >"$script"

# The settings file holds only the start-up list; everything else keeps its default.
settings_folder="$XDG_DATA_HOME/Stelvane/Orlith 6 - 64bit/Settings"
mkdir -p "$settings_folder"
jq -n --arg script "$script" \
  '{Type: "TStelvaneSettings", Value: {SQLFiles: {Type: "TStringList", Value: {Items: [$script]}}}}' \
  >"$settings_folder/Settings.json"

start_probed_program probe "$database"

id=$(wait_for_main_window)
tab=$(wait_for_line "probe tab SQL: ")
read -r x y _ <<<"$tab"
xdotool windowfocus --sync "$id" || true
xdotool mousemove "$x" "$y" click 1
sleep 0.5
xdotool key F5
status=
for _ in $(seq 100); do
  status=$(grep "^probe run status: Query executed in" "$log" | tail -n1 | sed 's/^probe run status: //' || true)
  [ -n "$status" ] && break
  sleep 0.1
done
[ -n "$status" ] || fail "no run in the status bar: $(cat "$log")"
sleep 0.5
screenshot "$output/after-run.png"
echo "status bar: $status"
grep -Eq '^Query executed in [0-9]+ ms / 2 rows affected, 2 total$' <<<"$status" ||
  fail "unexpected status '$status'"
count=$(sqlite_cli "$database" "select count(*) from t")
[ "$count" = 4 ] || fail "the shell counts $count rows"
sql_tabs=$(wait_for_line "probe sql tabs: ")
echo "rows in t: $count; SQL tabs: $sql_tabs"
grep -q "two-inserts.sql" <<<"$sql_tabs" || fail "no tab names the script: $sql_tabs"

kill -TERM "$pid"
wait_for_exit "$pid" || true
