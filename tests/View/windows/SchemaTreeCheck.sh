#!/usr/bin/env bash
# The schema tree over a file of 10,000 tables with counts on: every table's count
# arrives while the window stays responsive; double clicks open "Tables", the first
# table and its "Columns"; a screenshot of the result.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

big=$output/big.db
if [ ! -f "$big" ]; then
  {
    echo "begin;"
    for i in $(seq 10000); do
      echo "create table t$i(id integer primary key, \"Ship Date\" text);"
    done
    echo "insert into t1 select value, '2024-01-01' from generate_series(1, 1250);"
    echo "commit;"
  } | sqlite_cli "$big.partial" && mv "$big.partial" "$big"
fi

wait_for_line() {
  local log=$1 prefix=$2
  for _ in $(seq 600); do
    if grep -q "^$prefix" "$log"; then grep "^$prefix" "$log" | tail -n1 | sed "s/^$prefix//"; return 0; fi
    sleep 0.1
  done
  fail "no line '$prefix' in: $(tail -n5 "$log")"
}

log=$output/run.txt
"$program" "$big" >"$log" 2>&1 &
pid=$!
read -r x y <<<"$(wait_for_line "$log" "node big,Tables at ")"
id=$(xdotool search --onlyvisible --pid "$pid" | head -n1)
[ -n "$id" ] || fail "no window"
xdotool windowfocus --sync "$id" || true
xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
wait_for_line "$log" "expanded big,Tables" >/dev/null
read -r x y <<<"$(wait_for_line "$log" "node big,Tables,t1 at ")"
xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
wait_for_line "$log" "expanded big,Tables,t1" >/dev/null
read -r x y <<<"$(wait_for_line "$log" "node big,Tables,t1,Columns at ")"
xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
wait_for_line "$log" "expanded big,Tables,t1,Columns" >/dev/null
for _ in $(seq 600); do
  grep -q "^counted 10000$" "$log" && break
  sleep 0.1
done
grep -q "^counted 10000$" "$log" || fail "not every count arrived: $(grep '^counted' "$log" | tail -n1)"
sleep 0.5
screenshot "$output/schema-tree.png"
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "schema tree: 10,000 tables counted, Tables, t1 and its Columns opened by double clicks"
