#!/usr/bin/env bash
# The image editor in the real program over a PNG that ImageMagick drew and the sqlite3
# shell stored with readfile(): Data tab, the cell's popup menu, Editors > Image Editor
# shows the picture with its format and size; cleared and cancelled, the shell reads the
# same bytes; cleared again with OK and a move to the next row, the cell is NULL.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

use_fresh_home "$output/home"
picture=$home/picture.png
convert -size 160x120 gradient:red-blue -fill yellow -draw "circle 80,60 80,30" "$picture"
database=$home/pictures.db3
(cd "$home" && sqlite_cli "$database" "create table t(id integer primary key, b blob);
  insert into t values (1, readfile('picture.png')), (2, x'00');")
stored_bytes="select length(b) || ' ' || hex(b) from t where id = 1"
before=$(sqlite_cli "$database" "$stored_bytes")
[ "$before" = "$(stat -c %s "$picture") $(xxd -p "$picture" | tr -d '\n' | tr a-f A-F)" ] \
  || fail "the shell stored other bytes than the PNG's"

start_probed_program probe "$database"

focus_main_window
show_tree_nodes pictures t
open_node_tab t Data

open_image_editor() {
  sleep 2 # the grid's columns settle after a refresh
  cell=$(wait_for_line "probe datacell b: ")
  xdotool mousemove $cell click 1
  sleep 0.5
  open_popup_at $cell
  choose_popup_entry Editors
  sleep 0.5
  choose_popup_entry "Image Editor"
  shown=$(wait_for_match "probe imagestatus: " '^\|b\|160x120\|PNG\|[0-9]+%$')
  read -r clx cly okx oky cax cay ok caption <<<"$(wait_for_line "probe imageeditor: ")"
  [ "$caption" = "Image Editor: b" ] || fail "the image editor is captioned '$caption'"
  [ "$ok" = off ] || fail "OK is enabled on an unchanged picture"
  echo "shown: $shown" >&2
}

clear_picture() {
  xdotool mousemove "$clx" "$cly" click 1
  wait_for_match "probe imagestatus: " '^Modified\|b\|\|\|$' >/dev/null
  # Without a picture the title is the field's name alone.
  wait_for_match "probe imageeditor: " ' on b$' >/dev/null
}

# Shown, cleared and cancelled: the cell keeps its bytes.
open_image_editor
sleep 0.5
screenshot "$output/image-editor.png"
clear_picture
sleep 0.3
screenshot "$output/image-cleared.png"
xdotool mousemove "$cax" "$cay" click 1
sleep 1
# A move to the next row would post a change the editor left behind.
read -r c2x c2y <<<"$(wait_for_line "probe datacells: " | cut -d' ' -f3,4)"
xdotool mousemove "$c2x" "$c2y" click 1
sleep 1
[ "$(sqlite_cli "$database" "$stored_bytes")" = "$before" ] || fail "Cancel changed the cell: $(sqlite_cli "$database" "select length(b), typeof(b) from t where id = 1")"
echo "cancelled: the cell keeps its $(cut -d' ' -f1 <<<"$before") bytes"

# Cleared with OK: once the row is left, the cell is NULL.
xdotool mousemove $(wait_for_line "probe datacell b: ") click 1
open_image_editor
clear_picture
xdotool mousemove "$okx" "$oky" click 1
sleep 1
xdotool mousemove "$c2x" "$c2y" click 1
stored=""
for _ in $(seq 50); do
  stored=$(sqlite_cli "$database" "select typeof(b) from t where id = 1" 2>/dev/null || true)
  [ "$stored" = null ] && break
  sleep 0.2
done
[ "$stored" = null ] || fail "the cleared cell holds a $stored"
[ "$(sqlite_cli "$database" "select hex(b) from t where id = 2")" = 00 ] || fail "the second row changed"
sleep 0.5
screenshot "$output/cleared-posted.png"
echo "cleared with OK: the cell is NULL"

stop_program
