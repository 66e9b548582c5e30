#!/usr/bin/env bash
# The real program's SQL tab on a virtual screen: a typed script run with F5 shows its
# rows in the grid at the remembered height and its insert reaches the file; a failing
# script's column is selected once the error dialog is closed, and Ctrl+C copies it; a
# splitter drag is remembered after a restart. Then, without and with a window manager
# (openbox): completion by keyboard (Ctrl+Space, Down and Enter, Tab, Escape) and
# Explain Query Plan with the caret after the last statement's ";" and below it. The
# results' popup Export > HTML writes a page whose cells html.parser reads as the rows.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

use_fresh_home "$output/home"

db=$output/t.db
rm -f "$db"
sqlite_cli "$db" "create table t(x integer); insert into t values (1), (2), (3), (4);
  create table customers(id integer primary key, name text);"

# Waits until the SQL view's probe line satisfies the test given as a shell expression
# over its fields ex ey sx sy bottom rows height.
wait_for_sqlview() {
  local condition=$1
  for _ in $(seq 150); do
    if grep -q '^probe sqlview: ' "$log"; then
      read -r ex ey sx sy bottom rows height <<<"$(last_line 'probe sqlview: ')"
      if eval "$condition"; then return 0; fi
    fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$log")"
    sleep 0.1
  done
  fail "the SQL view never came to '$condition': $(last_line 'probe sqlview: ')"
}

open_sql_tab() {
  title=$(wait_for_line "probe title: ")
  wait_for_window "$(title_pattern "$title")" >/dev/null
  sleep 0.5
  read -r tx ty _ <<<"$(wait_for_line "probe tab SQL: ")"
  xdotool mousemove "$tx" "$ty" click 1
  wait_for_sqlview 'true'
  xdotool mousemove "$ex" "$ey" click 1
  sleep 0.3
}

run_text() {
  xdotool key ctrl+a
  xdotool type --delay 5 "$1"
  sleep 0.3
  screenshot "$output/sql-typed.png"
  xdotool key F5
}

start_probed_program probe "$db"
open_sql_tab
run_text "select * from t; insert into t values(5);"
wait_for_sqlview '[ "$rows" -ge 4 ] && [ "$bottom" -gt 0 ]'
[ "$bottom" -eq $((height / 2)) ] || fail "results $bottom high, not the remembered half of $height"
[ "$(sqlite_cli "$db" 'select count(*) from t')" = 5 ] || fail "the insert did not reach the file"
screenshot "$output/sql-results.png"
echo "results: $rows rows, $bottom of $height pixels; the file counts 5 rows"

# The results' popup Export > HTML, its options form and OK: Python's html.parser
# reads the grid's rows in the page.
html=$home/results.html
read -r gx gy <<<"$(wait_for_line "probe sqlgrid: ")"
open_popup_at "$gx" "$gy"
sleep 0.5
xdotool mousemove $(popup_entry Export)
entry=$(popup_entry "Export To HTML...")
sleep 0.5
xdotool mousemove $entry click 1
for _ in $(seq 100); do
  [ "$(last_line "probe modal: ")" = "HTML export options" ] && break
  sleep 0.1
done
[ "$(last_line "probe modal: ")" = "HTML export options" ] || fail "no HTML options form: $(last_line "probe modal: ")"
sleep 0.3
xdotool mousemove $(wait_for_line "probe modal edit 0: ") click 1
xdotool key ctrl+a
xdotool type --delay 10 "$html"
sleep 0.3
screenshot "$output/sql-export-html.png"
xdotool mousemove $(wait_for_line "probe modal button OK: ") click 1
for _ in $(seq 50); do
  [ -s "$html" ] && break
  sleep 0.2
done
[ -s "$html" ] || fail "no HTML file after OK: $(tail -n 5 "$log")"
xmllint --noout "$html" || fail "xmllint does not accept the page"
/usr/bin/python3 - "$html" "$rows" "$(sqlite_cli "$db" "select x from t order by rowid")" <<'PY' \
  || fail "the page's cells differ from the results"
import sys
from html.parser import HTMLParser
class Cells(HTMLParser):
    rows, cell = [], None
    def handle_starttag(self, tag, attrs):
        if tag == 'tr': self.rows.append([])
        if tag in ('td', 'th'): self.cell = ''
    def handle_endtag(self, tag):
        if tag in ('td', 'th'): self.rows[-1].append(self.cell); self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
p = Cells()
p.feed(open(sys.argv[1], encoding='utf-8').read())
want = [['x']] + [[v] for v in sys.argv[3].split()[:int(sys.argv[2])]]
assert p.rows == want, (p.rows, want)
print('html rows:', p.rows)
PY
# Back into the editor for the next script.
xdotool mousemove "$ex" "$ey" click 1
sleep 0.3

run_text "select 1; select nosuchcol from t;"
for _ in $(seq 100); do
  dialog=$(xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r w; do
    [ "$(xdotool getwindowname "$w")" != "$title" ] && echo "$w"; done | head -n1 || true)
  [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || fail "no error dialog"
sleep 0.5
screenshot "$output/sql-error-dialog.png"
xdotool key Return
sleep 0.8
xdotool key ctrl+c
sleep 0.3
copied=$(xclip -o -selection clipboard)
[ "$copied" = "nosuchcol" ] || fail "the clipboard holds '$copied', not nosuchcol ($(last_line 'probe sqlselection: '))"
screenshot "$output/sql-error-marked.png"
echo "error marked and copied: $copied"

# Drag the splitter 80 pixels up: the results grow and the height is stored.
xdotool mousemove "$sx" "$sy" mousedown 1 mousemove "$sx" $((sy - 40)) mousemove "$sx" $((sy - 80)) mouseup 1
dragged_from=$bottom
wait_for_sqlview '[ "$bottom" -gt "$dragged_from" ]'
dragged=$bottom
screenshot "$output/sql-splitter-dragged.png"
echo "splitter: $dragged_from -> $dragged"
stop_program

start_probed_program probe "$db"
open_sql_tab
run_text "select * from t;"
wait_for_sqlview '[ "$rows" -ge 5 ] && [ "$bottom" -gt 0 ]'
[ "$bottom" -eq "$dragged" ] || fail "after the restart the results are $bottom high, not $dragged"
screenshot "$output/sql-after-restart.png"
echo "after the restart: $bottom pixels"

# Types a fresh text into the editor, its caret at the end; Return between its lines.
retype() {
  local part first=1
  xdotool key ctrl+a BackSpace
  while IFS= read -r part; do
    [ "$first" = 1 ] || xdotool key Return
    first=0
    [ -z "$part" ] || xdotool type --delay 20 "$part"
  done <<<"$1"
}

# Pass, then the script to explain with the caret at its end and the line the
# statement before the caret begins on.
keys_and_plan() {
  local pass=$1 script=$2 line=$3
  wait_for_sqlview 'true'
  xdotool mousemove "$ex" "$ey" click 1
  sleep 0.3
  retype "SELECT * FROM cu"
  xdotool key ctrl+space
  wait_for_value "probe completion: " 1
  screenshot "$output/completion-$pass.png"
  xdotool key Down Return
  wait_for_value "probe completion: " closed
  wait_for_value "probe front sql text: " "SELECT * FROM customers"
  xdotool type --delay 20 " where id = 1 + "
  xdotool key ctrl+space
  for _ in $(seq 50); do
    [ "$(last_line 'probe completion: ')" != closed ] && break
    sleep 0.1
  done
  [ "$(last_line 'probe completion: ')" -gt 1 ] || fail "$pass: inside an expression the list shows '$(last_line 'probe completion: ')'"
  xdotool key Escape
  wait_for_value "probe completion: " closed
  wait_for_value "probe front sql text: " "SELECT * FROM customers where id = 1 +"
  retype "SELECT * FROM cu"
  xdotool key ctrl+space
  wait_for_value "probe completion: " 1
  xdotool key Tab
  wait_for_value "probe completion: " closed
  wait_for_value "probe front sql text: " "SELECT * FROM customers"
  echo "$pass: Down and Enter, Escape and Tab work the list"

  retype "$script"
  local from=$(($(wc -l <"$log") + 1))
  xdotool mousemove $(last_line 'probe sqlexplain: ') click 1
  for _ in $(seq 100); do
    # grep reads to the end: one that stops early could kill tail, and pipefail fail.
    tail -n +"$from" "$log" | grep "^probe plan: Plan for the statement at line $line | [1-9]" >/dev/null && break
    sleep 0.1
  done
  tail -n +"$from" "$log" | grep "^probe plan: Plan for the statement at line $line | [1-9]" >/dev/null \
    || fail "$pass: no plan with the caret after the ';': $(last_line 'probe plan: ')"
  sleep 0.3
  screenshot "$output/plan-$pass.png"
  echo "$pass: $(last_line 'probe plan: ')"
}

keys_and_plan "no-wm" "select * from t where x = 1;" 1
# The same under a window manager: the popup must not lose the keys to the frame.
start_window_manager "$output/openbox.txt"
# A click makes the framed window the active one.
wait_for_sqlview 'true'
for _ in $(seq 50); do
  xdotool mousemove "$ex" "$ey" click 1
  sleep 0.3
  xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -q 'window id' && break
done
xprop -root _NET_ACTIVE_WINDOW | grep -q 'window id' || fail "openbox made no window active"
keys_and_plan "openbox" "select 1;

select * from t where x = 1;

" 3
kill "$window_manager"
wait "$window_manager" 2>/dev/null || true

kill -TERM "$pid"
wait_for_exit "$pid" || true
