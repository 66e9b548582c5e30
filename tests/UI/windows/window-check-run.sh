#!/usr/bin/env bash
# Runs one window check on a private virtual screen: window-check-run.sh <script>
# <program> <output folder>. Exit 77 (skipped) when the tools are missing, unless CI=true.
set -euo pipefail
script=$1 program=$2 output=$3

for tool in xvfb-run xdotool import; do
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
# -a picks a free display, so checks may run side by side.
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  env QT_QPA_PLATFORM=xcb bash "$script" "$program" "$output"
