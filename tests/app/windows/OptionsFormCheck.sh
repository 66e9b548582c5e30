#!/usr/bin/env bash
# The Options form in the real program, opened through Tools > Options: its General,
# Themes and SQLite library pages, each chosen in the page list and saved as a
# screenshot; the three pictures differ.
# It opens over an encrypted file named on the command line, while the settings name a
# copy of the bundled library outside the program folder (one the library page does not
# list): a wrong key is said to be wrong before the prompt comes again, and opening and
# closing the form asks nothing and leaves the file open with its rows on the data page.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2
command -v python3 >/dev/null 2>&1 || { echo "window check skipped: python3 is missing"; exit 77; }

use_fresh_home "$output/home"

# The encrypted file, written through the bundled library's key interface.
library=$(dirname "$program")/libsqlite3mc.so
[ -f "$library" ] || fail "no bundled library beside the program: $library"
database=$home/keyed.db3
python3 - "$library" "$database" <<'PY' || fail "could not write the encrypted file"
import ctypes, sys
lib = ctypes.CDLL(sys.argv[1])
db = ctypes.c_void_p()
assert lib.sqlite3_open(sys.argv[2].encode(), ctypes.byref(db)) == 0
assert lib.sqlite3_key(db, b"s3cret", 6) == 0
assert lib.sqlite3_exec(db, b"create table t(a); insert into t values (1), (2), (3);", None, None, None) == 0
lib.sqlite3_close(db)
PY
if sqlite_cli "$database" "select count(*) from t" >/dev/null 2>&1; then fail "the shell reads the file without its key"; fi
mkdir -p "$home/lib"
cp "$library" "$home/lib/"
settings_folder="$XDG_DATA_HOME/Stelvane/Orlith 6 - 64bit/Settings"
mkdir -p "$settings_folder"
jq -n --arg library "$home/lib/libsqlite3mc.so" \
  '{Type: "TStelvaneSettings", Value: {SQLiteLibrary: $library}}' >"$settings_folder/Settings.json"

start_probed_program probe "$database"
trap 'kill "$pid" 2>/dev/null || true' EXIT

prompts() { grep -c "^probe dbmodal: Enter Encryption Key" "$log" || true; }
wait_for_count() {
  local what=$1 want=$2
  for _ in $(seq 300); do
    [ "$($what)" -ge "$want" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$log")"
    sleep 0.1
  done
  fail "$what stayed below $want: $(grep '^probe dbmodal' "$log")"
}
wrong_key_said() { grep -c "^probe dbmodal: The key did not open keyed.db3" "$log" || true; }

# A wrong key: the message, then the prompt again; then the right key.
wait_for_count prompts 1
xdotool type --delay 50 "'wrong'"
xdotool key Return
wait_for_count wrong_key_said 1
sleep 0.3
screenshot "$output/key-wrong.png"
echo "wrong key: $(grep '^probe dbmodal: The key' "$log" | tail -n1 | sed 's/^probe dbmodal: //') (key-wrong.png)"
xdotool key Return
wait_for_count prompts 2
xdotool type --delay 50 "'s3cret'"
xdotool key Return

id=$(wait_for_main_window)
wait_for_value "probe database: " "Database: keyed"
xdotool windowfocus --sync "$id" || true
open_node_tab t Data
rows_shown() { [ -n "$(grep '^probe datacells: ' "$log" | tail -n1 | sed 's/^probe datacells: *//')" ]; }
for _ in $(seq 100); do rows_shown && break; sleep 0.1; done
rows_shown || fail "the data page shows no rows of t"
asked_before=$(prompts)
tools_menu=$(wait_for_line "probe menu Tools: ")
entries=$(wait_for_line "probe tools entries: ")
IFS='|' read -ra list <<<"$entries"
steps=0
for entry in "${list[@]}"; do
  steps=$((steps + 1))
  [ "$entry" = "Options" ] && break
done
[ "$entry" = "Options" ] || fail "no 'Options' in the Tools menu: $entries"

xdotool windowfocus --sync "$id" || true
xdotool mousemove $tools_menu click 1
sleep 0.5
for _ in $(seq "$steps"); do xdotool key Down; done
xdotool key Return

options=$(wait_for_line "probe options: ")
[ "$options" = "Options" ] || fail "the form is titled '$options'"
shoot_page() {
  local page=$1 file=$2 at
  at=$(wait_for_line "probe options page $page: ")
  xdotool mousemove $at click 1
  sleep 0.8
  screenshot "$file"
}
shoot_page "General" "$output/options-general.png"
shoot_page "Themes" "$output/options-themes.png"
shoot_page "SQLite library" "$output/options-sqlite-library.png"
sums=$(md5sum "$output"/options-*.png | cut -d' ' -f1 | sort -u | wc -l)
[ "$sums" = 3 ] || fail "the three pages look the same"
echo "Options form: General, Themes and SQLite library pages saved in $output"
xdotool key Escape
sleep 2.5
screenshot "$output/after-options.png"
[ "$(prompts)" = "$asked_before" ] || fail "the Options form asked for the key again"
[ "$(grep '^probe database: ' "$log" | tail -n1)" = "probe database: Database: keyed" ] ||
  fail "the file is no longer open: $(grep '^probe database' "$log" | tail -n1)"
rows_shown || fail "the data page lost its rows"
! grep -q "^probe database: No database" "$log" || fail "the Options form closed the database"
echo "after Options: keyed still open, rows shown, no key asked (after-options.png)"
