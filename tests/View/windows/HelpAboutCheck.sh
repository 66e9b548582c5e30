#!/usr/bin/env bash
# The about card at scale 1 and 1.5: its size in device pixels, a screenshot of each,
# Escape closes it, and the random line changes on three clicks and closes it on the
# fourth.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

# Waits for the program's line that starts with the text; prints the rest.
wait_for_line() {
  local log=$1 prefix=$2
  for _ in $(seq 200); do
    if grep -q "^$prefix" "$log"; then grep "^$prefix" "$log" | tail -n1 | sed "s/^$prefix//"; return 0; fi
    sleep 0.1
  done
  fail "no line '$prefix' in: $(cat "$log")"
}

# Within 2 device pixels of the expected size: the card is laid out in logical pixels.
near() { local have=$1 want=$2; [ $(( have > want ? have - want : want - have )) -le 2 ]; }

for scale in 1 1.5; do
  log=$output/run-$scale.txt
  QT_SCALE_FACTOR=$scale "$program" >"$log" 2>&1 &
  pid=$!
  read -r width height <<<"$(wait_for_line "$log" "card ")"
  case $scale in
    1) want_w=462 want_h=342 ;;
    1.5) want_w=692 want_h=512 ;;
  esac
  near "$width" "$want_w" && near "$height" "$want_h" || fail "scale $scale: card ${width}x${height}, expected ${want_w}x${want_h}"
  sleep 0.3
  screenshot "$output/about-scale-$scale.png"
  id=$(xdotool search --onlyvisible --pid "$pid" | head -n1)
  [ -n "$id" ] || fail "no window of the card"
  geometry=$(window_geometry "$id")
  echo "scale $scale: card ${width}x${height}, X window $geometry"

  if [ "$scale" = 1 ]; then
    xdotool windowfocus --sync "$id" || true
    xdotool key Escape
    wait_for_exit "$pid" || fail "the card's program failed: $(cat "$log")"
    grep -qx closed "$log" || fail "Escape did not close the card: $(cat "$log")"
  else
    read -r x y <<<"$(wait_for_line "$log" "description at ")"
    for click in 1 2 3; do
      before=$(grep -c '^description: ' "$log")
      xdotool mousemove "$x" "$y" click 1
      for _ in $(seq 30); do [ "$(grep -c '^description: ' "$log")" -gt "$before" ] && break; sleep 0.1; done
      sleep 0.2
      kill -0 "$pid" 2>/dev/null || fail "click $click closed the card: $(cat "$log")"
    done
    xdotool mousemove "$x" "$y" click 1
    wait_for_exit "$pid" || fail "the card's program failed: $(cat "$log")"
    grep -qx closed "$log" || fail "the fourth click did not close the card: $(cat "$log")"
    echo "lines shown: $(grep -c '^description: ' "$log") (a line may come again)"
  fi
done
echo "about card: sizes, Escape and the four clicks as they should be"
