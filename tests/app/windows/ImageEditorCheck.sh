#!/usr/bin/env bash
# The image editor in the real program over a PNG that ImageMagick drew and the sqlite3
# shell stored with readfile(): Data tab, the cell's popup menu, Editors > Image Editor
# shows the picture with its format and size; cleared and cancelled, the shell reads the
# same bytes; cleared again with OK and a move to the next row, the cell is NULL.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

home=$output/home
rm -rf "$home"
mkdir -p "$home"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
picture=$home/picture.png
convert -size 160x120 gradient:red-blue -fill yellow -draw "circle 80,60 80,30" "$picture"
database=$home/pictures.db3
(cd "$home" && sqlite_cli "$database" "create table t(id integer primary key, b blob);
  insert into t values (1, readfile('picture.png')), (2, x'00');")
stored_bytes="select length(b) || ' ' || hex(b) from t where id = 1"
before=$(sqlite_cli "$database" "$stored_bytes")
[ "$before" = "$(stat -c %s "$picture") $(xxd -p "$picture" | tr -d '\n' | tr a-f A-F)" ] \
  || fail "the shell stored other bytes than the PNG's"

log=$output/run.txt
STELVANE_TEST_HOOKS=probe "$program" "$database" >"$log" 2>&1 &
pid=$!

wait_for_line() {
  local prefix=$1
  for _ in $(seq 300); do
    if grep -q "^$prefix" "$log"; then grep "^$prefix" "$log" | tail -n1 | sed "s/^$prefix//"; return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$log")"
    sleep 0.1
  done
  fail "no line '$prefix' in: $(cat "$log")"
}
# Waits (up to 10 s) until the last line with the prefix matches the pattern; prints it.
wait_for_match() {
  local prefix=$1 pattern=$2 have=""
  for _ in $(seq 100); do
    have=$(grep "^$prefix" "$log" | tail -n1 | sed "s/^$prefix//" || true)
    if [[ "$have" =~ $pattern ]]; then echo "$have"; return 0; fi
    sleep 0.1
  done
  fail "'$prefix' reads '$have', which does not match '$pattern'"
}
node_shown() { grep -q "^probe node $1: " "$log"; }
popup_entry() { read -r x y _ <<<"$(wait_for_line "probe popup $1: ")"; echo "$x $y"; }

title=$(wait_for_line "probe title: ")
id=$(wait_for_window "$(sed 's/[][().*^$+?{}|\\]/\\&/g' <<<"$title")")
xdotool windowfocus --sync "$id" || true
database_node=$(wait_for_line "probe node pictures: ")
for _ in $(seq 20); do
  node_shown t && break
  xdotool mousemove $database_node click 1
  sleep 0.3
  xdotool key asterisk
  sleep 1.2
  if node_shown Tables; then
    xdotool mousemove $(wait_for_line "probe node Tables: ") click 1
    sleep 0.3
    xdotool key asterisk
    sleep 1.2
  fi
done
node_shown t || fail "the table never showed: $(grep '^probe node' "$log")"
xdotool mousemove $(wait_for_line "probe node t: ") click 1
sleep 0.5
read -r tx ty _ <<<"$(wait_for_line "probe tab Data: ")"
xdotool mousemove "$tx" "$ty" click 1

open_image_editor() {
  sleep 2 # the grid's columns settle after a refresh
  cell=$(wait_for_line "probe datacell b: ")
  xdotool mousemove $cell click 1
  sleep 0.5
  xdotool mousemove $cell click 3
  xdotool mousemove $(popup_entry Editors) click 1
  sleep 0.5
  xdotool mousemove $(popup_entry "Image Editor") click 1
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

kill -TERM "$pid"
status=0
wait_for_exit "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit code $status after SIGTERM: $(tail -n 20 "$log")"
