#!/usr/bin/env bash
# The completion popup on an SQL editor in a light and a dark skin: "select * from " and
# Ctrl+Space open it with the names of tables, views and databases; a screenshot of
# each, the popup's background checked in the pixels; then "Cu" narrows the list and
# Enter puts the table's name in the editor; inside an expression the whole list opens;
# Escape closes it, Down and Enter take the second item, Tab the one chosen. The editor
# takes dropped files as the SQL page's does; the dark pass runs under a window manager
# (openbox).
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

wait_for_line() {
  local log=$1 pattern=$2
  for _ in $(seq 150); do
    grep -q "$pattern" "$log" && return 0
    sleep 0.1
  done
  fail "no '$pattern' from the program: $(cat "$log")"
}

# The most frequent colour of a part of a screenshot, as #rrggbb; every stage reads its
# input to the end (a stage that stops early can kill the one before it with SIGPIPE).
main_colour() {
  convert "$1" -crop "$2" +repage -format %c histogram:info:- \
    | awk '$1 + 0 > most { most = $1 + 0; line = $0 } END { print line }' \
    | sed -n 's/.*\(#[0-9A-Fa-f]\{6\}\).*/\1/p' | tr 'A-F' 'a-f'
}

# Waits until F4 prints the line wanted.
wait_for_caret_line() {
  local log=$1 want=$2 what=$3 before got
  before=$(grep -c '^line=' "$log" || true)
  xdotool key F4
  for _ in $(seq 100); do
    [ "$(grep -c '^line=' "$log" || true)" -gt "$before" ] && break
    sleep 0.1
  done
  got=$(grep '^line=' "$log" | tail -n1 || true)
  [ "$got" = "line=$want" ] || fail "$what gave '$got', not 'line=$want'"
}

# Waits until the popup has opened (or closed) Count times in all.
wait_for_count() {
  local log=$1 pattern=$2 count=$3
  for _ in $(seq 100); do
    [ "$(grep -c "$pattern" "$log" || true)" -ge "$count" ] && return 0
    sleep 0.1
  done
  fail "'$pattern' came $(grep -c "$pattern" "$log" || true) times, not $count: $(tail -n 5 "$log")"
}

window_manager=
trap '[ -z "$window_manager" ] || kill "$window_manager" 2>/dev/null || true' EXIT
for skin in DeepWhite DeepBlack; do
  [ "$skin" = DeepWhite ] || start_window_manager "$output/openbox.txt"
  log=$output/$skin.txt
  "$program" "$skin" >"$log" 2>&1 &
  pid=$!
  id=$(wait_for_window "Completion check $skin")
  wait_for_line "$log" '^ready$'
  if [ -n "$window_manager" ]; then
    xdotool windowactivate --sync "$id" 2>/dev/null || xdotool mousemove 300 300 click 1
  else
    xdotool windowfocus --sync "$id"
  fi
  xdotool type --delay 40 "select * from "
  xdotool key --clearmodifiers ctrl+space
  wait_for_line "$log" '^popup='
  sleep 0.5
  screenshot "$output/completion-$skin.png"
  read -r shown x y width height paper < <(sed -n 's/^popup=//p' "$log" | head -n1)
  # archive, main, Customers, Orders, [Order Lines], archive.Orders2019, OpenOrders
  [ "$shown" -eq 7 ] || fail "$skin: the popup shows $shown items, not 7"
  [ "$width" -ge 500 ] || fail "$skin: the popup is $width pixels wide"
  seen=$(main_colour "$output/completion-$skin.png" "$((width - 24))x$((height - 8))+$((x + 4))+$((y + 4))")
  [ "$seen" = "$paper" ] || fail "$skin: the popup shows $seen most, its background is $paper"
  echo "$skin: $shown items at $x,$y ${width}x$height on $paper"

  xdotool type --delay 40 "Cu"
  sleep 0.3
  screenshot "$output/completion-$skin-filtered.png"
  xdotool key Return
  wait_for_caret_line "$log" "select * from Customers|" "$skin: Cu and Enter"
  echo "$skin: Cu and Enter inserted Customers"

  # Inside an expression every kind may follow: a long list, with its scroll bar.
  xdotool type --delay 40 " where id = 1 + "
  xdotool key --clearmodifiers ctrl+space
  for _ in $(seq 100); do
    [ "$(grep -c '^popup=' "$log" || true)" -ge 2 ] && break
    sleep 0.1
  done
  shown=$(sed -n 's/^popup=//p' "$log" | sed -n 2p | cut -d' ' -f1)
  [ "${shown:-0}" -gt 12 ] || fail "$skin: inside an expression the popup shows '${shown:-nothing}'"
  sleep 0.5
  screenshot "$output/completion-$skin-all.png"
  echo "$skin: inside an expression $shown items"

  xdotool key Escape
  wait_for_count "$log" '^closed$' 2
  wait_for_caret_line "$log" "select * from Customers where id = 1 + |" "$skin: Escape"
  xdotool key Return
  xdotool type --delay 40 "select * from O"
  xdotool key --clearmodifiers ctrl+space
  wait_for_count "$log" '^popup=' 3
  xdotool key Down Return
  wait_for_count "$log" '^closed$' 3
  wait_for_caret_line "$log" "select * from Orders|" "$skin: O, Down and Enter"
  xdotool key Return
  xdotool type --delay 40 "select * from cu"
  xdotool key --clearmodifiers ctrl+space
  wait_for_count "$log" '^popup=' 4
  xdotool key Tab
  wait_for_count "$log" '^closed$' 4
  wait_for_caret_line "$log" "select * from Customers|" "$skin: cu and Tab"
  echo "$skin: Escape closes, Down and Enter take Orders, Tab takes Customers${window_manager:+ (under openbox)}"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
