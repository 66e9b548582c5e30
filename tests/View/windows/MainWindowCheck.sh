#!/usr/bin/env bash
# The real program on a virtual screen with folders of its own: the main window shows
# its title, the menus File to Help, the toolbars, the theme selector, "Ready" and the
# SQLite library; View > Tree panel puts the focus in the tree; Escape leaves the window
# open; after the tree is widened, SIGTERM (twice) ends the program for the end of the
# session with exit code 0 and the new width saved.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

home=$output/home
mkdir -p "$home"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

log=$output/run.txt
STELVANE_TEST_HOOKS=probe "$program" -ns >"$log" 2>&1 &
pid=$!

# Waits for the program's line that starts with the text; prints the rest of the last one.
wait_for_line() {
  local prefix=$1
  for _ in $(seq 300); do
    if grep -q "^$prefix" "$log"; then grep "^$prefix" "$log" | tail -n1 | sed "s/^$prefix//"; return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$log")"
    sleep 0.1
  done
  fail "no line '$prefix' in: $(cat "$log")"
}
# Waits until the last line with the prefix reads the value.
wait_for_value() {
  local prefix=$1 want=$2
  for _ in $(seq 100); do
    [ "$(grep "^$prefix" "$log" | tail -n1 | sed "s/^$prefix//")" = "$want" ] && return 0
    sleep 0.1
  done
  fail "'$prefix' is not '$want': $(grep "^$prefix" "$log" | tail -n1)"
}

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

id=$(wait_for_window "$(sed 's/[][().*^$+?{}|\\]/\\&/g' <<<"$title")")
sleep 0.5
screenshot "$output/main-window.png"

# View > Tree panel: the first entry of the View menu.
read -r vx vy <<<"$(wait_for_line "probe view menu: ")"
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
