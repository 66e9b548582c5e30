#!/usr/bin/env bash
# Runs one window check on a private virtual screen: window-check-run.sh <script>
# <program> <output folder>. Exit 77 (skipped) when the tools are missing, unless CI=true.
set -euo pipefail
script=$1 program=$2 output=$3

for tool in Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    if [ "${CI:-}" = "true" ]; then
      echo "window check: $tool is missing (scripts/install-deps.sh installs it)" >&2
      exit 1
    fi
    echo "window check skipped: $tool is missing (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

rm -rf "$output"
mkdir -p "$output"

# The server takes the first free display itself and names it on -displayfd once it
# accepts connections. Choosing the number beforehand (xvfb-run -a) races when checks
# start side by side: two of them can pick one number, and a check's program then finds
# no server, or another check's, which goes away under it. Without -noreset the server
# starts over whenever its last client leaves, as between a check's two runs of its
# program; on a loaded machine the next run's connection can land in that reset and be
# dropped.
# A server that another one, ending at that moment, leaves without its socket file
# names a display that no client reaches: it is replaced by a new one.
display_file=$output/display.txt
server=
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
trap 'exit 143' TERM INT
for attempt in 1 2 3 4 5; do
  rm -f "$display_file"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" 2>"$output/xvfb.log" &
  server=$!
  for _ in $(seq 200); do
    [ -s "$display_file" ] && break
    kill -0 "$server" 2>/dev/null || { echo "window check: Xvfb did not start: $(cat "$output/xvfb.log")" >&2; exit 1; }
    sleep 0.05
  done
  display=$(tr -dc 0-9 <"$display_file")
  [ -n "$display" ] || { echo "window check: Xvfb named no display within 10 s" >&2; exit 1; }
  DISPLAY=:$display xdotool getdisplaygeometry >/dev/null 2>&1 && break
  echo "window check: display :$display takes no connection (attempt $attempt); starting another server" >&2
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=
  display=
done
[ -n "$display" ] || { echo "window check: no virtual screen took a connection" >&2; exit 1; }

DISPLAY=:$display QT_QPA_PLATFORM=xcb bash "$script" "$program" "$output"
