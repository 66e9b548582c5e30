#!/usr/bin/env bash
# A form made the main window maps as a normal top-level window (not a dialog), Escape
# leaves it open, a close query that answers no keeps it, and the next close ends the
# program.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

if ! command -v xprop >/dev/null 2>&1; then
  [ "${CI:-}" = "true" ] && fail "xprop is missing (Debian's x11-utils)"
  echo "window check skipped: xprop is missing (Debian's x11-utils)"
  exit 77
fi

log=$output/run.txt
"$program" >"$log" 2>&1 &
pid=$!
id=$(wait_for_window "Main window check")

types=$(xprop -id "$id" _NET_WM_WINDOW_TYPE)
echo "$types"
grep -q '_NET_WM_WINDOW_TYPE_NORMAL' <<<"$types" || fail "not a normal window: $types"
grep -q '_NET_WM_WINDOW_TYPE_DIALOG' <<<"$types" && fail "typed as a dialog: $types"
if xprop -id "$id" WM_TRANSIENT_FOR | grep -q 'window id'; then
  fail "the main window is transient for another: $(xprop -id "$id" WM_TRANSIENT_FOR)"
fi
screenshot "$output/main-window.png"

xdotool windowfocus --sync "$id"
xdotool key Escape
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "Escape closed the main window: $(cat "$log")"
[ "$(xwininfo -id "$id" | sed -n 's/^ *Map State: //p')" = "IsViewable" ] || fail "Escape unmapped the main window"
grep -q 'close query' "$log" && fail "Escape asked to close: $(cat "$log")"

xdotool key ctrl+q
for _ in $(seq 50); do grep -q 'close query 1' "$log" && break; sleep 0.1; done
grep -qx 'close query 1: refused' "$log" || fail "no refused close query: $(cat "$log")"
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "a refused close ended the program: $(cat "$log")"
[ "$(xwininfo -id "$id" | sed -n 's/^ *Map State: //p')" = "IsViewable" ] || fail "a refused close unmapped the window"
screenshot "$output/after-refused-close.png"

xdotool key ctrl+q
wait_for_exit "$pid" || fail "the program failed: $(cat "$log")"
grep -qx 'close query 2: allowed' "$log" || fail "the second close was not asked: $(cat "$log")"
grep -qx 'closed' "$log" || fail "the program did not close the form: $(cat "$log")"
echo "main window: normal type, kept open by Escape and by a refused close"
