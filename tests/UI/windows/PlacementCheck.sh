#!/usr/bin/env bash
# A sizeable view form that the user moved, resized and closed opens again where it was
# left, and its Placements line holds the 44-byte placement record of that rectangle.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2
placements=$output/Placements.txt
: >"$placements"

close_with_escape() {
  xdotool windowfocus --sync "$1"
  xdotool key Escape
}

"$program" "$placements" >"$output/first-run.txt" 2>&1 &
first=$!
id=$(wait_for_window "Placement check")
xdotool windowmove "$id" 210 140
xdotool windowsize "$id" 520 370
wait_for_geometry "$id" "210 140 520 370"
close_with_escape "$id"
wait_for_exit "$first" || fail "the first run failed: $(cat "$output/first-run.txt")"
grep -qx "modal result 2" "$output/first-run.txt" \
  || fail "Escape should answer 2 (cancel): $(cat "$output/first-run.txt")"

line=$(grep '^TestForm=' "$placements") || fail "no TestForm line in: $(cat "$placements")"
hex=${line#TestForm=}
[[ "$hex" =~ ^[0-9A-F]{88}$ ]] || fail "not 88 upper-case hex digits: '$hex'"
# Decoded here as the record lies in memory: eleven little-endian 32-bit integers.
decoded=$(python3 -c 'import struct,sys; print(*struct.unpack("<11i", bytes.fromhex(sys.argv[1])))' "$hex")
# length, flags, show command (1 normal), minimized and maximized positions, and the
# normal rectangle as left, top, right, bottom.
[ "$decoded" = "44 0 1 -1 -1 -1 -1 210 140 730 510" ] || fail "the record decodes to '$decoded'"

"$program" "$placements" >"$output/second-run.txt" 2>&1 &
second=$!
id=$(wait_for_window "Placement check")
wait_for_geometry "$id" "210 140 520 370"
screenshot "$output/placement-reopened.png"
close_with_escape "$id"
wait_for_exit "$second" || fail "the second run failed: $(cat "$output/second-run.txt")"
grep -qx "TestForm=$hex" "$placements" || fail "closing unmoved changed the line: $(cat "$placements")"
echo "placement kept: $decoded"
