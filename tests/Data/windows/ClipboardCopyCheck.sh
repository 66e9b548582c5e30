#!/usr/bin/env bash
# A row copied to the clipboard as other programs on the X server see it: xclip lists
# the formats and reads the CSV, the binary CSV and the plain text; a failing copy
# leaves no hourglass and the controls on.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

if ! command -v xclip >/dev/null 2>&1; then
  [ "${CI:-}" = "true" ] && fail "xclip is missing (scripts/install-deps.sh installs it)"
  echo "window check skipped: xclip is missing (scripts/install-deps.sh installs it)"
  exit 77
fi

mapfile -t paths < <("$program" --paths)
library=${paths[0]} shell=${paths[1]}
db=$output/copy.db
"$shell" "$db" "create table t(name text, data blob, doc blob);
  insert into t values ('a' || char(9) || 'b', x'01ABFF', jsonb('{\"a\":true}'));"

"$program" --hold "$library" "$db" >"$output/run.txt" 2>&1 &
pid=$!
for _ in $(seq 200); do
  grep -qx holding "$output/run.txt" && break
  kill -0 "$pid" 2>/dev/null || fail "the copy program ended: $(cat "$output/run.txt")"
  sleep 0.1
done
grep -qx holding "$output/run.txt" || fail "the copy program never held the clipboard"

read_clipboard() { xclip -selection clipboard -o -t "$1"; }
targets=$(read_clipboard TARGETS)
echo "targets: $(tr '\n' ' ' <<<"$targets")"
for format in text/csv text/csv\;charset=utf-8 application/x-stelvane-csv \
              application/x-stelvane-csv-binary application/x-stelvane-csv-binary-quoted \
              application/x-stelvane-json-dataset text/plain; do
  grep -qxF "$format" <<<"$targets" || fail "the clipboard does not offer $format"
done

csv=$(read_clipboard text/csv | tr -d '\r')
expected_csv=$(printf 'name,data,doc\na\tb,(BLOB),"{""a"":true}"')
[ "$csv" = "$expected_csv" ] || fail "text/csv read as UTF-8 is '$csv'"
binary=$(read_clipboard application/x-stelvane-csv-binary | iconv -f UTF-16 -t UTF-8 | tr -d '\r')
grep -q "^a	b,x'01ABFF',x'" <<<"$binary" || fail "the binary CSV is '$binary'"
plain=$(read_clipboard text/plain | tr -d '\r')
expected_plain=$(printf 'name\tdata\tdoc\n[INVALID_DATA]\t[BLOB_DATA]\t{"a":true}')
[ "$plain" = "$expected_plain" ] || fail "text/plain is '$plain'"

# Taking the clipboard ends the holder.
printf 'other' | xclip -selection clipboard -i
wait_for_exit "$pid" || fail "the copy program failed: $(cat "$output/run.txt")"
grep -qx cursor=default "$output/run.txt" || fail "the copy left an hourglass: $(cat "$output/run.txt")"

"$program" "$library" "$db" name missing >"$output/failed.txt" 2>&1 || fail "the failing copy crashed: $(cat "$output/failed.txt")"
grep -q '^failed=' "$output/failed.txt" || fail "copying a missing field did not fail: $(cat "$output/failed.txt")"
grep -qx cursor=default "$output/failed.txt" || fail "a failed copy left an hourglass"
grep -qx controls=on "$output/failed.txt" || fail "a failed copy left the controls off"
echo "clipboard read back as expected"
