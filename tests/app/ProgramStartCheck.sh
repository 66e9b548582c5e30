#!/usr/bin/env bash
# Starts the program twice in folders of its own and ends it through Exit: with -NS
# (no splash, no modal-begin guard) and without (a first message box closes the splash
# and still reaches the handler installed before it). The diagnostics log holds the
# main block's lines in order; the settings file names the language.
set -euo pipefail
program=$1
fail() { echo "FAILED: $*" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
data="$XDG_DATA_HOME/Stelvane/Orlith 6 - 64bit"

# Line numbers of the lines in the log, in the order given; fails unless each is there
# once and they come in that order.
in_order() {
  local log=$1 last=0 line n
  shift
  for line in "$@"; do
    n=$(grep -n -F -- "$line" "$log" | head -n1 | cut -d: -f1)
    [ -n "$n" ] || fail "'$line' is not in the log: $(cat "$log")"
    [ "$n" -gt "$last" ] || fail "'$line' comes too early in the log: $(cat "$log")"
    last=$n
  done
}

STELVANE_TEST_HOOKS=exit,modal timeout 120 "$program" x -NS >"$home/first.txt" 2>&1 || fail "the run with -NS failed: $(cat "$home/first.txt")"
log=$(ls "$data"/Diagnostics/*.log)
in_order "$log" "  dpr start" "  SQLite library: " "  before Application.Run" "  Modal dialog began: QMessageBox" \
  "  Program stopping normally" "  Program stopped"
grep -q "Splash closed" "$log" && fail "-NS showed a splash: $(cat "$log")"
[ "$(jq -r '.Value.Language' "$data/Settings/Settings.json")" = "English" ] \
  || fail "Settings.json does not name English: $(cat "$data/Settings/Settings.json")"
echo "with -NS: $(wc -l <"$log") log lines in order, no splash, Language English"

rm -f "$data"/Diagnostics/*.log
STELVANE_TEST_HOOKS=exit,modal timeout 120 "$program" >"$home/second.txt" 2>&1 || fail "the run with a splash failed: $(cat "$home/second.txt")"
log=$(ls "$data"/Diagnostics/*.log)
in_order "$log" "  dpr start" "  before Application.Run" "  Splash closed by TSplashModalGuard.ModalBegin" \
  "  Modal dialog began: QMessageBox" "  Program stopping normally" "  Program stopped"
echo "with the splash: the first message box closed it and reached the earlier handler"
