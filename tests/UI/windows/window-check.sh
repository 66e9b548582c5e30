# Helpers for window-check scripts (sourced). No window manager runs on the virtual
# screen unless a check starts one (start_window_manager): windows have no frames, and
# xdotool moves and sizes them directly.

fail() { echo "FAILED: $*" >&2; exit 1; }

# A command that stops the script under errexit would otherwise leave no word of why.
set -o errtrace
trap 'status=$?; echo "FAILED: line $LINENO: '"'"'$BASH_COMMAND'"'"' exited $status" >&2' ERR

# The sqlite3 shell with a busy timeout: the program under test may hold a write lock
# for a moment when a check reads or writes the same file.
sqlite_cli() { sqlite3 -cmd ".timeout 5000" "$@"; }

# Waits (up to 20 s) for a visible window with the exact title; prints its id.
wait_for_window() {
  local title=$1 id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  fail "no window titled '$title' appeared"
}

# Prints "x y width height" of a window, as the X server has it.
window_geometry() {
  local geometry
  geometry=$(xdotool getwindowgeometry "$1") || fail "no geometry for window $1"
  local position size
  position=$(sed -n 's/^ *Position: \([-0-9]*\),\([-0-9]*\).*/\1 \2/p' <<<"$geometry")
  size=$(sed -n 's/^ *Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p' <<<"$geometry")
  echo "$position $size"
}

# Waits (up to 10 s) until a window has the geometry "x y width height".
wait_for_geometry() {
  local id=$1 want=$2 have
  for _ in $(seq 100); do
    have=$(window_geometry "$id")
    [ "$have" = "$want" ] && return 0
    sleep 0.1
  done
  fail "window $id has geometry '$have', expected '$want'"
}

# Waits (up to 20 s) for a background process to end; its exit status is returned.
wait_for_exit() {
  local pid=$1
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; return $?; }
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  fail "process $pid did not end"
}

# Saves the whole screen as a PNG file.
screenshot() {
  import -window root "$1" || fail "could not save the screen to $1"
}

# Starts a window manager (openbox, its output in the file given) on the virtual screen
# and waits (up to 10 s) until it manages windows; its process id is in window_manager.
# Without openbox the check is skipped, except on the CI machine.
start_window_manager() {
  if ! command -v openbox >/dev/null 2>&1 || ! command -v xprop >/dev/null 2>&1; then
    [ "${CI:-}" = "true" ] && fail "openbox or xprop is missing (scripts/install-deps.sh installs them)"
    echo "window check skipped: openbox is missing (scripts/install-deps.sh installs it)"
    exit 77
  fi
  openbox >"$1" 2>&1 &
  window_manager=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  fail "openbox did not start: $(cat "$1")"
}

# ---- The real program under its test probe ----------------------------------------------
# With STELVANE_TEST_HOOKS=probe the program prints what its windows show, one line
# "probe <what>: <value>" each, whenever it changes. The steps below read those lines
# from the file in log, written by the program whose process id is in pid; a step
# that waits fails at once when the program has ended. A failure shows the whole log,
# or its last log_tail lines when the check sets log_tail.

# Gives the program a home of its own, its XDG folders below it: no setting, history or
# key of the user's or of an earlier run reaches it. The folder is in home.
use_fresh_home() {
  home=$1
  rm -rf "$home"
  mkdir -p "$home"
  export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
  export XDG_RUNTIME_DIR=$home/runtime
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
}

# Starts the program in the background with the test hooks given (comma-separated,
# probe among them) and the arguments after them; its output goes to $output/run.txt,
# the file in log.
start_probed_program() {
  local hooks=$1
  shift
  log=$output/run.txt
  popup_from=1
  STELVANE_TEST_HOOKS=$hooks "$program" "$@" >"$log" 2>&1 &
  pid=$!
}

log_excerpt() {
  if [ -n "${log_tail:-}" ]; then tail -n "$log_tail" "$log"; else cat "$log"; fi
}

# Prints the last line with the prefix, without the prefix; nothing when there is none.
last_line() {
  local prefix=$1
  { grep "^$prefix" "$log" || true; } | tail -n1 | sed "s/^$prefix//"
}

# Waits (up to 30 s) for a line with the prefix among the log's lines from the one
# numbered from on (the first by default); prints the last such line without the prefix.
wait_for_line() {
  local prefix=$1 from=${2:-1} found
  for _ in $(seq 300); do
    found=$(tail -n +"$from" "$log" | { grep "^$prefix" || true; })
    if [ -n "$found" ]; then tail -n1 <<<"$found" | sed "s/^$prefix//"; return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(log_excerpt)"
    sleep 0.1
  done
  fail "no line '$prefix' in: $(log_excerpt)"
}

# Waits (up to 30 s) until the last line with the prefix matches the pattern (a bash
# regular expression); prints it without the prefix.
wait_for_match() {
  local prefix=$1 pattern=$2 value=
  for _ in $(seq 300); do
    value=$(last_line "$prefix")
    if [[ $value =~ $pattern ]]; then echo "$value"; return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(log_excerpt)"
    sleep 0.1
  done
  fail "'$prefix' reads '$value', which does not match '$pattern'"
}

# Waits (up to 10 s) until the last line with the prefix reads the value.
wait_for_value() {
  local prefix=$1 want=$2
  for _ in $(seq 100); do
    [ "$(last_line "$prefix")" = "$want" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(log_excerpt)"
    sleep 0.1
  done
  fail "'$prefix' is '$(last_line "$prefix")', not '$want'"
}

# Clicks (button 1, or the one given) the point that the last line with the prefix
# names in its first two words.
click_probed() {
  local at x y
  at=$(wait_for_line "$1") || exit 1
  read -r x y _ <<<"$at"
  xdotool mousemove "$x" "$y" click "${2:-1}"
}

# A pattern for wait_for_window that matches the title as it is written.
title_pattern() { sed 's/[][().*^$+?{}|\\]/\\&/g' <<<"$1"; }

# Waits for the main window, titled as the probe says; prints its window id.
wait_for_main_window() {
  local title
  title=$(wait_for_line "probe title: ") || exit 1
  wait_for_window "$(title_pattern "$title")"
}

# Waits for the main window and gives it the focus; its window id is in main_window.
focus_main_window() {
  main_window=$(wait_for_main_window)
  xdotool windowfocus --sync "$main_window" || true
}

# Whether the schema tree has shown a node with the text.
node_shown() { grep -q "^probe node $1: " "$log"; }

# Opens the node of the database named first, then its Tables node, each with a click
# and "*" (which opens a node and all below it), until the tree has shown every node
# named after it. The tree fills in as the schema is read, so the clicks are made again,
# up to 20 times.
show_tree_nodes() {
  local database_node name missing
  database_node=$(wait_for_line "probe node $1: ") || exit 1
  shift
  for _ in $(seq 20); do
    missing=
    for name in "$@"; do node_shown "$name" || missing+=" $name"; done
    [ -z "$missing" ] && return 0
    xdotool mousemove $database_node click 1
    sleep 0.3
    xdotool key asterisk
    sleep 1.2
    if node_shown Tables; then
      click_probed "probe node Tables: "
      sleep 0.3
      xdotool key asterisk
      sleep 1.2
    fi
  done
  fail "the tree never showed$missing: $(grep '^probe node' "$log")"
}

# Chooses the node in the tree, then the main tab with the caption; the point the tab
# was clicked at is in tab_x and tab_y.
open_node_tab() {
  local node=$1 caption=$2 at
  click_probed "probe node $node: "
  sleep 0.5
  at=$(wait_for_line "probe tab $caption: ") || exit 1
  read -r tab_x tab_y _ <<<"$at"
  xdotool mousemove "$tab_x" "$tab_y" click 1
}

# An open menu's entries are printed once a second, and an earlier menu's lines stay in
# the log: the entries of a menu are read only from what the log gained since
# open_popup_at clicked, or the pointer would go where an entry of the menu before stood.
popup_from=1

# Opens a menu with a click at the point x y: button 3 (a popup menu) unless another is
# given (1 for the menu bar's).
open_popup_at() {
  popup_from=$(($(wc -l <"$log") + 1))
  xdotool mousemove "$1" "$2" click "${3:-3}"
}

# Prints "x y" of an entry of the menu open_popup_at opened, once it shows.
popup_entry() {
  local at x y
  at=$(wait_for_line "probe popup $1: " "$popup_from") || exit 1
  read -r x y _ <<<"$at"
  echo "$x $y"
}

# Clicks an entry of the menu open_popup_at opened, once it shows.
choose_popup_entry() {
  local at
  at=$(popup_entry "$1") || exit 1
  xdotool mousemove $at click 1
}

# Ends the program with SIGTERM; it must exit with 0.
stop_program() {
  kill -TERM "$pid"
  local status=0
  wait_for_exit "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "exit code $status after SIGTERM: $(tail -n 20 "$log")"
}
