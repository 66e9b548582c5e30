#!/usr/bin/env bash
# The record editor in the real program over a table the sqlite3 shell made with
# INTEGER, TEXT, REAL, BLOB, BOOLEAN and DATE columns: Data tab, a cell's popup menu,
# Editors > Record Editor; each column gets the editor of its type, the text typed over
# the TEXT field and OK post the row, and the shell reads the new text with the other
# columns as they were. Then, on the same page: with the second row current the
# navigator's "+", typing and Enter add a row and change no other; Ctrl+C with a cell
# focused puts the rows on the clipboard as CSV, and Ctrl+V on the data page of another
# table pastes them, as the shell reads back. Last, that table's popup Export > Excel,
# its options form and OK write an XLSX file whose rows openpyxl reads as the shell's.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

use_fresh_home "$output/home"
database=$home/record.db3
sqlite_cli "$database" "create table t(id integer primary key, n integer, s text, r real, b blob, f boolean, d date);
  insert into t values (1, 42, 'before', 2.5, x'00FF10', 1, '2026-12-17'), (2, 7, 'second', 0.5, null, 0, null);
  create table u(id integer primary key, n integer, s text, r real, b blob, f boolean, d date);"
others="select n, r, hex(b), f, d from t where id = 1"
before=$(sqlite_cli "$database" "$others")

start_probed_program probe "$database"

focus_main_window
show_tree_nodes record t
open_node_tab t Data

sleep 2 # the grid's columns settle after a refresh
cell=$(wait_for_line "probe datacell s: ")
xdotool mousemove $cell click 1
sleep 0.5
open_popup_at $cell
choose_popup_entry Editors
sleep 0.5
choose_popup_entry "Record Editor"

read -r ox oy cx cy caption <<<"$(wait_for_line "probe recordeditor: ")"
[ "$caption" = "Record Editor" ] || fail "the record editor is captioned '$caption'"
# One editor per column, of the class its type calls for.
for expected in "id TJorvDBTextEdit" "n TJorvDBTextEdit" "s TJorvDBRichEdit" "r TJorvDBTextEdit" \
                "b TJorvDBButtonEdit" "f TJorvDBCheckBox" "d TJorvDBDateEdit"; do
  read -r field class <<<"$expected"
  read -r _ _ shown <<<"$(wait_for_line "probe recordfield $field: ")"
  [ "$shown" = "$class" ] || fail "the field $field has a $shown, not a $class"
done
read -r sx sy _ <<<"$(wait_for_line "probe recordfield s: ")"
sleep 0.5
screenshot "$output/record-editor.png"
xdotool mousemove "$sx" "$sy" click 1
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 50 "after the edit"
sleep 0.5
screenshot "$output/record-editor-typed.png"
xdotool mousemove "$ox" "$oy" click 1
stored=""
for _ in $(seq 50); do
  stored=$(sqlite_cli "$database" "select s from t where id = 1" 2>/dev/null || true)
  [ "$stored" = "after the edit" ] && break
  sleep 0.2
done
[ "$stored" = "after the edit" ] || fail "the file holds '$stored' in s, not 'after the edit'"
[ "$(sqlite_cli "$database" "$others")" = "$before" ] || fail "other columns changed: $(sqlite_cli "$database" "$others")"
sleep 0.5
screenshot "$output/posted.png"
echo "s: before -> $stored; $others: $before"

# ---- a new row from the navigator's "+", with the second row current
rows_before=$(sqlite_cli "$database" "select * from t order by id")
# The page reads the posted row again and lays its columns out anew: the cells are
# clicked once their places stand still.
lines=0
for _ in $(seq 50); do
  sleep 0.5
  now=$(wc -l <"$log")
  [ "$now" = "$lines" ] && break
  lines=$now
done
cell=$(wait_for_line "probe datacell s: ")
xdotool mousemove $cell click 1
sleep 0.3
xdotool key Down
wait_for_match "probe datacurrent: " "^1 s$" >/dev/null
xdotool mousemove $(wait_for_line "probe navigator insert: ") click 1
wait_for_match "probe datacurrent: " "^1 s$" >/dev/null
sleep 0.3
xdotool type --delay 50 "inserted"
sleep 0.3
screenshot "$output/insert-typed.png"
xdotool key Return
count=""
for _ in $(seq 50); do
  count=$(sqlite_cli "$database" "select count(*) from t" 2>/dev/null || true)
  [ "$count" = 3 ] && break
  sleep 0.2
done
[ "$count" = 3 ] || fail "the table holds $count rows after the insert, not 3"
[ "$(sqlite_cli "$database" "select * from t where id <= 2 order by id")" = "$rows_before" ] \
  || fail "the insert changed other rows: $(sqlite_cli "$database" "select * from t order by id")"
[ "$(sqlite_cli "$database" "select s from t where id = 3")" = inserted ] \
  || fail "the new row holds: $(sqlite_cli "$database" "select * from t where id = 3")"
sleep 0.5
screenshot "$output/inserted.png"
echo "insert: 3 rows, the new one s=inserted, rows 1 and 2 as they were"

# ---- Ctrl+C with a cell focused copies the rows; Ctrl+V on another table pastes them
xdotool mousemove $cell click 1
sleep 0.3
xdotool key shift+Down shift+Down
sleep 0.3
xdotool key ctrl+c
targets=""
for _ in $(seq 30); do
  targets=$(xclip -o -selection clipboard -t TARGETS 2>/dev/null || true)
  grep -qx "text/csv" <<<"$targets" && break
  sleep 0.2
done
grep -qx "text/csv" <<<"$targets" || fail "the clipboard offers no text/csv, only: $(tr '\n' ' ' <<<"$targets")"
grep -qx "application/x-stelvane-schema-objects" <<<"$targets" \
  && fail "Ctrl+C in the grid copied the tree's objects: $(tr '\n' ' ' <<<"$targets")"
csv=$(xclip -o -selection clipboard -t text/csv)
echo "clipboard targets: $(tr '\n' ' ' <<<"$targets")"
echo "clipboard text/csv: $(tr -d '\r' <<<"$csv" | tr '\n' '|')"
[ "$(tr -d '\r' <<<"$csv" | sed 1d | cut -d, -f1 | tr '\n' ' ')" = "1 2 3 " ] \
  || fail "the copied CSV is not rows 1 to 3: $csv"
# The other table's data page: its node in the tree, then the Data tab.
for _ in $(seq 20); do
  node_shown u && break
  sleep 0.3
done
node_shown u || fail "the table u never showed: $(grep '^probe node' "$log")"
xdotool mousemove $(wait_for_line "probe node u: ") click 1
sleep 0.5
xdotool mousemove "$tab_x" "$tab_y" click 1
sleep 2
xdotool mousemove $(wait_for_line "probe datagrid: ") click 1
sleep 0.3
xdotool key ctrl+v
# The pasted columns meet the table's by name in the field mapping dialog; OK pastes.
wait_for_match "probe modal: " '^Field Mapping$' >/dev/null
read -r ox oy <<<"$(wait_for_line "probe modal button OK: ")"
xdotool mousemove "$ox" "$oy" click 1
pasted=""
for _ in $(seq 50); do
  pasted=$(sqlite_cli "$database" "select count(*) from u" 2>/dev/null || true)
  [ "$pasted" = 3 ] && break
  sleep 0.2
done
[ "$pasted" = 3 ] || fail "the other table holds $pasted rows after Ctrl+V, not 3: $(tail -n 5 "$log")"
[ "$(sqlite_cli "$database" "select id, n, s, r, hex(b), f, d from u order by id")" \
  = "$(sqlite_cli "$database" "select id, n, s, r, hex(b), f, d from t order by id")" ] \
  || fail "the pasted rows differ: $(sqlite_cli "$database" "select * from u order by id")"
sleep 0.5
screenshot "$output/pasted.png"
echo "paste: u holds the 3 rows of t"


# ---- the grid popup's Export > Excel: the options form, a file name, OK
xlsx=$home/u.xlsx
cell=$(wait_for_line "probe datacell s: ")
xdotool mousemove $cell click 1
sleep 0.3
open_popup_at $cell
sleep 0.5
# The sub-menu opens as the pointer rests on its entry.
xdotool mousemove $(popup_entry Export)
entry=$(popup_entry "Export To Excel (XLSX)...")
sleep 0.5
screenshot "$output/export-menu.png"
xdotool mousemove $entry click 1
wait_for_match "probe modal: " "^Excel export options$" >/dev/null
sleep 0.5
screenshot "$output/export-options.png"
xdotool mousemove $(wait_for_line "probe modal edit 0: ") click 1
sleep 0.2
xdotool key ctrl+a
xdotool type --delay 20 "$xlsx"
sleep 0.3
screenshot "$output/export-options-typed.png"
xdotool mousemove $(wait_for_line "probe modal button OK: ") click 1
for _ in $(seq 50); do
  [ -s "$xlsx" ] && break
  sleep 0.2
done
[ -s "$xlsx" ] || fail "no XLSX file after OK: $(tail -n 5 "$log")"
sleep 0.5
screenshot "$output/exported.png"
# openpyxl's rows against the shell's: numbers as numbers, texts as texts, the date
# as a date cell, NULL as an empty cell; the BLOB column is left out by default.
shell_rows=$(sqlite_cli -json "$database" "select id, n, s, r, f, d from u order by id")
/usr/bin/python3 - "$xlsx" "$shell_rows" <<'PY' || fail "the XLSX rows differ from the table's"
import sys, json, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = list(ws.iter_rows(values_only=True))
# The grid's visible columns, the rowid among them when the grid shows it.
assert [c for c in rows[0] if c != 'rowid'] == ['id', 'n', 's', 'r', 'b', 'f', 'd'], rows[0]
shell = json.loads(sys.argv[2])
assert len(rows) - 1 == len(shell), (len(rows), len(shell))
for got, want in zip(rows[1:], shell):
    cells = dict(zip(rows[0], got))
    for name in ('id', 'n', 's', 'r', 'f'):
        assert cells[name] == want[name], (name, cells[name], want[name])
    assert cells['b'] is None, cells['b']
    d = cells['d']
    assert (d is None and want['d'] is None) or d.strftime('%Y-%m-%d') == want['d'], (d, want['d'])
print('xlsx rows:', [list(r) for r in rows[1:]])
PY
echo "export: u.xlsx holds the 3 rows of u"

stop_program
