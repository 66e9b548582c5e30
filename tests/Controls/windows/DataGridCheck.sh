#!/usr/bin/env bash
# The data grid in a window: first over a table of every kind of cell (NULLs, an empty
# text, PNG pictures below and above the largest BLOB shown, bytes in a TEXT column, a
# word in a BOOLEAN column, a long text, a link), then over a table of ten million
# rows read through keyset paging, where Ctrl+End must show the last rows and make the
# last id the current record. The screenshots show both.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- every kind of cell
convert -size 120x40 gradient:orange-purple "png:$work/small.png"
convert -size 120x40 gradient:green-blue "png:$work/large.png"
truncate -s 100000 "$work/small.png"
truncate -s 100001 "$work/large.png"
sqlite3 "$work/cells.db" "
  create table cells(id integer primary key, v text, pic blob, flag boolean);
  insert into cells values (1, null, readfile('$work/small.png'), 1);
  insert into cells values (2, '', readfile('$work/large.png'), 0);
  insert into cells values (3, x'00010203', null, null);
  insert into cells values (4, 'abcdefghijkl', x'0102', 'maybe');
  insert into cells values (5, 'see https://a.b/x y', readfile('$work/small.png'), 1);"
log=$output/cells.txt
"$program" "$work/cells.db" cells >"$log" 2>&1 &
run=$!
id=$(wait_for_window "Data grid")
sleep 1.5
screenshot "$output/data-grid-cells.png"
kill "$run"; wait "$run" 2>/dev/null || true

# ---- ten million rows
sqlite3 "$work/big.db" "
  create table big(id integer primary key, name text, qty integer);
  insert into big select value, 'row ' || value, value % 1000 from generate_series(1, 10000000);"
expected=$(sqlite3 "$work/big.db" "select max(id) from big")
log=$output/big.txt
"$program" "$work/big.db" big keyset >"$log" 2>&1 &
run=$!
id=$(wait_for_window "Data grid")
sleep 1
screenshot "$output/data-grid-big-first.png"
xdotool windowfocus --sync "$id"
xdotool key ctrl+End
for _ in $(seq 100); do
  grep -qx "current id $expected" "$log" && break
  sleep 0.2
done
sleep 1
screenshot "$output/data-grid-big-last.png"
kill "$run"; wait "$run" 2>/dev/null || true
grep -qx "current id $expected" "$log" || fail "Ctrl+End should make id $expected current: $(tail -5 "$log")"
echo "Ctrl+End: current id $expected, $(grep '^rows' "$log" | tail -1)"
