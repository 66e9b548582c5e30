#!/usr/bin/env bash
# An extension loaded into the database named on the command line, in the real
# program: the tree's Extensions > Load Extension opens the options form, which
# proposes Debian's impexp's entry point once its file is typed in; OK loads it, View >
# Extensions tab shows it with its functions, quote_sql among them, and with its row
# selected the page's menu offers Unload Extension. Unloaded, the page lists nothing.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2
impexp=/usr/lib/x86_64-linux-gnu/libsqlite3_mod_impexp.so
[ -f "$impexp" ] || { echo "window check skipped: $impexp is missing (libsqlite3-mod-impexp)"; exit 77; }

use_fresh_home "$output/home"
database=$home/t.db
sqlite_cli "$database" "create table t(a); insert into t values(1);"

start_probed_program probe "$database"
trap 'kill "$pid" 2>/dev/null || true' EXIT

# Whether an entry of the menu open_popup_at opened is enabled: "on" or "off".
popup_state() {
  local pattern="^probe popup $1: [0-9]* [0-9]* o"
  for _ in $(seq 100); do
    tail -n +"$popup_from" "$log" | grep "$pattern" >/dev/null && { tail -n +"$popup_from" "$log" | grep "$pattern" | tail -n1 | awk '{print $NF}'; return 0; }
    sleep 0.1
  done
  fail "no state of '$1' in: $(grep '^probe popup' "$log" | tail -n5)"
}

focus_main_window
node=$(wait_for_line "probe node t: ")
open_popup_at $node
read -r x y <<<"$(popup_entry Extensions)"
xdotool mousemove "$x" "$y" sleep 0.3 mousemove_relative 20 0
read -r x y <<<"$(popup_entry "Load Extension")"
xdotool mousemove $((x - 80)) "$y" sleep 0.2 mousemove "$x" "$y" sleep 0.3 click 1

form=$(wait_for_line "probe modal: ")
[ "$form" = "Select extension options" ] || fail "the form is titled '$form'"
xdotool mousemove $(wait_for_line "probe modal edit 0: ") click 1
xdotool type --delay 10 "$impexp"
xdotool key Tab
sleep 0.8
screenshot "$output/options-proposed.png"
echo "options form: impexp typed in, entry point proposed (options-proposed.png)"
xdotool mousemove $(wait_for_line "probe modal button OK: ") click 1
sleep 1

open_popup_at $(wait_for_line "probe view menu: ") 1
choose_popup_entry "Extensions tab"
tab=$(wait_for_line "probe tab Extensions: ")
[[ "$tab" == *TStelvaneExtensionsView ]] || fail "the Extensions tab shows: $tab"
sleep 1
screenshot "$output/extensions-page.png"

# The page's grids and menu: the impexp row, its functions, and Unload enabled.
listed=$(wait_for_line "probe extensions: ")
[[ "$listed" == "$impexp|sqlite3_extension_init|"* ]] || fail "the page lists: $listed"
functions=$(wait_for_line "probe extension functions: ")
[[ ",$functions," == *",quote_sql|"* ]] || fail "no quote_sql among: $functions"
row=$(wait_for_line "probe extensions row: ")
xdotool mousemove $row click 1
sleep 0.3
open_popup_at $row
[ "$(popup_state "Unload Extension")" = on ] || fail "Unload Extension is not enabled"
screenshot "$output/extensions-menu.png"
echo "extensions page: impexp listed, Unload Extension enabled (extensions-page.png, extensions-menu.png)"
choose_popup_entry "Unload Extension"
sleep 1.5
screenshot "$output/extensions-unloaded.png"
for _ in $(seq 50); do [ -z "$(wait_for_line "probe extensions: ")" ] && break; sleep 0.1; done
[ -z "$(wait_for_line "probe extensions: ")" ] || fail "still listed after Unload: $(wait_for_line "probe extensions: ")"
echo "unloaded: the page lists nothing (extensions-unloaded.png)"
