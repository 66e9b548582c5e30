#!/usr/bin/env bash
# With only the previous version's settings folder (its Settings.json remembering one
# database) the set-up asks whether to import it. Yes copies every file of that folder
# and loads the remembered database; No leaves the defaults and copies nothing.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

run_import() {
  local answer=$1 key=$2
  local data=$output/$answer-data
  local previous="$data/Stelvane/Orlith 5 - 64bit/Settings"
  local current="$data/Stelvane/Orlith 6 - 64bit/Settings"
  mkdir -p "$previous"
  jq -cn '{Type:"TStelvaneSettings",Value:{Language:"Deutsch",DbCache:{Type:"TDbCache",Value:{Items:[
      {Type:"TDbCacheItem",Value:{FileName:"/data/remembered.db",AliasName:"remembered"}}]}}}}' \
    >"$previous/Settings.json"
  printf '{"time":"2025-01-31 09:05:07.042","db":"remembered","sql":"select 1"}\n' >"$previous/QueryHistory.jsonl"

  XDG_DATA_HOME=$data "$program" >"$output/$answer-run.txt" 2>&1 &
  local pid=$!
  local id
  id=$(wait_for_window "Stelvane")
  sleep 0.5 # let the box paint before the screenshot
  screenshot "$output/import-question-$answer.png"
  xdotool windowfocus --sync "$id"
  xdotool key "$key"
  wait_for_exit "$pid" || fail "$answer: the set-up failed: $(cat "$output/$answer-run.txt")"
}

run_import yes Return
run=$output/yes-run.txt
previous="$output/yes-data/Stelvane/Orlith 5 - 64bit/Settings"
current="$output/yes-data/Stelvane/Orlith 6 - 64bit/Settings"
for file in Settings.json QueryHistory.jsonl; do
  cmp -s "$previous/$file" "$current/$file" || fail "yes: $file was not copied"
done
grep -qx "DbCache: /data/remembered.db" "$run" || fail "yes: the database is not remembered: $(cat "$run")"
grep -qx "Language: Deutsch" "$run" || fail "yes: the imported settings were not loaded: $(cat "$run")"

run_import no Escape
run=$output/no-run.txt
[ ! -e "$output/no-data/Stelvane/Orlith 6 - 64bit" ] || fail "no: something was copied"
grep -q "^DbCache:" "$run" && fail "no: a database is remembered: $(cat "$run")"
grep -qx "Language: English" "$run" || fail "no: the defaults do not stand: $(cat "$run")"
echo "import answered yes and no"
