#!/usr/bin/env bash
# Two real starts of the program with SingleInstance on, in folders of their own: the
# second hands its database over and ends with exit code 0, the first opens it, and the
# settings file stays as the second found it. After the first is killed (-9) the next
# start runs as the running copy. With SingleInstance off no socket and no lock appear.
set -euo pipefail
program=$1
fail() { echo "FAILED: $*" >&2; exit 1; }

home=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done; rm -rf "$home"; }
trap cleanup EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/run
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
settings="$XDG_DATA_HOME/Stelvane/Orlith 6 - 64bit/Settings/Settings.json"
name=$(basename "$program")

wait_for_line() {
  local log=$1 prefix=$2 pid=$3
  for _ in $(seq 600); do
    if grep -q "^$prefix" "$log"; then grep "^$prefix" "$log" | tail -n1 | sed "s/^$prefix//"; return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$log")"
    sleep 0.1
  done
  fail "no line '$prefix' in: $(cat "$log")"
}

# A first run writes the settings file; the check switches SingleInstance on in it.
STELVANE_TEST_HOOKS=exit timeout 60 "$program" -NS >"$home/setup.txt" 2>&1 || fail "set-up run: $(cat "$home/setup.txt")"
[ "$(jq -r '.Value.SingleInstance' "$settings")" = "false" ] || fail "SingleInstance is not off by default"

# Off: while the program runs, nothing of the hand-over exists.
STELVANE_TEST_HOOKS=probe "$program" -NS >"$home/off.txt" 2>&1 &
pid=$!; pids+=("$pid")
wait_for_line "$home/off.txt" "probe title: " "$pid" >/dev/null
[ -z "$(ls -A "$XDG_RUNTIME_DIR" | grep "^$name-" || true)" ] || fail "with SingleInstance off: $(ls -A "$XDG_RUNTIME_DIR")"
kill -9 "$pid"; wait "$pid" 2>/dev/null || true
echo "off: no socket, no lock"

jq -c '.Value.SingleInstance = true' "$settings" >"$settings.new" && mv "$settings.new" "$settings"
database=$home/x.db
sqlite3 "$database" "create table t(a); insert into t values(1);"

STELVANE_TEST_HOOKS=probe "$program" -NS >"$home/first.txt" 2>&1 &
first=$!; pids+=("$first")
wait_for_line "$home/first.txt" "probe title: " "$first" >/dev/null
[ -S "$XDG_RUNTIME_DIR/$name-$(id -u).socket" ] || fail "no socket: $(ls -A "$XDG_RUNTIME_DIR")"
[ "$(stat -c %a "$XDG_RUNTIME_DIR")" = "700" ] || fail "the runtime folder is open to others"
before=$(sha256sum "$settings")

start=$(date +%s%N)
timeout 10 "$program" "$database" >"$home/second.txt" 2>&1 || fail "the second start ended with $?: $(cat "$home/second.txt")"
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
grep -q "^probe title" "$home/second.txt" && fail "the second start showed its window"
for _ in $(seq 100); do
  grep -q "^probe file: File: $database\$" "$home/first.txt" && break
  sleep 0.1
done
grep -q "^probe file: File: $database\$" "$home/first.txt" || fail "the first did not open x.db: $(cat "$home/first.txt")"
[ "$(sha256sum "$settings")" = "$before" ] || fail "the second start wrote the settings file"
echo "hand-over: the second start ended with 0 after ${elapsed} ms; the first opened $(basename "$database"); Settings.json untouched"

kill -9 "$first"; wait "$first" 2>/dev/null || true
STELVANE_TEST_HOOKS=probe "$program" -NS >"$home/next.txt" 2>&1 &
next=$!; pids+=("$next")
wait_for_line "$home/next.txt" "probe title: " "$next" >/dev/null
timeout 10 "$program" "$database" >"$home/third.txt" 2>&1 || fail "the start after the kill did not hand over: $(cat "$home/third.txt")"
for _ in $(seq 100); do
  grep -q "^probe file: File: $database\$" "$home/next.txt" && break
  sleep 0.1
done
grep -q "^probe file: File: $database\$" "$home/next.txt" || fail "the new running copy did not open x.db: $(cat "$home/next.txt")"
echo "after kill -9: the next start runs as the running copy and takes hand-overs"
