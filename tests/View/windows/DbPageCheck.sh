#!/usr/bin/env bash
# The database page of the real program on a file made by the sqlite3 shell, with one
# schema attached by a start-up script run with F5: its buttons in one row on a wide
# window and wrapped into more rows on a narrow one, its Functions tab, and its Vacuum
# button, after which the shell finds no free page left in the file; then its Check
# button, whose window finds the attached file's damaged index, its Backup button,
# whose copy the shell reads, and its Repair in place, after which the file is whole
# and nothing is left beside it.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

use_fresh_home "$output/home"

db=$home/page.db aux=$home/aux.db
sqlite_cli "$db" "create table t(a); with recursive n(i) as (select 1 union all select i+1 from n where i<2000)
  insert into t select randomblob(200) from n; delete from t where rowid > 1000;"
# The attached file's index claims another column than it holds.
sqlite_cli "$aux" "create table u(a, b); with recursive n(i) as (select 1 union all select i+1 from n where i<50)
  insert into u select i, 7 * i from n; create index ui on u(a); pragma writable_schema = on;
  update sqlite_schema set sql = 'CREATE INDEX ui ON u(b)' where name = 'ui';"
# Enough rows in aux for the check to be seen running.
sqlite_cli "$aux" "create table big(x); with recursive n(i) as (select 1 union all select i+1 from n where i<200000)
  insert into big select randomblob(48) from n; create index bigx on big(x);"
free=$(sqlite_cli "$db" "pragma freelist_count")
[ "$free" -gt 0 ] || fail "the file has no free pages to start with"
script=$home/attach.sql
printf "attach '%s' as aux;\n" "$aux" >"$script"
settings_folder="$XDG_DATA_HOME/Stelvane/Orlith 6 - 64bit/Settings"
mkdir -p "$settings_folder"
jq -n --arg script "$script" \
  '{Type: "TStelvaneSettings", Value: {SQLFiles: {Type: "TStringList", Value: {Items: [$script]}}}}' \
  >"$settings_folder/Settings.json"

start_probed_program probe "$db"
click_at() { xdotool mousemove "$1" "$2" click 1; }

focus_main_window

# The start-up script attaches the second file: its editor takes the focus, F5 runs it.
read -r x y _ <<<"$(wait_for_line "probe tab SQL: ")"
click_at "$x" "$y"
read -r x y _ <<<"$(wait_for_line "probe sqlview: ")"
click_at "$x" "$y"
sleep 0.5
xdotool key F5
wait_for_line "probe node aux.u: " >/dev/null
# The page reports the run in a message of its own when it shows one.
sleep 1
if [ "$(grep '^probe focus: ' "$log" | tail -n1)" = "probe focus: OK" ]; then
  screenshot "$output/attach-run.png"
  xdotool key Return
fi

read -r x y _ <<<"$(wait_for_line "probe tab Database: ")"
click_at "$x" "$y"

xdotool windowsize "$main_window" 1260 800
wide=$(wait_for_match "probe dbrows: " "^1 ")
sleep 0.5
screenshot "$output/wide.png"
echo "wide: rows and panel height $wide"

xdotool windowsize "$main_window" 640 700
narrow=$(wait_for_match "probe dbrows: " "^[2-9] ")
sleep 0.5
screenshot "$output/narrow.png"
echo "narrow: rows and panel height $narrow"
[ "${narrow#* }" -gt "${wide#* }" ] || fail "the narrow panel ($narrow) is not higher than the wide one ($wide)"

xdotool windowsize "$main_window" 1260 800
wait_for_match "probe dbrows: " "^1 " >/dev/null
read -r x y _ <<<"$(wait_for_line "probe dbtab Functions: ")"
click_at "$x" "$y"
wait_for_match "probe dbtab Functions: " "active$" >/dev/null
sleep 0.8
screenshot "$output/functions.png"

read -r x y _ <<<"$(wait_for_line "probe dbtab Databases: ")"
click_at "$x" "$y"
wait_for_match "probe dbtab Databases: " "active$" >/dev/null
read -r x y <<<"$(wait_for_line "probe dbbutton Vacuum: ")"
click_at "$x" "$y"
message=$(wait_for_match "probe dbmodal: " "Vacuum completed OK")
sleep 0.5
screenshot "$output/vacuum-done.png"
echo "message: $message"
xdotool key Return
sleep 0.5

after=$(sqlite_cli "$db" "pragma freelist_count")
[ "$after" = 0 ] || fail "the file still has $after free pages (had $free)"
echo "free pages: $free -> $after"
[ "$(sqlite_cli "$db" "pragma integrity_check")" = ok ] || fail "the vacuumed file is damaged"

# The check window: all four checks on both schemas; the damaged index of aux gives
# results, and the window ends on its result page.
read -r x y <<<"$(wait_for_line "probe dbbutton Check: ")"
click_at "$x" "$y"
wait_for_match "probe modal: " "^Check database$" >/dev/null
read -r x y <<<"$(wait_for_line "probe modal button Start: ")"
click_at "$x" "$y"
screenshot "$output/check-running.png"
status=$(wait_for_match "probe dbmodal: " "Problems found: [1-9]")
sleep 0.5
screenshot "$output/check-result.png"
echo "check: $status"
xdotool key Escape
sleep 0.5

# The backup window writes a copy of main that the shell reads.
copy=$home/copy.db
read -r x y <<<"$(wait_for_line "probe dbbutton Backup: ")"
click_at "$x" "$y"
wait_for_match "probe modal: " "^Backup database$" >/dev/null
read -r x y <<<"$(wait_for_line "probe modal edit 0: ")"
click_at "$x" "$y"
xdotool type --delay 5 "$copy"
read -r x y <<<"$(wait_for_line "probe modal button Start: ")"
click_at "$x" "$y"
wait_for_match "probe dbmodal: " "Backup complete!" >/dev/null
sleep 0.3
screenshot "$output/backup-done.png"
read -r x y <<<"$(wait_for_line "probe modal button Close: ")"
click_at "$x" "$y"
[ "$(sqlite_cli "$copy" "pragma integrity_check")" = ok ] || fail "the backup is damaged"
[ "$(sqlite_cli "$copy" "select count(*) from t")" = "$(sqlite_cli "$db" "select count(*) from t")" ] \
  || fail "the backup does not hold the rows of t"
echo "backup: $(sqlite_cli "$copy" "select count(*) from t") rows"

# Repair in place while the program has the file open: it lets go of the file, the
# repaired copy takes its place, and the page opens it again.
inode=$(stat -c %i "$db")
read -r x y <<<"$(wait_for_line "probe dbbutton Repair: ")"
click_at "$x" "$y"
read -r x y <<<"$(wait_for_line "probe rescue same: ")"
click_at "$x" "$y"
read -r x y _ <<<"$(wait_for_line "probe rescue start: ")"
click_at "$x" "$y"
wait_for_match "probe rescue log: " "^Total time" >/dev/null
sleep 0.5
screenshot "$output/repair-done.png"
read -r x y <<<"$(wait_for_line "probe rescue close: ")"
click_at "$x" "$y"
[ "$(stat -c %i "$db")" != "$inode" ] || fail "the file was not replaced by its repaired copy"
for side in .repaired .bak; do
  [ ! -e "$db$side" ] || fail "the repair left $db$side behind"
done
[ "$(sqlite_cli "$db" "pragma integrity_check")" = ok ] || fail "the repaired file is damaged"
[ "$(sqlite_cli "$db" "select count(*) from t")" = 1000 ] || fail "the repaired file lost rows"

stop_program
