#!/usr/bin/env bash
# The query builder in the real program: View > SQL builder tab opens the page on the
# database from the command line; two tables come from its schema tree by double
# click, a join is dragged from customer.id to orders.cust, two columns are ticked;
# the page's SQL gives the sqlite3 shell's rows of the same join written by hand, and
# Build SQL from a table's context menu opens a new SQL tab holding that SQL; the join's
# line has a menu with the page's three entries too, and Build and Execute SQL from it
# shows the join's rows in the SQL page.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

use_fresh_home "$output/home"
database=$home/shop.db
sqlite_cli "$database" "create table customer(id integer primary key, name text);
  create table orders(id integer primary key, cust integer, amount real);
  insert into customer values(1, 'Ann'), (2, 'Bob'), (3, 'Cy');
  insert into orders values(10, 1, 4.5), (11, 1, 9), (12, 2, 12);"

start_probed_program probe "$database"

# The builder's own menus print their entries as "probe builder menu <entry>: x y".
builder_menu_entry() { wait_for_line "probe builder menu $1: " "$popup_from"; }

focus_main_window
wait_for_line "probe database: Database: shop" >/dev/null

# View > the last entry, "SQL builder tab".
view_menu=$(wait_for_line "probe view menu: ")
xdotool mousemove $view_menu click 1
sleep 0.5
xdotool key Up Return
object=$(wait_for_line "probe builder object customer: ")
xdotool mousemove $object click --repeat 2 --delay 120 1
object=$(wait_for_line "probe builder object orders: ")
xdotool mousemove $object click --repeat 2 --delay 120 1

read -r fx fy _ < <(wait_for_line "probe builder column customer.id: ")
read -r tx ty _ < <(wait_for_line "probe builder column orders.cust: ")
xdotool mousemove "$fx" "$fy" mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove $((fx + (tx - fx) * step / 10)) $((fy + (ty - fy) * step / 10))
  sleep 0.05
done
sleep 0.2
xdotool mouseup 1
read -r _ _ cx cy < <(wait_for_line "probe builder column customer.name: ")
xdotool mousemove "$cx" "$cy" click 1
read -r _ _ cx cy < <(wait_for_line "probe builder column orders.amount: ")
xdotool mousemove "$cx" "$cy" click 1

sql=
for _ in $(seq 100); do
  sql=$(grep "^probe builder sql: " "$log" | tail -n1 | sed 's/^probe builder sql: //' || true)
  grep -qi "join" <<<"$sql" && grep -qi "amount" <<<"$sql" && break
  sleep 0.1
done
grep -qi "join" <<<"$sql" || fail "no join in the page's SQL: $sql"
sleep 0.5
screenshot "$output/builder.png"
echo "page SQL: $sql"
by_hand=$(sqlite_cli "$database" "select c.name, o.amount from customer c join orders o on c.id = o.cust;")
built=$(sqlite_cli "$database" "$sql")
[ "$built" = "$by_hand" ] || fail "the page's SQL gives '$built', the hand-written join '$by_hand'"

# Build SQL from the customer table's context menu.
table=$(wait_for_line "probe builder table customer: ")
open_popup_at $table
item=$(builder_menu_entry "Build SQL")
sleep 0.3
screenshot "$output/context-menu.png"
xdotool mousemove $item click 1
text=
for _ in $(seq 100); do
  text=$(grep "^probe front sql text: " "$log" | tail -n1 | sed 's/^probe front sql text: //' || true)
  [ -n "$text" ] && break
  sleep 0.1
done
[ "$(tr -s ' ' <<<"$text")" = "$(tr -s ' ' <<<"$sql")" ] || fail "the new SQL tab holds '$text', not '$sql'"
sleep 0.5
screenshot "$output/sql-tab.png"
echo "SQL tabs: $(wait_for_line "probe sql tabs: ")"

# Back on the builder: the join's line, Build and Execute SQL.
read -r bx by _ < <(wait_for_line "probe tab SQL builder: ")
xdotool mousemove "$bx" "$by" click 1
link=$(wait_for_line "probe builder link 0: ")
sleep 0.5
open_popup_at $link
item=$(builder_menu_entry "Build and Execute SQL")
for entry in "Remove join" "Build SQL" "Rearrange layout"; do
  tail -n +"$popup_from" "$log" | grep "^probe builder menu $entry: " >/dev/null || fail "the join's menu has no '$entry'"
done
sleep 0.3
screenshot "$output/link-menu.png"
rows_before=$(grep -c '^probe sqlview: ' "$log" || true)
xdotool mousemove $item click 1
rows=
for _ in $(seq 100); do
  if [ "$(grep -c '^probe sqlview: ' "$log" || true)" -gt "$rows_before" ]; then
    read -r _ _ _ _ bottom rows _ <<<"$(grep '^probe sqlview: ' "$log" | tail -n1 | sed 's/^probe sqlview: //')"
    [ "$rows" = "$(wc -l <<<"$by_hand")" ] && [ "$bottom" -gt 0 ] && break
  fi
  sleep 0.1
done
[ "$rows" = "$(wc -l <<<"$by_hand")" ] || fail "Build and Execute SQL shows '${rows:-no}' rows, the join has $(wc -l <<<"$by_hand")"
sleep 0.5
screenshot "$output/executed.png"
echo "Build and Execute SQL: $rows rows in $(wait_for_line "probe sql tabs: " "$popup_from")"

kill -TERM "$pid"
wait_for_exit "$pid" || true
