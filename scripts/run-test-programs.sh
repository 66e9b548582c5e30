#!/usr/bin/env bash
# Runs every test program of a build tree once, whole and side by side, and shows the
# output of those that fail. Used for the sanitizer pass, where starting one process
# per test (as ctest does) would cost more than the tests themselves.
# Usage: scripts/run-test-programs.sh BUILD_DIR
set -uo pipefail
dir=$1
logs=$(mktemp -d)
mapfile -t programs < <(find "$dir/tests" -maxdepth 2 -type f -name 'test_*' -perm -u+x | sort)
if [ ${#programs[@]} -eq 0 ]; then
  echo "No test programs in $dir/tests" >&2
  exit 1
fi
export QT_QPA_PLATFORM=offscreen
pids=()
for program in "${programs[@]}"; do
  name=$(basename "$program")
  timeout 1800 "$program" --gtest_brief=1 >"$logs/$name.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!programs[@]}"; do
  name=$(basename "${programs[$i]}")
  if wait "${pids[$i]}"; then
    # The last summary is the program's own; child processes it starts print theirs too.
    echo "$name: passed ($(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$logs/$name.log" | tail -n 1))"
  else
    failed=1
    echo "$name: FAILED"
    tail -n 60 "$logs/$name.log"
  fi
done
rm -rf "$logs"
exit $failed
