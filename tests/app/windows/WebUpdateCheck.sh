#!/usr/bin/env bash
# The real program on a virtual screen against an HTTPS update server on 127.0.0.1
# (tests/helpers/https_test_server.py with a certificate openssl req makes): the tree
# popup's Extensions > Available Extensions... shows the shipped catalogue; after a sort
# by "Licence" Locate takes the selected entry's library into the load options; Escape
# closes the catalogue without a file. Help > Check For New Version offers a newer
# version; its package, held back by the server after its first block, is shot while it
# downloads, then verified by its digest and signature (made with a key the check makes)
# and started (the test hooks record the start) from a 0700 folder below the cache, and
# the program ends.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2
here=$(cd "$(dirname "$0")" && pwd)
server_script=$here/../../helpers/https_test_server.py

use_fresh_home "$output/home"
database=$home/t.db
sqlite_cli "$database" "create table items(id integer primary key, name text);"
# No automatic check: only the one the user asks for.
settings_folder="$XDG_DATA_HOME/Stelvane/Orlith 6 - 64bit/Settings"
mkdir -p "$settings_folder"
jq -n '{Type: "TStelvaneSettings", Value: {CheckUpdateDays: 0}}' >"$settings_folder/Settings.json"

# The server, its certificate, a publisher key and a signed package of 300 kB.
tls=$home/tls site=$home/site
mkdir -p "$tls" "$site/v6"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$tls/key.pem" \
  -out "$tls/cert.pem" -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null
openssl genpkey -algorithm ed25519 -out "$tls/publisher.pem"
openssl pkey -in "$tls/publisher.pem" -pubout -out "$tls/publisher.pub"
package=$site/v6/StelvaneOrlSetup64.AppImage
{ printf '\177ELF\002\001\001'; head -c 300000 /dev/urandom; } >"$package"
echo "$(md5sum "$package" | cut -d' ' -f1 | tr a-f A-F)  StelvaneOrlSetup64.AppImage" >"$package.md5"
openssl pkeyutl -sign -inkey "$tls/publisher.pem" -rawin -in "$package" -out "$package.sig"
echo "99.0.0.0" >"$site/v6/version.txt"
/usr/bin/python3 "$server_script" "$site" "$tls/cert.pem" "$tls/key.pem" "$home/requests.log" >"$home/server.txt" 2>&1 &
server=$!
pid=
# Neither the server nor a program that a failed step leaves behind outlives the check.
trap 'kill $server $pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q '^port ' "$home/server.txt" && break; sleep 0.1; done
port=$(sed -n 's/^port //p' "$home/server.txt")
[ -n "$port" ] || fail "the test server did not start: $(cat "$home/server.txt")"

launched=$home/launched.txt
hooks="probe,screen-text,update-server=https://127.0.0.1:$port/hold,update-ca=$tls/cert.pem"
hooks+=",update-key=$tls/publisher.pub,update-launcher=$launched"
start_probed_program "$hooks" "$database"
# Lines printed after line N of the log.
lines_after() { tail -n +"$(($1 + 1))" "$log"; }

focus_main_window

# The tree popup's Extensions sub-menu.
open_catalog() {
  open_popup_at $(wait_for_line "probe node t: ")
  choose_popup_entry Extensions
  choose_popup_entry "Available Extensions..."
  wait_for_match "probe modal: " '^Available extensions$' >/dev/null
}
open_catalog
wait_for_line "probe catalog row SpatiaLite: " >/dev/null
click_probed "probe catalog header Licence: "
# Sorted by licence the public-domain pcre comes last, after the tri-licensed SpatiaLite.
for _ in $(seq 100); do
  rows=$(grep '^probe catalog row ' "$log" | tail -n5 | sed 's/^probe catalog row \([^:]*\):.*/\1/' | paste -sd,)
  [ "$rows" = "impexp,csvtable,zipfile,SpatiaLite,pcre" ] && break
  sleep 0.1
done
[ "$rows" = "impexp,csvtable,zipfile,SpatiaLite,pcre" ] || fail "rows after the sort: $rows"
click_probed "probe catalog row csvtable: "
wait_for_match "probe catalog current: " '^csvtable$' >/dev/null
details=$(wait_for_match "probe catalog details: " '^Read-only virtual tables over CSV files\.$')
screenshot "$output/catalog.png"
echo "catalogue details: $details"

library=/usr/lib/x86_64-linux-gnu/libsqlite3_mod_csvtable.so
[ -f "$library" ] || fail "$library is missing (scripts/install-deps.sh installs libsqlite3-mod-csvtable)"
click_probed "probe modal button Locate...: "
wait_for_match "probe modal: " '^Look for: libsqlite3_mod_csvtable\.so$' >/dev/null
sleep 0.5
xdotool key ctrl+a type "$library"
xdotool key Return
# The load options form.
wait_for_match "probe modal: " '^Select extension options$' >/dev/null
for _ in $(seq 100); do
  grep -q "^probe screen text: $library\$" "$log" && grep -q '^probe screen text: sqlite3_extension_init$' "$log" && break
  sleep 0.1
done
grep -q "^probe screen text: $library\$" "$log" || fail "the options form does not show $library"
grep -q '^probe screen text: sqlite3_extension_init$' "$log" || fail "the options form does not show the entry point"
screenshot "$output/options-form.png"
echo "options form: $library"
xdotool key Escape
wait_for_match "probe dialogs: " '^0$' >/dev/null

# Escape closes the catalogue; no options form follows.
open_catalog
wait_for_line "probe catalog row pcre: " >/dev/null
mark=$(wc -l <"$log")
xdotool key Escape
wait_for_match "probe dialogs: " '^0$' >/dev/null
sleep 1
if lines_after "$mark" | grep '^probe modal: ' | grep -vq '^probe modal: Available extensions$'; then
  fail "a form opened after Escape: $(lines_after "$mark" | grep '^probe modal: ')"
fi
echo "escape: no file taken"

# Help > Check For New Version: the offer, its download held after the first block.
open_popup_at $(wait_for_line "probe menu Help: ") 1
choose_popup_entry "Check For New Version"
wait_for_match "probe modal: " '^Check for update$' >/dev/null
wait_for_line "probe screen text: 99.0.0.0" >/dev/null
click_probed "probe modal button Download and Install: "
wait_for_line "probe modal button Cancel: " >/dev/null
status=$(wait_for_line "probe screen text: Downloading file ")
screenshot "$output/update-downloading.png"
echo "update: downloading file $status"
touch "$site/release"

wait_for_exit "$pid" || fail "the program ended with status $?: $(tail -n 20 "$log")"
[ -f "$launched" ] || fail "no package was started: $(tail -n 20 "$log")"
[ "$(wc -l <"$launched")" = "1" ] || fail "started more than once: $(cat "$launched")"
started=$(cat "$launched")
case $started in
  "$XDG_CACHE_HOME"/Stelvane/updates/update-*/StelvaneOrlSetup64.AppImage) ;;
  *) fail "started from $started" ;;
esac
[ "$(stat -c %a "$(dirname "$started")")" = "700" ] || fail "the package's folder is $(stat -c %a "$(dirname "$started")")"
cmp -s "$started" "$package" || fail "the started package differs from the served one"
grep -q '^/hold/v6/StelvaneOrlSetup64.AppImage.sig$' "$home/requests.log" || fail "the signature was never fetched"
echo "started: $started"
