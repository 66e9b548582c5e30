#!/usr/bin/env bash
# The data transfer wizard in the real program: with b.db and then a.db open, Database >
# Transfer Data... and Next on every page export a's tables into b, the one other open
# database, which the wizard offers already chosen. The Options page and the In
# progress page after the run are saved as screenshots; the sqlite3 shell's hashes of
# b's tables then equal a's, and b's own table is still there.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

use_fresh_home "$output/home"

a=$output/a.db b=$output/b.db
rm -f "$a" "$b"
sqlite_cli "$a" "create table items(id integer primary key, name text not null, price real default 0);
  create index items_name on items(name);
  with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000)
    insert into items select i * 3, 'item ' || i, i * 0.5 from n;
  create table tags(item_id integer references items(id), tag text);
  insert into tags values (3, 'red'), (6, 'blue');"
sqlite_cli "$b" "create table keep(x); insert into keep values (42);"

start_probed_program probe "$b"
hashes() {
  local file=$1 table
  for table in items tags; do
    sqlite_cli "$file" "select '$table', hex(sha3_query('select rowid, * from $table order by rowid'))" 2>/dev/null || true
  done
}

wait_for_main_window >/dev/null
# File > Open Database, the file's name typed into the dialog: a is current then.
entries=$(wait_for_line "probe file entries: ")
IFS='|' read -ra list <<<"$entries"
steps=0
for entry in "${list[@]}"; do
  steps=$((steps + 1))
  [ "$entry" = "Open Database" ] && break
done
read -r fx fy <<<"$(wait_for_line "probe menu File: ")"
xdotool mousemove "$fx" "$fy" click 1
sleep 0.5
for _ in $(seq "$steps"); do xdotool key Down; done
xdotool key Return
sleep 1.5
xdotool type --delay 20 "$a"
xdotool key Return
sleep 2

# Database > Transfer Data..., the third entry.
read -r dx dy <<<"$(wait_for_line "probe menu Database: ")"
xdotool mousemove "$dx" "$dy" click 1
sleep 0.5
xdotool key Down Down Down Return
wait_for_window "Data Transfer Wizard" >/dev/null
sleep 0.5
# Welcome, Action, Destination (SQLite database), the target (b, chosen), Options.
for _ in 1 2 3 4; do xdotool key Return; sleep 0.6; done
screenshot "$output/transfer-options.png"
# Object types, Objects, Ready to start, and the run.
for _ in 1 2 3 4; do xdotool key Return; sleep 0.6; done
want=$(hashes "$a")
for _ in $(seq 100); do
  [ "$(hashes "$b")" = "$want" ] && break
  sleep 0.2
done
[ "$(hashes "$b")" = "$want" ] || fail "b's tables differ from a's: $(hashes "$b") against $want"
sleep 1
screenshot "$output/transfer-done.png"
[ "$(sqlite_cli "$b" "select x from keep")" = 42 ] || fail "b's own table changed"
echo "hashes: $want"

stop_program
