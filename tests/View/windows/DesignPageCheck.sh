#!/usr/bin/env bash
# The real program on a virtual screen: a first run selects table t and the Design tab;
# the second run, started on the file, comes back to them and shows t's form. Switching
# Strict on shows the STRICT lines in the form's message box and leaves Apply disabled;
# on table u, whose columns all have STRICT types, the same switch enables Apply, and
# Apply writes the change to the file. View v and virtual table r show their designers.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

use_fresh_home "$output/home"

db=$output/shop.db
rm -f "$db"
sqlite_cli "$db" "create table t(id integer primary key, name text, note);
  create table u(id integer primary key, name text);
  create view v as select id, name from t;
  create virtual table r using rtree(id, x0, x1);"

click() { xdotool mousemove "$1" "$2" click 1; sleep 0.6; }
# Clicks the node, after opening the database's node and its tables until it shows.
click_node() {
  local at
  show_tree_nodes shop "$1"
  at=$(wait_for_line "probe node $1: ")
  click $at
}

# First run: the user picks t and the Design tab.
start_probed_program probe "$db"
wait_for_main_window >/dev/null
click_node t
tab=$(wait_for_line "probe tab Design: ")
read -r tx ty _ <<<"$tab"
click "$tx" "$ty"
wait_for_line "probe design TableDesign: " >/dev/null
grep -q 'EBindingException\|does not exist in class\|Method not found' "$log" && fail "a binding failed: $(cat "$log")"
stop_program

# Second run: the design page of t is back without a click.
start_probed_program probe "$db"
wait_for_main_window >/dev/null
line=$(wait_for_match "probe design TableDesign: " '^strict [0-9]+ [0-9]+ apply [0-9]+ [0-9]+ off$')
read -r _ sx sy _ ax ay _ <<<"$line"
sleep 0.5
screenshot "$output/design-restored.png"

click "$sx" "$sy"
messages=$(wait_for_match "probe designmsg: " 'STRICT table')
[[ $messages == *"Column note has no type. A STRICT table accepts only ANY, BLOB, INT, INTEGER, REAL, TEXT."* ]] \
  || fail "message box: $messages"
wait_for_match "probe design TableDesign: " ' off$' >/dev/null
screenshot "$output/design-strict-errors.png"
echo "messages: $messages"

click "$sx" "$sy" # back to the stored design, so that nothing is pending
click_node u
line=$(wait_for_match "probe design TableDesign: " '^strict [0-9]+ [0-9]+ apply [0-9]+ [0-9]+ off$')
read -r _ sx sy _ ax ay _ <<<"$line"
click "$sx" "$sy"
wait_for_match "probe design TableDesign: " ' on$' >/dev/null
screenshot "$output/design-strict-valid.png"
click "$ax" "$ay"
schema=
for _ in $(seq 50); do
  schema=$(sqlite_cli "$db" ".schema u")
  [[ $schema == *STRICT* ]] && break
  sleep 0.2
done
[[ $schema == *STRICT* ]] || fail "Apply did not reach the file: $schema"
screenshot "$output/design-applied.png"
echo "schema: $schema"

click_node v
wait_for_line "probe design ViewDesign: " >/dev/null
sleep 0.5
screenshot "$output/design-view.png"
click_node r
wait_for_line "probe design VirtualTableDesign: " >/dev/null
sleep 0.5
screenshot "$output/design-virtual-table.png"
grep -q 'EBindingException\|does not exist in class\|Method not found' "$log" && fail "a binding failed: $(cat "$log")"
stop_program
