#!/usr/bin/env bash
# An SQL editor with a 2 MB sqlite3 dump, in a light and a dark skin: a screenshot of
# each, the editor's background checked in the pixels; in the light one, "ssf" and
# Ctrl+J expand to the template, switched off in the settings they do not, and switched
# on again they do.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

# The dump: a name in brackets with a blank, names in backquotes and double quotes with
# doubled closers, strings over several lines, block comments in the schema.
db=$output/dump.db
sqlite_cli "$db" <<'SQL'
CREATE TABLE [odd name] (id INTEGER PRIMARY KEY, "say ""hi""" TEXT /* a comment
over two lines */, `back``tick` REAL);
CREATE TABLE notes (body TEXT DEFAULT 'a string
over three
lines', "x" INTEGER);
CREATE VIEW "the view" AS SELECT id, 'it''s' AS note FROM [odd name] -- trailing
  WHERE id > 0;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 24000)
INSERT INTO [odd name] SELECT i, 'line one of ' || i || char(10) || 'and line two, ' || hex(randomblob(8)),
  i * 0.5 FROM n;
SQL
sqlite_cli "$db" .dump >"$output/dump.sql"
size=$(stat -c %s "$output/dump.sql")
[ "$size" -ge 2000000 ] || fail "the dump has only $size bytes"
echo "dump: $size bytes"

wait_for_line() {
  local log=$1 pattern=$2
  for _ in $(seq 150); do
    grep -q "$pattern" "$log" && return 0
    sleep 0.1
  done
  fail "no '$pattern' from the program: $(cat "$log")"
}

# The most frequent colour of the editor's part of the screen, as #rrggbb. Every stage
# reads its input to the end: a stage that stops early (head) can kill the one before it
# with SIGPIPE when the histogram is long, which pipefail turns into a silent exit.
main_colour() {
  convert "$1" -crop 860x560+40+40 +repage -format %c histogram:info:- \
    | awk '$1 + 0 > most { most = $1 + 0; line = $0 } END { print line }' \
    | sed -n 's/.*\(#[0-9A-Fa-f]\{6\}\).*/\1/p' | tr 'A-F' 'a-f'
}

# Types "ssf", presses Ctrl+J and prints the caret's line. The program answers F4 only
# after the keys before it, however long a loaded machine takes: wait for its answer.
expand_ssf() {
  local log=$1 before
  before=$(grep -c '^line=' "$log" || true)
  xdotool key --clearmodifiers ctrl+End Return
  xdotool type --delay 40 "ssf"
  xdotool key --clearmodifiers ctrl+j
  xdotool key F4
  for _ in $(seq 300); do
    [ "$(grep -c '^line=' "$log" || true)" -gt "$before" ] && break
    sleep 0.1
  done
  grep '^line=' "$log" | tail -n1 || true
}

for skin in DeepWhite DeepBlack; do
  log=$output/$skin.txt
  "$program" "$skin" "$output/dump.sql" >"$log" 2>&1 &
  pid=$!
  id=$(wait_for_window "SQL editor check $skin")
  wait_for_line "$log" '^ready$'
  sleep 0.5
  screenshot "$output/sql-editor-$skin.png"
  paper=$(sed -n 's/^paper=//p' "$log")
  seen=$(main_colour "$output/sql-editor-$skin.png")
  [ "$seen" = "$paper" ] || fail "$skin: the editor shows $seen most, its background is $paper"
  echo "$skin: background $paper"

  if [ "$skin" = DeepWhite ]; then
    xdotool windowfocus --sync "$id"
    got=$(expand_ssf "$log")
    [ "$got" = "line=SELECT * FROM | ;" ] || fail "ssf + Ctrl+J gave '$got'"
    screenshot "$output/sql-editor-$skin-expanded.png"
    xdotool key F2
    got=$(expand_ssf "$log")
    [ "$got" = "line=ssf|" ] || fail "with the templates off, ssf + Ctrl+J gave '$got'"
    xdotool key F3
    got=$(expand_ssf "$log")
    [ "$got" = "line=SELECT * FROM | ;" ] || fail "with the templates on again, ssf + Ctrl+J gave '$got'"
    echo "templates: expanded, held back when off, expanded again"
  fi
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
