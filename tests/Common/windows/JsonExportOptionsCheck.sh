#!/usr/bin/env bash
# The JSON export options in the object editor's form: a screenshot of the form, then
# Escape; the options saved afterwards must be in the settings file as their keys.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

settings=$output/Settings.json
rm -f "$settings"
"$program" "$settings" >"$output/run.txt" 2>&1 &
pid=$!
id=$(wait_for_window "JSON export options")
sleep 0.5 # let the form paint before the screenshot
screenshot "$output/json-export-options.png"
xdotool windowfocus --sync "$id"
xdotool key Escape
wait_for_exit "$pid" || fail "the program failed: $(cat "$output/run.txt")"
grep -qx cancelled "$output/run.txt" || fail "Escape did not cancel the form: $(cat "$output/run.txt")"
[ -f "$settings" ] || fail "no settings file was written"
# The key/value store is a list of "key=value" lines.
found=$(jq -r '[.. | strings | select(test("^JSONExport"))] | sort | join(" ")' "$settings")
echo "saved: $found"
case $found in
  "JSONExportIncludeBlobs=-1 JSONExportIndented=0 JSONExportValues=embedded") ;;
  *) fail "the saved options are not in the settings file: $found (file: $(cat "$settings"))" ;;
esac
