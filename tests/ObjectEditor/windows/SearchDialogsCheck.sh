#!/usr/bin/env bash
# The search, replace, confirm-replace and data-search dialogs over the editor and the
# grid they search, each closed with Escape. The screenshots show each dialog.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sqlite_cli "$work/rows.db" "create table t(id integer primary key, c text, d text);
  with recursive k(i) as (select 1 union all select i+1 from k where i<200)
  insert into t select i, 'abc'||i||' Foo_'||(i%7), 'bar'||(i%3) from k;"
sqlite_cli "$work/rows.db" .dump >"$work/rows.sql"

check() {
  local mode=$1 owner=$2 title=$3; shift 3
  local log=$output/run-$mode.txt
  "$program" "$mode" "$@" >"$log" 2>&1 &
  local run=$!
  wait_for_window "$owner" >/dev/null
  local id
  id=$(wait_for_window "$title")
  sleep 1
  screenshot "$output/$mode-dialog.png"
  xdotool windowfocus --sync "$id"
  xdotool key Escape
  wait_for_exit "$run" || fail "the $mode run failed: $(cat "$log")"
  grep -qx "closed $mode" "$log" || fail "the $mode run did not end: $(cat "$log")"
  echo "$mode: '$title' shown and closed"
}

check search "SQL editor" "Search Text" "$work/rows.sql"
check replace "SQL editor" "Search Text" "$work/rows.sql"
check confirm "SQL editor" "Confirm replace" "$work/rows.sql"
check datasearch "Data grid" "Search Text" "$work/rows.db" t
