#!/usr/bin/env bash
# The data grid in a window: first over a table of every kind of cell (NULLs, an empty
# text, PNG pictures below and above the largest BLOB shown, bytes in a TEXT column, a
# word in a BOOLEAN column, a long text, a link), then over a table of ten million
# rows read through keyset paging, where Ctrl+End must show the last rows and make the
# last id the current record. The screenshots show both. Last, three rows copied with
# Ctrl+C as other programs on the X server read them: the plain text as the CLI's
# tab-separated rows, the CSV through Python's csv module, the JSON dataset through jq.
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
sqlite_cli "$work/cells.db" "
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
sqlite_cli "$work/big.db" "
  create table big(id integer primary key, name text, qty integer);
  insert into big select value, 'row ' || value, value % 1000 from generate_series(1, 10000000);"
expected=$(sqlite_cli "$work/big.db" "select max(id) from big")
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

# ---- three rows through the clipboard
if ! command -v xclip >/dev/null 2>&1 || ! command -v jq >/dev/null 2>&1; then
  [ "${CI:-}" = "true" ] && fail "xclip or jq is missing (scripts/install-deps.sh installs them)"
  echo "copy check skipped: xclip or jq is missing"
  exit 0
fi
sqlite_cli "$work/people.db" "
  create table people(id integer primary key, name text, score real, note text, pic blob);
  insert into people values (1, 'Ann', 1.5, 'first', x'00FF10');
  insert into people values (2, 'Bob', -2.25, null, x'0102');
  insert into people values (3, 'Cid Ö', 3.125, 'a, \"quoted\" one', x'ABCDEF');
  insert into people values (4, 'Dee', 4.5, 'left out', null);"
log=$output/copy.txt
"$program" "$work/people.db" people >"$log" 2>&1 &
run=$!
id=$(wait_for_window "Data grid")
sleep 1
xdotool windowfocus --sync "$id"
xdotool key shift+Down shift+Down
sleep 0.5
xdotool key ctrl+c
for _ in $(seq 50); do grep -qx copied "$log" && break; sleep 0.1; done
grep -qx copied "$log" || fail "Ctrl+C did not copy: $(tail -5 "$log")"
screenshot "$output/data-grid-copy.png"
read_clipboard() { xclip -selection clipboard -o -t "$1"; }
plain=$(read_clipboard text/plain | tr -d '\r')
expected=$(sqlite_cli -header -separator $'\t' "$work/people.db" \
  "select id, name, score, note from people where id <= 3 order by id")
[ "$(cut -f1-4 <<<"$plain")" = "$expected" ] || fail "text/plain is '$plain', the CLI gives '$expected'"
read_clipboard text/csv >"$work/copy.csv"
python3 - "$work/copy.csv" <<'PY' || fail "text/csv does not hold the rows: $(cat "$work/copy.csv")"
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline="")))
assert rows[0][:4] == ["id", "name", "score", "note"], rows[0]
assert [r[:4] for r in rows[1:]] == [["1", "Ann", "1.5", "first"], ["2", "Bob", "-2.25", ""],
                                     ["3", "Cid Ö", "3.125", 'a, "quoted" one']], rows
PY
read_clipboard application/x-stelvane-json-dataset >"$work/copy.json"
[ "$(jq '.rows|length' "$work/copy.json")" = 3 ] || fail "the JSON dataset does not hold 3 rows: $(cat "$work/copy.json")"
[ "$(jq '.rows[1]|has("note")' "$work/copy.json")" = false ] || fail "the JSON dataset keeps a NULL"
blob=$(jq -r '.rows[2].pic' "$work/copy.json" | base64 -d | od -An -tx1 | tr -d ' \n' | tr a-f A-F)
[ "$blob" = "$(sqlite_cli "$work/people.db" "select hex(pic) from people where id = 3")" ] \
  || fail "the JSON dataset's BLOB decodes to $blob"
# The copy leaves the rows selected: a second Ctrl+C gives the same text.
xdotool key ctrl+c
sleep 1
again=$(read_clipboard text/plain | tr -d '\r')
[ "$again" = "$plain" ] || fail "a second copy gave '$again'"
kill "$run"; wait "$run" 2>/dev/null || true
echo "copy: three rows read back by xclip, csv and jq as the CLI has them"
