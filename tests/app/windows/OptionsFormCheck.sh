#!/usr/bin/env bash
# The Options form in the real program, opened through Tools > Options: its General,
# Themes and SQLite library pages, each chosen in the page list and saved as a
# screenshot; the three pictures differ.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

home=$output/home
rm -rf "$home"
mkdir -p "$home"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

log=$output/run.txt
STELVANE_TEST_HOOKS=probe "$program" -NS >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

wait_for_line() {
  local prefix=$1
  for _ in $(seq 300); do
    if grep -q "^$prefix" "$log"; then grep "^$prefix" "$log" | tail -n1 | sed "s/^$prefix//"; return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$log")"
    sleep 0.1
  done
  fail "no line '$prefix' in: $(cat "$log")"
}

title=$(wait_for_line "probe title: ")
id=$(wait_for_window "$(sed 's/[][().*^$+?{}|\\]/\\&/g' <<<"$title")")
tools_menu=$(wait_for_line "probe menu Tools: ")
entries=$(wait_for_line "probe tools entries: ")
IFS='|' read -ra list <<<"$entries"
steps=0
for entry in "${list[@]}"; do
  steps=$((steps + 1))
  [ "$entry" = "Options" ] && break
done
[ "$entry" = "Options" ] || fail "no 'Options' in the Tools menu: $entries"

xdotool windowfocus --sync "$id" || true
xdotool mousemove $tools_menu click 1
sleep 0.5
for _ in $(seq "$steps"); do xdotool key Down; done
xdotool key Return

options=$(wait_for_line "probe options: ")
[ "$options" = "Options" ] || fail "the form is titled '$options'"
shoot_page() {
  local page=$1 file=$2 at
  at=$(wait_for_line "probe options page $page: ")
  xdotool mousemove $at click 1
  sleep 0.8
  screenshot "$file"
}
shoot_page "General" "$output/options-general.png"
shoot_page "Themes" "$output/options-themes.png"
shoot_page "SQLite library" "$output/options-sqlite-library.png"
sums=$(md5sum "$output"/options-*.png | cut -d' ' -f1 | sort -u | wc -l)
[ "$sums" = 3 ] || fail "the three pages look the same"
echo "Options form: General, Themes and SQLite library pages saved in $output"
xdotool key Escape
