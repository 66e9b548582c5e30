#!/usr/bin/env bash
# The connection editor over a connection string, then its builder with the private
# configuration's drivers and data source, its Test button's answer, and Cancel there
# and OK in the editor: the string comes back unchanged.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2
[ -e /usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so ] || {
  [ "${CI:-}" = "true" ] && fail "libsqliteodbc is missing (scripts/install-deps.sh installs it)"
  echo "window check skipped: libsqliteodbc is missing"; exit 77; }

database=$output/sales.db
rm -f "$database"
sqlite_cli "$database" "create table orders(id integer primary key, total real);"
log=$output/run.txt
"$program" "$database" >"$log" 2>&1 &
run=$!
editor=$(wait_for_window "Connection string")
sleep 1
screenshot "$output/connection-editor.png"
xdotool windowfocus --sync "$editor"
xdotool key alt+u
builder=$(wait_for_window "Build connection string")
sleep 1
grep -q "^builder items: Driver: SQLite3|Driver: PostgreSQL Unicode|Data source: Sales$" "$log" \
  || fail "the builder lists other sources: $(cat "$log")"
xdotool windowfocus --sync "$builder"
xdotool key alt+t
sleep 1
screenshot "$output/connection-builder.png"
xdotool key Escape
sleep 0.5
xdotool windowfocus --sync "$editor"
xdotool key Return
wait_for_exit "$run" || fail "the run failed: $(cat "$log")"
grep -qx "result: DRIVER={SQLite3};Database=$database" "$log" || fail "the string changed: $(cat "$log")"
grep -qx "changed: 0" "$log" || fail "OK without a change reported one: $(cat "$log")"
cat "$log"
