#!/usr/bin/env bash
# The schema, extensions and log pages and a result as text in both layouts, each
# shown and saved as a screenshot; the schema page names the database's objects.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

db=$output/pages.db
rm -f "$db"
convert -size 16x16 xc:blue "$output/logo.png"
sqlite_cli "$db" "create table customers(id integer primary key, name text not null, note text, picture blob);
  insert into customers(name, note, picture) values ('Ada', 'first' || char(10) || 'of two', readfile('$output/logo.png'));
  insert into customers(name, note, picture) values ('Linus', null, x'00010203');
  create index customers_name on customers(name);
  create view recent as select id, name from customers;"

log=$output/run.txt
"$program" "$db" >"$log" 2>&1 &
pid=$!
for _ in $(seq 200); do grep -q '^ready' "$log" && break; sleep 0.1; done
grep -q '^ready' "$log" || fail "the window did not come up: $(cat "$log")"
wait_for_window "Page views" >/dev/null

for caption in Schema Extensions Log Text Records; do
  read -r x y <<<"$(grep "^tab $caption at " "$log" | sed "s/^tab $caption at //")"
  [ -n "$x" ] || fail "no tab $caption: $(cat "$log")"
  xdotool mousemove "$x" "$y" click 1
  sleep 0.8
  screenshot "$output/$(tr '[:upper:]' '[:lower:]' <<<"$caption").png"
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "screenshots: schema, extensions, log, text, records"
