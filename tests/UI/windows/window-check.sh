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
