#!/usr/bin/env bash
# One window in each skin, with an open popup menu: a screenshot per skin. The window
# shows at the position the program gives it and the screenshots show pixels.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

for skin in DeepBlack DeepWhite Native; do
  log=$output/$skin.txt
  "$program" "$skin" >"$log" 2>&1 &
  pid=$!
  wait_for_window "Skin check $skin" >/dev/null
  for _ in $(seq 100); do
    grep -qx ready "$log" && break
    sleep 0.1
  done
  grep -qx ready "$log" || { kill "$pid"; fail "$skin: no popup opened: $(cat "$log")"; }
  screenshot "$output/skin-$skin.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  colors=$(convert "$output/skin-$skin.png" -format '%k' info:)
  [ "$colors" -gt 8 ] || fail "$skin: the screenshot has only $colors colours"
  echo "$skin: $colors colours"
done
