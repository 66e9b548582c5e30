#!/usr/bin/env bash
# The real program on a virtual screen: a first run selects table t and the Design tab;
# the second run, started on the file, comes back to them and shows t's form. Switching
# Strict on shows the STRICT lines in the form's message box and leaves Apply disabled;
# on table u, whose columns all have STRICT types, the same switch enables Apply, and
# Apply writes the change to the file. View v and virtual table r show their designers.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

home=$output/home
rm -rf "$home"
mkdir -p "$home"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

db=$output/shop.db
rm -f "$db"
sqlite_cli "$db" "create table t(id integer primary key, name text, note);
  create table u(id integer primary key, name text);
  create view v as select id, name from t;
  create virtual table r using rtree(id, x0, x1);"

log=$output/run.txt
pid=
start() {
  : >"$log"
  STELVANE_TEST_HOOKS=probe "$program" "$db" >"$log" 2>&1 &
  pid=$!
}
wait_for_line() {
  local prefix=$1
  for _ in $(seq 300); do
    if grep -q "^$prefix" "$log"; then grep "^$prefix" "$log" | tail -n1 | sed "s/^$prefix//"; return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$log")"
    sleep 0.1
  done
  fail "no line '$prefix' in: $(cat "$log")"
}
# Waits until the last line with the prefix matches the pattern; prints it.
wait_for_match() {
  local prefix=$1 pattern=$2 line=
  for _ in $(seq 100); do
    line=$(grep "^$prefix" "$log" | tail -n1 | sed "s/^$prefix//")
    if [[ $line =~ $pattern ]]; then echo "$line"; return 0; fi
    sleep 0.1
  done
  fail "'$prefix' does not match '$pattern': $line"
}
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.6; }
node_shown() { grep -q "^probe node $1: " "$log"; }
# Clicks the node, after opening the database's node and its tables until it shows.
click_node() {
  local name=$1 at
  for _ in $(seq 20); do
    node_shown "$name" && break
    at=$(wait_for_line "probe node shop: ")
    xdotool mousemove $at click 1
    sleep 0.3
    xdotool key asterisk
    sleep 1.2
    if node_shown Tables; then
      at=$(wait_for_line "probe node Tables: ")
      xdotool mousemove $at click 1
      sleep 0.3
      xdotool key asterisk
      sleep 1.2
    fi
  done
  node_shown "$name" || fail "node $name never showed: $(grep '^probe node' "$log")"
  at=$(wait_for_line "probe node $name: ")
  click $at
}
stop() {
  kill -TERM "$pid"
  local status=0
  wait_for_exit "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "exit code $status after SIGTERM: $(tail -n 20 "$log")"
}

# First run: the user picks t and the Design tab.
start
title=$(wait_for_line "probe title: ")
wait_for_window "$(sed 's/[][().*^$+?{}|\\]/\\&/g' <<<"$title")" >/dev/null
click_node t
tab=$(wait_for_line "probe tab Design: ")
read -r tx ty _ <<<"$tab"
click "$tx" "$ty"
wait_for_line "probe design TableDesign: " >/dev/null
grep -q 'EBindingException\|does not exist in class\|Method not found' "$log" && fail "a binding failed: $(cat "$log")"
stop

# Second run: the design page of t is back without a click.
start
title=$(wait_for_line "probe title: ")
wait_for_window "$(sed 's/[][().*^$+?{}|\\]/\\&/g' <<<"$title")" >/dev/null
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
stop
