#!/usr/bin/env bash
# Keys typed in the real program never reach the disk or the screen. A keyed file is
# opened through the key prompt; on the SQL page one script attaches a keyed file
# (ATTACH ... KEY), changes the main key (PRAGMA rekey), attaches a file through a URI
# key and tries a wrong key, which stops the run; its last line, run alone, sets the
# attached file's key (PRAGMA s.key). Then File > Exit,
# a restart, the script again and SIGABRT; all of it with remembered keys off and on,
# each in a session bus of its own with an unlocked gnome-keyring. After each end no
# file under the home or the temporary folder holds a key (plain, in hexadecimal, in
# UTF-16LE), and no text the windows showed does (the SQL editor, where the user types
# them, aside). After the restart the SQL tab holds its script again when keys are
# remembered (from the keyring), and otherwise the one-line note why it does not.
# The first start without remembered keys runs at the deep diagnostics level
# (JORV_HEAP_PROBE) and must end cleanly; a last start ends at one SIGSEGV, with the
# crash guard's report (not in sanitizer builds, which leave the signals to the
# sanitizer: there the program must still end at that one signal).
set -euo pipefail
source "$WINDOW_CHECK_LIB"
program=$1 output=$2

keys=(Key1Alpha Key2Bravo Key3Charlie Key4Delta Key5Echo Key6Foxtrot)
# The key of the file the wrong key is tried on; it is never typed.
wrong_file_key=Key7Golf
sanitized=
ldd "$program" 2>/dev/null | grep -Eq 'lib(asan|tsan)' && sanitized=1

# Keyed files made through the library the program loads.
make_keyed_files() {
  python3 - "$(dirname "$program")/libsqlite3mc.so" "$@" <<'EOF'
import ctypes, sys
library = ctypes.CDLL(sys.argv[1])
for item in sys.argv[2:]:
    path, key = item.split('=', 1)
    db = ctypes.c_void_p()
    assert library.sqlite3_open(path.encode(), ctypes.byref(db)) == 0
    sql = "PRAGMA key='%s'; create table t(a); insert into t values(1);" % key
    assert library.sqlite3_exec(db, sql.encode(), None, None, None) == 0, path
    library.sqlite3_close(db)
EOF
}

# Every file under the folders that holds one of the keys in one of its forms.
files_with_keys() {
  local key hex utf16
  for key in "${keys[@]}"; do
    hex=$(printf %s "$key" | od -An -tx1 | tr -d ' \n')
    utf16=$(printf %s "$key" | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 | tr -d '\n' | sed 's/ /\\x/g')
    LC_ALL=C grep -rlaF -e "$key" "$@" || true
    LC_ALL=C grep -rlaiF -e "$hex" "$@" || true
    LC_ALL=C grep -rlaP -e "$utf16" "$@" || true
  done | sort -u
}

# --- One mode (remembered keys off or on), inside its own session bus --------------------
if [ -n "${KEYS_CHECK_MODE:-}" ]; then
  mode=$KEYS_CHECK_MODE
  printf unlock | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  data="$XDG_DATA_HOME/Stelvane/Orlith 6 - 64bit"
  mkdir -p "$data/Settings"
  remember=false
  [ "$mode" = on ] && remember=true
  jq -n --argjson remember "$remember" \
    '{Type: "TStelvaneSettings", Value: {RememberEncryptionKeys: $remember, QueryHistoryRecordsEncrypted: true}}' \
    >"$data/Settings/Settings.json"
  files=$HOME/files
  mkdir -p "$files"
  make_keyed_files "$files/k1.db=${keys[0]}" "$files/f2.db=${keys[1]}" "$files/f3.db=${keys[4]}" \
    "$files/f4.db=$wrong_file_key"
  cp "$files/k1.db" "$HOME/k1-fresh.db"
  script="ATTACH '$files/f2.db' AS s KEY '${keys[1]}';
PRAGMA rekey='${keys[2]}';
ATTACH 'file:$files/f3.db?key=${keys[4]}' AS u;
ATTACH '$files/f4.db' AS w KEY '${keys[5]}';
PRAGMA s.key='${keys[3]}';"

  start=0
  # Starts the program on k1.db, or on the file given first, with the variables given.
  start_program() {
    local file=$files/k1.db first=${1:-}
    if [ -n "$first" ] && [ "$first" = "${first#*=}" ]; then file=$first; shift; fi
    start=$((start + 1))
    log=$output/run-$mode-$start.txt
    env "$@" STELVANE_TEST_HOOKS=probe,screen-text "$program" "$file" >"$log" 2>&1 &
    pid=$!
  }
  # The screen texts make a long log: a failure shows its end.
  log_tail=40
  click_at() { xdotool mousemove $1 $2 click 1; sleep 0.4; }
  answer_key_prompt() {
    local prompt
    prompt=$(wait_for_window "File is encrypted or not a database: k1\\.db")
    xdotool windowfocus --sync "$prompt" || true
    xdotool type --delay 20 "${keys[0]}"
    xdotool key Return
    for _ in $(seq 200); do
      [ "$(last_line "probe database: ")" = "Database: k1" ] && return 0
      sleep 0.1
    done
    fail "k1.db did not open: $(tail -n 40 "$log")"
  }
  choose_menu_entry() {
    local menu=$1 entry=$2
    open_popup_at $(wait_for_line "probe menu $menu: ") 1
    sleep 0.4
    choose_popup_entry "$entry"
    sleep 0.4
  }
  # Runs the SQL tab's text with F5 (or the caret's line with shift+F5); the error boxes (the wrong key's, and
  # the schema refresh's after the attached file's key changed) are closed as they
  # come, the first one kept on screen.
  # The run has ended when no box has been open for three seconds after it started.
  run_f5() {
    local before quiet=0
    before=$(grep -c "^probe run status: " "$log" || true)
    xdotool key "${1:-F5}"
    for _ in $(seq 100); do
      [ "$(grep -c "^probe run status: " "$log" || true)" -gt "$before" ] && break
      sleep 0.1
    done
    for _ in $(seq 600); do
      if [ "$(last_line "probe dialogs: ")" != 0 ]; then
        quiet=0
        sleep 0.5
        [ -f "$output/$mode-$start-error.png" ] || screenshot "$output/$mode-$start-error.png"
        xdotool key Return
        sleep 1.2 # the probe counts the boxes once a second
        continue
      fi
      quiet=$((quiet + 1))
      [ "$quiet" -ge 30 ] && return 0
      sleep 0.1
    done
    fail "the run did not end: $(tail -n 20 "$log")"
  }
  # Pastes the script into the SQL tab and runs it as far as the wrong key, whose error
  # box shows the statement masked; then, when asked, runs its last line alone.
  run_script() {
    click_at $(wait_for_line "probe tab SQL: ")
    read -r ex ey _ <<<"$(wait_for_line "probe sqlview: ")"
    printf %s "$script" | xclip -selection clipboard -i
    click_at "$ex" "$ey"
    xdotool key ctrl+a ctrl+v
    sleep 0.5
    run_f5
    [ -f "$output/$mode-$start-error.png" ] || fail "the wrong key showed no error box: $(tail -n 40 "$log")"
    grep -q "^probe screen text: file is not a database SQL Statement: ATTACH '.*/f4\.db' AS w KEY \*\{13\}" "$log" ||
      fail "the wrong key's error box: $(grep '^probe screen text: .*SQL Statement' "$log" | head -n 3)"
    if [ "${1:-}" = last-line ]; then
      click_at "$ex" "$ey" # the error box took the focus along
      xdotool key ctrl+End
      run_f5 shift+F5
    fi
  }
  # No text the windows showed in this start holds a key; the SQL editor's own probe
  # lines (its text and selection) are left out.
  check_screen_texts() {
    local key shown
    for key in "${keys[@]}"; do
      shown=$(grep -v '^probe front sql text: \|^probe sqlselection: ' "$log" | grep -F "$key" || true)
      [ -z "$shown" ] || fail "a window showed a key: $(head -n 3 <<<"$shown")"
    done
  }
  check_files() {
    local found key
    found=$(files_with_keys "$HOME" "$TMPDIR")
    [ -z "$found" ] || fail "$mode, $1: keys on disk in: $found"
    for key in "${keys[@]}"; do
      found=$(find "$HOME" "$TMPDIR" -name "*$key*")
      [ -z "$found" ] || fail "$mode, $1: a file is named with a key: $found"
    done
    echo "$mode, $1: no key in any file under the home and the temporary folder"
  }

  # Start 1: through the key prompt, the script, the SQL log and the history, File > Exit.
  # The first start of each mode writes a diagnostics log: the deep level (2) when keys
  # are not remembered, level 1 when they are; the other starts run at level 0.
  if [ "$mode" = off ]; then start_program JORV_HEAP_PROBE=1; else start_program JORV_QUEUE_GUARD=1; fi
  answer_key_prompt
  focus_main_window
  choose_menu_entry View "SQL Log"
  run_script last-line
  choose_menu_entry SQL "Query History"
  summary=$(wait_for_line "probe history summary: ")
  [ "$summary" = "2 runs" ] || fail "the history holds '$summary', not the script and its last line"
  sleep 1.5
  screenshot "$output/$mode-query-history.png"
  click_at $(wait_for_line "probe history close: ")
  click_at $(wait_for_line "probe tab Log: ")
  sleep 1.5
  screenshot "$output/$mode-sql-log.png"
  grep -q "^probe screen text: .*ATTACH 'file:.*f3.db?key=\*\*\*' AS u" "$log" ||
    fail "the query history shows no masked URI key: $(grep '^probe screen text: .*f3.db' "$log" | head -n 3)"
  entries=$(wait_for_line "probe file entries: ")
  IFS='|' read -ra list <<<"$entries"
  [ "${list[-1]}" = Exit ] || fail "Exit is not the File menu's last entry: $entries"
  click_at $(wait_for_line "probe file menu: ")
  xdotool key Up Return # from the menu's top, Up wraps to its last entry
  status=0
  wait_for_exit "$pid" || status=$?
  [ "$status" = 0 ] || fail "File > Exit ended with $status: $(tail -n 40 "$log")"
  diagnostics=$(ls -t "$data"/Diagnostics/*.log | head -n1)
  if [ "$mode" = off ]; then
    [ -n "$sanitized" ] || grep -q "heap probe armed" "$diagnostics" || fail "no heap probe at the deep level"
    grep -q "a released object was used again" "$diagnostics" && fail "the heap probe found a use: $(cat "$diagnostics")"
    echo "deep diagnostics level: started, opened k1.db and ended cleanly"
  fi
  grep -q "ATTACH 'file:.*f3.db?key=\*\*\*' AS u" "$data/Settings/QueryHistory.jsonl" ||
    fail "the history file lacks the masked URI attach"
  check_screen_texts
  check_files "after File > Exit"

  # Start 2: the tab comes back; the script runs again; SIGABRT ends the program.
  jq 'del(.Value.DbCache)' "$data/Settings/Settings.json" >"$HOME/settings.json"
  mv "$HOME/settings.json" "$data/Settings/Settings.json"
  cp "$HOME/k1-fresh.db" "$files/k1.db"
  start_program
  answer_key_prompt
  click_at $(wait_for_line "probe tab SQL: ")
  tab_text=$(wait_for_line "probe front sql text: ")
  sleep 0.5
  screenshot "$output/$mode-restarted.png"
  if [ "$mode" = on ]; then
    [ "$tab_text" = "$(tr '\n' ' ' <<<"$script" | sed 's/ *$//')" ] ||
      fail "the tab came back as '$tab_text'"
    echo "on: the SQL tab came back from the keyring with its script"
  else
    grep -q '^-- Not saved: this tab held an encryption key, and keys are not remembered' <<<"$tab_text" ||
      fail "the tab came back as '$tab_text'"
    echo "off: the SQL tab came back with the note: $tab_text"
  fi
  run_script
  kill -ABRT "$pid"
  status=0
  wait_for_exit "$pid" || status=$?
  [ "$status" -ge 128 ] || fail "SIGABRT ended the program with $status"
  report=$(ls -t "$data"/Diagnostics/*.bugreport.txt 2>/dev/null | head -n1 || true)
  [ -n "$sanitized" ] || grep -q "ABORT" "$report" || fail "no crash report of the abort"
  check_screen_texts
  check_files "after SIGABRT"

  # The last start: one SIGSEGV ends the program, with the crash guard's report.
  if [ "$mode" = on ]; then
    sqlite_cli "$files/plain.db" "create table t(a)"
    start_program "$files/plain.db"
    wait_for_line "probe title: " >/dev/null
    for _ in $(seq 200); do
      [ "$(last_line "probe database: ")" = "Database: plain" ] && break
      sleep 0.1
    done
    kill -SEGV "$pid"
    status=0
    wait_for_exit "$pid" || status=$?
    [ "$status" -ge 128 ] || [ -n "$sanitized" ] || fail "one SIGSEGV ended the program with $status"
    if [ -z "$sanitized" ]; then
      report=$(ls -t "$data"/Diagnostics/*.bugreport.txt | head -n1)
      grep -q "SEGMENTATION FAULT SIGNAL (sent, no fault)" "$report" || fail "no crash report of the SIGSEGV: $(cat "$report")"
    fi
    echo "one SIGSEGV ended the program (status $status) with its crash report"
    check_files "after SIGSEGV"
  fi
  exit 0
fi

# --- Both modes -------------------------------------------------------------------------
for tool in dbus-run-session gnome-keyring-daemon python3 xclip iconv jq; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    [ "${CI:-}" = true ] && fail "$tool is missing (scripts/install-deps.sh installs it)"
    echo "window check skipped: $tool is missing"
    exit 77
  fi
done
for mode in off on; do
  home=$output/home-$mode
  rm -rf "$home"
  mkdir -p "$home/tmp"
  mkdir -p -m 700 "$home/runtime"
  status=0
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    XDG_RUNTIME_DIR=$home/runtime TMPDIR=$home/tmp KEYS_CHECK_MODE=$mode \
    dbus-run-session -- bash "$0" "$program" "$output" >"$output/mode-$mode.txt" 2>&1 || status=$?
  grep -v 'Failed to set fd limit' "$output/mode-$mode.txt" || true
  [ "$status" = 0 ] || fail "remembered keys $mode: the run failed"
done
