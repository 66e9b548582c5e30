#!/usr/bin/env bash
# The real program on a table of 3000 rows: chosen by hand in the tree and on the Data
# tab, reopened by a restart with the same folders on the data page; Ctrl+End, Ctrl+Home
# and drags of the scroll bar's thumb are followed by the grid, and an outside update of
# the focused row shows at its old distance from the top. The benchmark script runs it.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2
command -v python3 >/dev/null 2>&1 || { echo "window check skipped: python3 is missing"; exit 77; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python3 "$here/../../../bench/DataPageStartBench.py" "$program" --quick --out "$output" \
  || fail "the data page check failed (see $output)"
