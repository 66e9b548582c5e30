#!/usr/bin/env bash
# Two tables selected in the real program's schema tree, deleted with Del and Enter:
# the child goes before its parent, a third table stays, and the shell agrees. The Design
# tab shows the current table while it goes, and so it does for a table of a database
# attached on the SQL page when DETACH DATABASE runs there: neither leaves a modified
# design behind, and the tree and Execute SQL stay usable.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

use_fresh_home "$output/home"
database=$home/shop.db3
sqlite_cli "$database" "create table parent(id integer primary key);
  create table child(id integer primary key, p references parent(id));
  create table keep(x); insert into parent values (1); insert into child values (1, 1);"
other=$home/other.db3
sqlite_cli "$other" "create table far(y); insert into far values (7);"

start_probed_program probe "$database"

state() { last_line "probe window state: "; }
# Waits until the window's state settles on the expected one.
wait_for_state() {
  local want=$1
  for _ in $(seq 50); do
    [ "$(state)" = "$want" ] && return 0
    sleep 0.1
  done
  fail "window state '$(state)', expected '$want' (status: $(grep '^probe run status' "$log" | tail -n1))"
}
tab_at() { read -r x y _ <<<"$(wait_for_line "probe tab $1: ")"; echo "$x $y"; }

focus_main_window
show_tree_nodes shop child parent

# The designer shows the current table while the tables are deleted.
xdotool mousemove $(wait_for_line "probe node parent: ") click 1
sleep 0.3
xdotool mousemove $(tab_at Design) click 1
sleep 0.5
# The parent first, then the child with Ctrl: both selected, the child current.
xdotool mousemove $(wait_for_line "probe node parent: ") click 1
sleep 0.3
xdotool mousemove $(wait_for_line "probe node child: ") keydown ctrl click 1 keyup ctrl
sleep 0.8
xdotool key Delete
sleep 1.5
screenshot "$output/question.png"
echo "question: Delete selected objects? (question.png)"
xdotool key Return
# The program may hold the file while it deletes: the shell waits for it, and a read
# that still finds it busy is only tried again.
for _ in $(seq 50); do
  tables=$(sqlite_cli -cmd '.timeout 5000' "$database" .tables 2>/dev/null | tr -s ' \n' ' ' | sed 's/ $//') || tables=busy
  [ "$tables" = "keep" ] && break
  sleep 0.2
done
[ "$tables" = "keep" ] || fail "the shell lists '$tables'"
sleep 0.5
screenshot "$output/deleted.png"
echo "tables left: $tables"
wait_for_state "design clean tree enabled execute disabled detach disabled"
echo "after Delete: $(state) (deleted.png)"

# A database attached on the SQL page, one of its tables designed, then detached there.
xdotool mousemove $(tab_at SQL) click 1
sleep 0.5
xdotool type --delay 20 "attach '$other' as aux;"
xdotool key F5
for _ in $(seq 50); do node_shown aux.far && break; sleep 0.1; done
node_shown aux.far || fail "the attached table never showed: $(grep '^probe node' "$log")"
xdotool mousemove $(wait_for_line "probe node aux.far: ") click 1
sleep 0.5
xdotool mousemove $(tab_at Design) click 1
sleep 0.8
xdotool mousemove $(tab_at SQL) click 1
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 20 "detach database aux;"
xdotool key F5
wait_for_state "design clean tree enabled execute enabled detach disabled"
sleep 0.5
screenshot "$output/detached.png"
echo "after DETACH: $(state) (detached.png)"

kill -TERM "$pid"
wait_for_exit "$pid" || true
