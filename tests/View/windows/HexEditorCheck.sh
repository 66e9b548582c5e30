#!/usr/bin/env bash
# The real program on a virtual screen over a file the sqlite3 shell made, whose first
# row holds a megabyte of random bytes: Data tab, the first cell's popup menu, Editors >
# Hex Editor opens the hex editor; a typed byte and OK, then a move to the second row
# posts it, and the shell finds that byte first, the rest of the value unchanged. Then a
# view SQLite refuses to read, chosen in the tree, leaves the data page with SQLite's
# error in a message, as the shell and the SQL page say it, and in the diagnostics log.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

use_fresh_home "$output/home"

db=$output/blob.db
rm -f "$db"
sqlite_cli "$db" "create table t(id integer primary key, b blob);
  insert into t(b) values (randomblob(1048576)), (x'00');
  create view loader as select load_extension('nosuch') as x;"
shell_error=$(sqlite_cli "$db" "select * from loader" 2>&1 || true)
grep -q "unsafe use of load_extension()" <<<"$shell_error" || fail "the shell reads the view: $shell_error"
export JORV_DIAG_DIR=$output/diagnostics
first=$(sqlite_cli "$db" "select hex(substr(b, 1, 1)) from t where id = 1")
rest=$(sqlite_cli "$db" "select hex(substr(b, 2)) from t where id = 1")
typed=AB
[ "$first" = AB ] && typed=CD

start_probed_program probe "$db"


focus_main_window
database_node=$(wait_for_line "probe node blob: ")
show_tree_nodes blob t
open_node_tab t Data
cells=""
for _ in $(seq 100); do
  cells=$(grep '^probe datacells: ' "$log" | tail -n1 | sed 's/^probe datacells: //' || true)
  [ "$(wc -w <<<"$cells")" -ge 4 ] && break
  sleep 0.1
done
read -r c1x c1y c2x c2y <<<"$cells"
[ -n "${c2y:-}" ] || fail "the data page shows no two rows: $(tail -n 20 "$log")"
xdotool mousemove "$c1x" "$c1y" click 1
sleep 0.5
open_popup_at "$c1x" "$c1y"
choose_popup_entry Editors
read -r hx hy <<<"$(popup_entry "Hex Editor")"
screenshot "$output/editors-menu.png"
xdotool mousemove "$hx" "$hy" click 1

read -r dx dy ox oy caption <<<"$(wait_for_line "probe hexeditor: ")"
[ "$caption" = "Hex Editor: b" ] || fail "the hex editor is captioned '$caption'"
sleep 0.5
xdotool mousemove "$dx" "$dy" click 1
xdotool type --delay 100 "$typed"
sleep 0.5
screenshot "$output/hex-editor.png"
xdotool mousemove "$ox" "$oy" click 1
sleep 1
# Moving to the next row posts the edit.
xdotool mousemove "$c2x" "$c2y" click 1
stored=""
for _ in $(seq 50); do
  stored=$(sqlite_cli "$db" "select hex(substr(b, 1, 1)) || ' ' || length(b) from t where id = 1" 2>/dev/null || true)
  [ "$stored" = "$typed 1048576" ] && break
  sleep 0.2
done
[ "$stored" = "$typed 1048576" ] || fail "the file holds '$stored' first, not '$typed 1048576'"
[ "$(sqlite_cli "$db" "select hex(substr(b, 2)) from t where id = 1")" = "$rest" ] || fail "bytes other than the first changed"
screenshot "$output/posted.png"
echo "byte 0: $first -> $typed, length 1048576, the rest unchanged"

for _ in $(seq 20); do
  node_shown loader && break
  xdotool mousemove $database_node click 1
  sleep 0.3
  xdotool key asterisk
  sleep 1.2
done
read -r vx vy <<<"$(wait_for_line "probe node loader: ")"
xdotool mousemove "$vx" "$vy" click 1
message=$(wait_for_line "probe message: ")
sleep 0.5
screenshot "$output/unreadable-view.png"
[[ "$message" == "unsafe use of load_extension()"* ]] || fail "the data page says '$message'"
grep -rqsF "The data page could not open [loader]: unsafe use of load_extension()" "$JORV_DIAG_DIR" \
  || fail "the diagnostics log does not say why the view did not open"
xdotool key Return
echo "the view: $message, logged"

stop_program
