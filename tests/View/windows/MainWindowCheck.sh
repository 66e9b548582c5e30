#!/usr/bin/env bash
# The real program on a virtual screen with folders of its own: the main window shows
# its title, the menus File to Help, the toolbars, the theme selector, "Ready" and the
# SQLite library; View > Tree panel puts the focus in the tree; Escape leaves the window
# open; after the tree is widened, SIGTERM (twice) ends the program for the end of the
# session with exit code 0 and the new width saved.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

use_fresh_home "$output/home"

start_probed_program probe -ns

title=$(wait_for_line "probe title: ")
[[ $title == "Stelvane Orlith "*"(x64)" ]] || fail "title: $title"
menus=$(wait_for_line "probe menus: ")
[ "$menus" = "File,View,Database,Object,SQL,Transaction,Tools,Help" ] || fail "menus: $menus"
toolbars=$(wait_for_line "probe toolbars: ")
[ -n "$toolbars" ] || fail "no toolbars"
theme=$(wait_for_line "probe theme: ")
[[ $theme == "Theme "*" [Light,Dark,System]" ]] || fail "theme selector: $theme"
[ "$(wait_for_line "probe panel0: ")" = "Ready" ] || fail "panel 0: $(wait_for_line "probe panel0: ")"
driver=$(wait_for_line "probe driver: ")
[[ $driver == "SQLite library: "* ]] || fail "driver label: $driver"
grep -q 'EBindingException\|does not exist in class\|Method not found' "$log" && fail "a binding failed: $(cat "$log")"
echo "title: $title"; echo "menus: $menus"; echo "toolbars: $toolbars"; echo "theme: $theme"; echo "driver: $driver"

id=$(wait_for_window "$(title_pattern "$title")")
sleep 0.5
screenshot "$output/main-window.png"

# View > Tree panel: the first entry of the View menu.
read -r vx vy <<<"$(wait_for_line "probe menu View: ")"
xdotool mousemove "$vx" "$vy" click 1
sleep 0.5
screenshot "$output/view-menu.png"
xdotool key Down Return
wait_for_value "probe focus: " "Tree"

xdotool windowfocus --sync "$id" || true
xdotool key Escape
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "Escape closed the main window: $(cat "$log")"
[ "$(xwininfo -id "$id" | sed -n 's/^ *Map State: //p')" = "IsViewable" ] || fail "Escape unmapped the main window"

# Help > About (the menu's last entry) shows the about card; Escape closes it.
read -r hx hy <<<"$(wait_for_line "probe menu Help: ")"
xdotool mousemove "$hx" "$hy" click 1
sleep 0.5
xdotool key Up Return
card=""
for _ in $(seq 50); do
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
    [ "$(window_geometry "$w" | cut -d' ' -f3-)" = "462 342" ] && card=$w
  done
  [ -n "$card" ] && break
  sleep 0.1
done
[ -n "$card" ] || fail "Help > About showed no 462x342 card"
sleep 0.3
screenshot "$output/about-from-help.png"
xdotool windowfocus --sync "$card" || true
xdotool key Escape
for _ in $(seq 50); do
  [ "$(xwininfo -id "$card" 2>/dev/null | sed -n 's/^ *Map State: //p')" != "IsViewable" ] && break
  sleep 0.1
done
[ "$(xwininfo -id "$card" 2>/dev/null | sed -n 's/^ *Map State: //p')" != "IsViewable" ] || fail "Escape left the about card open"
kill -0 "$pid" 2>/dev/null || fail "closing the about card ended the program: $(cat "$log")"
echo "Help > About: a 462x342 card, closed by Escape"

# Widen the tree by dragging the splitter.
width=$(wait_for_line "probe tree: ")
read -r sx sy <<<"$(wait_for_line "probe splitter: ")"
xdotool mousemove "$sx" "$sy" mousedown 1 mousemove $((sx + 60)) "$sy" mousemove $((sx + 120)) "$sy" mouseup 1
for _ in $(seq 50); do
  now=$(grep '^probe tree: ' "$log" | tail -n1 | sed 's/^probe tree: //')
  [ "$now" != "$width" ] && break
  sleep 0.1
done
[ "$now" != "$width" ] || fail "the splitter did not widen the tree ($width)"
screenshot "$output/wider-tree.png"
echo "tree: $width -> $now"

# The end of the session: SIGTERM, and a second one while it is handled.
kill -TERM "$pid"
kill -TERM "$pid" 2>/dev/null || true
status=0
wait_for_exit "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit code $status after SIGTERM: $(cat "$log")"
diag=$(find "$XDG_DATA_HOME" -name '*.log' -path '*Diagnostics*' | head -n1)
[ -n "$diag" ] || fail "no diagnostics log"
[ "$(grep -c 'Session ending: closing' "$diag")" -eq 1 ] || fail "not one 'Session ending': $(cat "$diag")"
grep -q 'Program stopping for the end of the session' "$diag" || fail "no end-of-session stop: $(cat "$diag")"
grep -q 'Program stopping normally' "$diag" && fail "the normal shutdown ran: $(cat "$diag")"
settings=$(find "$XDG_DATA_HOME" -name Settings.json | head -n1)
grep -q "TreeWidth=$now" "$settings" || fail "Settings.json lacks TreeWidth=$now: $(grep -o 'TreeWidth[^,]*' "$settings" || true)"
echo "SIGTERM: exit 0, one session end, TreeWidth=$now saved"
