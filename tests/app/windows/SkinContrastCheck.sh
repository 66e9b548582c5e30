#!/usr/bin/env bash
# The real program in the dark skin, then switched to "System" (light) by its theme
# selector: the data page, the SQL page and the tree are shot in each, and the text of a
# normal, a selected and a filter-row cell, a column caption and the header bar's label
# stands out from its background by at least 4.5:1 (WCAG AA) in both. Then, at the
# window's minimum size: the data page's bar takes a second row, the SQL page shows its
# labels inside its bar, and the Functions grid's wrapped captions paint, readably.
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2
command -v python3 >/dev/null 2>&1 || { echo "window check skipped: python3 is missing"; exit 77; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

use_fresh_home "$output/home"
database=$home/shop.db3
sqlite_cli "$database" "create table customers(id integer primary key, name text, city text);
  insert into customers(name, city) values ('Alice', 'Paris'), ('Bob', 'Rome'), ('Carol', 'Rome');"
# The dark skin from the start, as a user who chose it last time.
settings="$XDG_DATA_HOME/Stelvane/Orlith 6 - 64bit/Settings"
mkdir -p "$settings"
cat >"$settings/Settings.json" <<'EOF'
{"Type": "TStelvaneSettings", "Value": {"ThemeMode": "Dark", "LightTheme": "DeepWhite",
 "DarkTheme": "DeepBlack", "ThemesDefaulted": true}}
EOF

start_probed_program probe "$database"
# A program busy in a statement may not take TERM at once.
trap 'kill "$pid" 2>/dev/null || true; sleep 1; kill -KILL "$pid" 2>/dev/null || true' EXIT
at() { awk '{print $1, $2}' <<<"$1"; }
# The part of a box "x y w h" left after cutting the margins given in pixels.
inner() { awk -v l="$2" -v t="$3" -v r="$4" -v b="$5" '{print $1 + l, $2 + t, $3 - l - r, $4 - t - b}' <<<"$1"; }
# The box of width w and height h around the centre "x y".
around() { awk -v w="$2" -v h="$3" '{print $1 - int(w / 2), $2 - int(h / 2), w, h}' <<<"$1"; }
# Checks the contrast of text in a box of a screenshot and reports it.
readable() {
  local shot=$1 part=$2 box=$3 result
  result=$(python3 "$here/contrast.py" "$shot" $box) || fail "$part: could not read $shot"
  echo "$(basename "$shot" .png) $part: contrast $result"
  awk '{exit !($1 >= 4.5)}' <<<"$result" || fail "$part in $(basename "$shot"): contrast $result is below 4.5:1"
}

focus_main_window
[ "$(wait_for_line "probe theme: ")" = "Theme Dark [Light,Dark,System]" ] || fail "not started dark: $(grep '^probe theme' "$log")"
selector=$(wait_for_line "probe theme selector: ")

open_node_tab customers Data
wait_for_line "probe datagrid caption: " >/dev/null

# Samples the data page of one skin: a filter typed into the last column's editor (in
# the dark skin; it stays for the light one) leaves two rows; the second row's last cell
# (normal), the first row's (the current row, selected), that filter editor, the last
# column's caption and the header bar's label. A dark skin reads light text on dark
# cells, a light one the reverse.
sample_data_page() {
  local skin=$1 cells caption label filter normal
  sleep 1.5
  filter=$(wait_for_line "probe datagrid filter: ")
  if [ "$skin" = dark ]; then
    xdotool mousemove $(awk '{print $1 + 10, $2 + int($4 / 2)}' <<<"$filter") click 1
    sleep 0.3
    xdotool type --delay 50 "Rome"
    xdotool key Return
    sleep 1.5
  fi
  cells=$(wait_for_line "probe datacells: ")
  caption=$(wait_for_line "probe datagrid caption: ")
  label=$(wait_for_line "probe header label: ")
  screenshot "$output/$skin-data.png"
  readable "$output/$skin-data.png" "filter-row cell" "$(inner "$filter" 3 3 20 3)"
  readable "$output/$skin-data.png" "selected cell" "$(around "$(awk '{print $1, $2}' <<<"$cells")" 30 12)"
  normal=$(readable "$output/$skin-data.png" "normal cell" "$(around "$(awk '{print $3, $4}' <<<"$cells")" 30 12)")
  echo "$normal"
  background=$(awk '{print $NF}' <<<"$normal")
  case "$skin:$background" in
    dark:\#[0-3]?[0-3]?[0-3]?) ;;
    light:\#[c-f]?[c-f]?[c-f]?) ;;
    *) fail "the $skin skin's cells have the background $background" ;;
  esac
  readable "$output/$skin-data.png" "column caption" "$(inner "$caption" 3 2 3 2)"
  readable "$output/$skin-data.png" "header label" "$label"
}
sample_data_page dark
xdotool mousemove $(wait_for_line "probe tab SQL: " | awk '{print $1, $2}') click 1
sleep 1
screenshot "$output/dark-sql.png"

# Back to the light skin through the theme selector: its list goes down and "System",
# below "Dark", is taken.
xdotool mousemove $selector click 1
sleep 0.7
xdotool key Down Return
sleep 1.5
xdotool mousemove $(wait_for_line "probe tab Data: " | awk '{print $1, $2}') click 1
sleep 1
sample_data_page light
xdotool mousemove $(wait_for_line "probe tab SQL: " | awk '{print $1, $2}') click 1
sleep 1
screenshot "$output/light-sql.png"

wide_bar=$(wait_for_line "probe data bar: ")
# The smallest window the program allows.
minimum=$(xprop -id "$main_window" WM_NORMAL_HINTS | sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p')
[ -n "$minimum" ] || fail "the window names no minimum size"
read -r min_width _ <<<"$minimum"
mark=$(wc -l <"$log")
xdotool windowsize "$main_window" "$min_width" 600
sleep 1.5
echo "minimum window width: $min_width"

# Inside: the box "x y w h" lies within the box "x y w h".
inside() { awk -v outer="$2" 'BEGIN {split(outer, o, " ")} {exit !($1 >= o[1] && $2 >= o[2] && $1 + $3 <= o[1] + o[3] && $2 + $4 <= o[2] + o[4])}' <<<"$1"; }

bar=$(wait_for_line "probe sql bar: " $((mark + 1)))
sleep 1
file_label=$(wait_for_line "probe sql label FileNameLabel: ")
inside "$(cut -d' ' -f1-4 <<<"$file_label")" "$bar" || fail "the script's name at $file_label lies outside its bar $bar"
awk '{exit !($3 >= $6 && $3 > 0)}' <<<"$file_label" || fail "the script's name is narrowed below its least: $file_label"
screenshot "$output/minimum-sql.png"
echo "SQL page at the minimum width: bar $bar, file name $file_label"

# The data page's bar takes a second row rather than push its controls past its edge;
# that they and the progress panel's Stop stay whole while a scan runs is a test of the
# view's own, offscreen (a scan is hard to hold still here).
mark=$(wc -l <"$log")
xdotool mousemove $(wait_for_line "probe tab Data: " | awk '{print $1, $2}') click 1
data_bar=$(wait_for_line "probe data bar: " $((mark + 1)))
awk -v wide="$wide_bar" 'BEGIN {split(wide, w, " ")} {exit !($4 >= 2 * w[4] - 4 && $1 + $3 <= w[1] + w[3])}' <<<"$data_bar" \
  || fail "the data page's bar $data_bar at the minimum width is not two rows of the one at the default width, $wide_bar"
screenshot "$output/minimum-data.png"
echo "data page at the minimum width: bar $data_bar (at the default width $wide_bar)"

xdotool mousemove $(wait_for_line "probe tab Database: " | awk '{print $1, $2}') click 1
sleep 1
xdotool mousemove $(wait_for_line "probe dbtab Functions: " | awk '{print $1, $2}') click 1
wrapped=$(wait_for_line "probe functions caption Built in: ")
awk '{exit !($4 >= 2 * $6)}' <<<"$wrapped" || fail "the caption 'Built in' is not two lines high: $wrapped"
screenshot "$output/minimum-functions.png"
readable "$output/minimum-functions.png" "wrapped caption 'Built in'" "$(inner "$(cut -d' ' -f1-4 <<<"$wrapped")" 3 2 3 2)"

kill -TERM "$pid"
wait_for_exit "$pid" || true
