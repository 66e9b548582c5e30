#!/usr/bin/env bash
# The value inspector and the numeric editor in the real program: a table's cell on the
# Data tab, its context menu's Editors entries; the inspector stores an integer typed on,
# confirmed with Enter, and the shell reads it back; the numeric editor opens with its
# keypad down.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

use_fresh_home "$output/home"
database=$home/cells.db3
# j holds the JSONB of {"a":1} as SQLite 3.45 and later write it; the shell here is older.
sqlite_cli "$database" "create table t(id integer primary key, c, j);
  insert into t values (1, 7, x'4C17611331'), (2, 8, null);"

start_probed_program probe "$database"
focus_main_window
show_tree_nodes cells t
open_node_tab t Data

open_editor() {
  local column=$1 entry=$2
  sleep 2 # the grid's columns settle after a refresh
  cell=$(wait_for_line "probe datacell $column: ")
  xdotool mousemove $cell click 1
  sleep 0.5
  open_popup_at $cell
  choose_popup_entry Editors
  sleep 0.5
  choose_popup_entry "$entry"
}

# The inspector on the JSONB cell shows its JSON panel; Escape closes it.
open_editor j "Value Inspector"
for _ in $(seq 150); do
  grep -q '^probe inspector: .* json BLOB$' "$log" && break
  sleep 0.1
done
grep -q '^probe inspector: .* json BLOB$' "$log" || fail "no JSON panel: $(grep '^probe inspector' "$log" || true)"
sleep 0.3
screenshot "$output/inspector-jsonb.png"
xdotool key Escape
sleep 1

# The inspector on c: a digit typed on, Apply, Enter on the question.
open_editor c "Value Inspector"
for _ in $(seq 150); do
  grep -q '^probe inspector: .* nojson INTEGER$' "$log" && break
  sleep 0.1
done
read -r mx my ax ay json class <<<"$(wait_for_line "probe inspector: ")"
[ "$json" = "nojson" ] || fail "a JSON panel for 7"
[ "$class" = "INTEGER" ] || fail "the inspector shows the class '$class' for 7"
screenshot "$output/inspector.png"
xdotool mousemove "$mx" "$my" click 1
# Typed on after the 7: a cleared editor would leave INTEGER for TEXT on the way.
xdotool key ctrl+End
xdotool type --delay 20 "2"
sleep 0.5
screenshot "$output/inspector-typed.png"
xdotool mousemove "$ax" "$ay" click 1
question=$(wait_for_line "probe message: ")
[[ "$question" == "Store this value as INTEGER?"* ]] || fail "the question reads '$question'"
screenshot "$output/inspector-question.png"
xdotool key Return
for _ in $(seq 150); do
  # A read that still finds the file busy after the shell's wait is only tried again.
  stored=$(sqlite_cli "$database" "select typeof(c) || '|' || c from t order by id" | tr '\n' ' ') || stored=busy
  [ "$stored" = "integer|72 integer|8 " ] && break
  sleep 0.1
done
[ "$stored" = "integer|72 integer|8 " ] || fail "the file holds '$stored'"
echo "stored: $stored"

# The numeric editor on the same cell: it opens with the keypad down; Escape twice
# leaves the cell as it was.
open_editor c "Numeric Editor"
for _ in $(seq 150); do
  grep -q '^probe calc: .* keypad$' "$log" && break
  sleep 0.1
done
grep -q '^probe calc: .* keypad$' "$log" || fail "the keypad never dropped down: $(grep '^probe calc' "$log" || true)"
sleep 0.3
screenshot "$output/numeric-editor.png"
xdotool key Escape
sleep 0.3
xdotool key Escape
sleep 0.5
left=$(sqlite_cli "$database" "select c from t where id = 1") || fail "the shell could not read the cell"
[ "$left" = "72" ] || fail "the numeric editor changed the cell to '$left'"

stop_program
