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

home=$output/home
rm -rf "$home"
mkdir -p "$home"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
database=$home/t.db
sqlite_cli "$database" "create table t(a); insert into t values(1);"

log=$output/run.txt
STELVANE_TEST_HOOKS=probe "$program" "$database" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

wait_for_line() {
  local prefix=$1
  for _ in $(seq 300); do
    if grep -q "^$prefix" "$log"; then grep "^$prefix" "$log" | tail -n1 | sed "s/^$prefix//"; return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$log")"
    sleep 0.1
  done
  fail "no line '$prefix' in: $(cat "$log")"
}
# Whether an entry of a menu opened after line $2 of the log is enabled: "on" or "off".
popup_state() {
  local pattern="^probe popup $1: [0-9]* [0-9]* o"
  for _ in $(seq 100); do
    tail -n +"$2" "$log" | grep -q "$pattern" && { tail -n +"$2" "$log" | grep "$pattern" | tail -n1 | awk '{print $NF}'; return 0; }
    sleep 0.1
  done
  fail "no state of '$1' in: $(grep '^probe popup' "$log" | tail -n5)"
}
click_popup() {
  local at
  at=$(wait_for_line "probe popup $1: ")
  read -r x y _ <<<"$at"
  xdotool mousemove "$x" "$y" click 1
}

title=$(wait_for_line "probe title: ")
id=$(wait_for_window "$(sed 's/[][().*^$+?{}|\\]/\\&/g' <<<"$title")")
xdotool windowfocus --sync "$id" || true
node=$(wait_for_line "probe node t: ")
xdotool mousemove $node click 3
read -r x y _ <<<"$(wait_for_line "probe popup Extensions: ")"
xdotool mousemove "$x" "$y" sleep 0.3 mousemove_relative 20 0
read -r x y _ <<<"$(wait_for_line "probe popup Load Extension: ")"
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

xdotool mousemove $(wait_for_line "probe view menu: ") click 1
click_popup "Extensions tab"
tab=$(wait_for_line "probe tab Extensions: ")
[[ "$tab" == *TStelvaneExtensionsView ]] || fail "the Extensions tab shows: $tab"
sleep 1
screenshot "$output/extensions-page.png"

# The page's grids and menu: the impexp row, its functions, and Unload enabled.
listed=$(wait_for_line "probe extensions: ")
[[ "$listed" == "$impexp|sqlite3_extension_init|"* ]] || fail "the page lists: $listed"
functions=$(wait_for_line "probe extension functions: ")
[[ ",$functions," == *",quote_sql|"* ]] || fail "no quote_sql among: $functions"
xdotool mousemove $(wait_for_line "probe extensions row: ") click 1
sleep 0.3
before=$(wc -l <"$log")
xdotool click 3
[ "$(popup_state "Unload Extension" "$before")" = on ] || fail "Unload Extension is not enabled"
screenshot "$output/extensions-menu.png"
echo "extensions page: impexp listed, Unload Extension enabled (extensions-page.png, extensions-menu.png)"
click_popup "Unload Extension"
sleep 1.5
screenshot "$output/extensions-unloaded.png"
for _ in $(seq 50); do [ -z "$(wait_for_line "probe extensions: ")" ] && break; sleep 0.1; done
[ -z "$(wait_for_line "probe extensions: ")" ] || fail "still listed after Unload: $(wait_for_line "probe extensions: ")"
echo "unloaded: the page lists nothing (extensions-unloaded.png)"
