#!/usr/bin/env python3
"""The data page of the real program on a table of ten million rows.

    bench/DataPageStartBench.py <stelvane> [--rows N] [--out DIR] [--quick]

The sqlite3 shell makes big.db (the SQL dataset benchmark's "big" table) once. On a
virtual screen of its own, with HOME and the XDG folders in DIR/home, the program is
started on the file; xdotool selects the table "big" and the Data tab, and the program
quits. The restart with the same folders reopens the file by itself and shows the table's
first rows on the data page.

Every time is taken on CLOCK_MONOTONIC from just before the program or the shell is
started: the program's "paint-trace" test hook prints that clock once its grid has
painted rows, the shell's output ("select * from big limit 512") is read from a pipe to
its end. Then nine far jumps (Ctrl+End, Ctrl+Home, the scroll bar's thumb dragged to
10 % ... 70 %), each awaited through the trace, and VmRSS after each, against 1.2 times
VmRSS at the first rows. Last, the sqlite3 shell updates the focused row, which must show
the new value at its old distance from the top.

--quick runs the same on a table of 3000 rows (a functional check that reports VmRSS
without judging it; the window check runs
it on the virtual screen it was given).
Screenshots go to DIR. Exit status 1 when a check fails.
"""

import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time

BIG_SQL = ("create table big(id integer primary key, a text, b real);"
           "with recursive c(i) as (select 1 union all select i + 1 from c where i < {rows})"
           " insert into big select i, 'row ' || i, i * 0.5 from c;")
TRACE = re.compile(r"^paint-trace (\d+) top=(-?\d+) focus=(-?\d+) rows=(\d+) "
                   r"bar=(-?\d+) (-?\d+) (\d+) (-?\d+) (\d+) first=(.*) focused=(.*)$")
RSS_LIMIT = 1.2
# The memory bound is a measurement of the ten-million-row run. The quick run is a
# functional check, also in the sanitizer tree, whose allocator keeps freed memory: it
# reports VmRSS without judging it.
RSS_CHECKED = True

failures = []


def now_ns():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC)


def check(ok, message):
    print(("ok: " if ok else "FAILED: ") + message, flush=True)
    if not ok:
        failures.append(message)
    return ok


class Trace:
    def __init__(self, match):
        g = match.groups()
        self.time = int(g[0])
        self.top, self.focus, self.rows = int(g[1]), int(g[2]), int(g[3])
        self.bar_x, self.groove_top, self.groove_len = int(g[4]), int(g[5]), int(g[6])
        self.slider_top, self.slider_len = int(g[7]), int(g[8])
        self.first, self.focused = g[9], g[10]

    def __str__(self):
        return "top=%d focus=%d rows=%d first=%s" % (self.top, self.focus, self.rows, self.first)


class Program:
    """The program under a pipe; its output lines are kept as they come."""

    def __init__(self, argv, env, log_path):
        self.lines = []
        self.cond = threading.Condition()
        self.log = open(log_path, "w")
        self.start = now_ns()
        self.proc = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     text=True, bufsize=1, errors="replace")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.log.write(line)
            self.log.flush()
            with self.cond:
                self.lines.append(line.rstrip("\n"))
                self.cond.notify_all()
        with self.cond:
            self.cond.notify_all()

    def wait_for(self, test, after=0, timeout=60.0):
        """The first line from index 'after' on that test() answers for, and its index."""
        deadline = time.monotonic() + timeout
        index = after
        with self.cond:
            while True:
                while index < len(self.lines):
                    result = test(self.lines[index])
                    if result:
                        return result, index
                    index += 1
                if self.proc.poll() is not None and index >= len(self.lines):
                    raise RuntimeError("the program ended (%s)" % self.proc.returncode)
                left = deadline - time.monotonic()
                if left <= 0:
                    raise RuntimeError("timed out waiting; last lines:\n" + "\n".join(self.lines[-15:]))
                self.cond.wait(min(left, 0.2))

    def wait_prefix(self, prefix, after=0, timeout=60.0):
        found, index = self.wait_for(lambda l: (l[len(prefix):],) if l.startswith(prefix) else None, after, timeout)
        return found[0], index

    def traces(self, after=0):
        with self.cond:
            return [(i, Trace(m)) for i, line in enumerate(self.lines[after:], after)
                    for m in [TRACE.match(line)] if m]

    def wait_trace(self, test=lambda t: True, after=0, timeout=60.0):
        def probe(line):
            m = TRACE.match(line)
            if m:
                t = Trace(m)
                return t if test(t) else None
            return None
        return self.wait_for(probe, after, timeout)

    def settle(self, after, quiet=1.0, timeout=60.0):
        """The last trace once none has come for 'quiet' seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            count = len(self.lines)
            time.sleep(quiet)
            if len(self.lines) == count:
                break
        found = self.traces(after)
        return found[-1] if found else (None, None)

    def rss_kb(self):
        with open("/proc/%d/status" % self.proc.pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return -1

    def end(self, timeout=20):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.send_signal(signal.SIGTERM)
            try:
                return self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                return self.proc.wait()
        finally:
            self.log.close()


def row_id(cells):
    """The id of a painted row: the cell that the "row <id>" text follows (the page may
    show a record-number column first)."""
    parts = cells.split("|")
    for i in range(len(parts) - 1):
        if parts[i + 1] == "row " + parts[i] or (parts[i + 1] == "outside" and parts[i].isdigit()):
            return parts[i]
    return None


def is_first_row(t):
    return row_id(t.first) == "1"


def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=False)


def screenshot(out, name):
    path = os.path.join(out, name)
    subprocess.run(["import", "-window", "root", path], check=False)
    print("screenshot: " + path, flush=True)


def shell_limit_ns(db):
    start = now_ns()
    proc = subprocess.Popen(["sqlite3", db, "select * from big limit 512"], stdout=subprocess.PIPE)
    size = len(proc.stdout.read())
    end = now_ns()
    proc.wait()
    if size == 0:
        raise RuntimeError("the shell printed nothing")
    return end - start


def make_file(db, rows):
    if os.path.exists(db):
        have = subprocess.run(["sqlite3", db, "select max(id) from big"], capture_output=True, text=True)
        if have.returncode == 0 and have.stdout.strip() == str(rows):
            return
        os.remove(db)
    print("making %s (%d rows) with the sqlite3 shell" % (db, rows), flush=True)
    subprocess.run(["sqlite3", db, BIG_SQL.format(rows=rows)], check=True)


def start_xvfb(out):
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                              stderr=open(os.path.join(out, "xvfb.log"), "w"))
    os.close(write_end)
    display = b""
    while not display.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        display += chunk
    os.close(read_end)
    if not display.strip():
        raise RuntimeError("Xvfb named no display")
    return server, ":" + display.decode().strip()


def node_positions(program, name):
    """The centres of the tree nodes of that text as last printed, top to bottom."""
    found = {}
    with program.cond:
        for line in program.lines:
            if line.startswith("probe node %s: " % name):
                x, y = map(int, line.rsplit(": ", 1)[1].split())
                found[y] = (x, y)
    return [found[y] for y in sorted(found)]


def table_node(program):
    """The table "big": the node of that text below the database's own (and below
    "Tables" where the tree groups the objects)."""
    nodes = node_positions(program, "big")
    tables = node_positions(program, "Tables")
    if tables:
        nodes = [n for n in nodes if n[1] > tables[0][1]]
    elif nodes:
        nodes = nodes[1:]
    return nodes[0] if nodes else None


def select_table(program):
    """Opens the tree down to the table "big" and clicks it."""
    database = program.wait_prefix("probe node big: ")[0].split()
    time.sleep(1.5)
    for _ in range(20):
        if table_node(program):
            break
        xdo("mousemove", database[0], database[1], "click", 1)
        time.sleep(0.3)
        xdo("key", "asterisk")
        time.sleep(1.2)
        tables = node_positions(program, "Tables")
        if tables:
            xdo("mousemove", tables[0][0], tables[0][1], "click", 1)
            time.sleep(0.3)
            xdo("key", "asterisk")
            time.sleep(1.2)
    table = table_node(program)
    if not table:
        raise RuntimeError("the table never showed in the tree")
    xdo("mousemove", table[0], table[1], "click", 1)
    time.sleep(0.8)


def focus_window(program, title=None):
    title = title or program.wait_prefix("probe title: ")[0]
    for _ in range(600):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
                               capture_output=True, text=True).stdout.split()
        if found:
            xdo("windowfocus", "--sync", found[0])
            return found[0]
        time.sleep(0.05)
    raise RuntimeError("no main window showed")


def jump(program, name, action, expect, rows, out, jumps, first_rss):
    mark = len(program.lines)
    action()
    _, last = program.settle(mark, quiet=1.0)
    if last is None:
        # Nothing painted anew: the view may already have stood there.
        last = program.traces()[-1][1]
    rss = program.rss_kb()
    lo, hi = expect
    check(lo <= last.top <= hi, "%s: top row %d in [%d, %d] (%s)" % (name, last.top, lo, hi, last))
    if RSS_CHECKED:
        check(rss <= RSS_LIMIT * first_rss,
              "%s: VmRSS %d kB <= %.1f x %d kB" % (name, rss, RSS_LIMIT, first_rss))
    jumps.append((name, last.top, rss))
    return last


def drag_to(program, fraction):
    t = program.traces()[-1][1]
    x = t.bar_x
    y_from = t.slider_top + t.slider_len // 2
    span = t.groove_len - t.slider_len
    y_to = t.groove_top + int(round(fraction * span)) + t.slider_len // 2

    def action():
        xdo("mousemove", x, y_from)
        time.sleep(0.1)
        xdo("mousedown", 1)
        steps = 8
        for i in range(1, steps + 1):
            xdo("mousemove", x, y_from + (y_to - y_from) * i // steps)
            time.sleep(0.05)
        xdo("mouseup", 1)
    return action


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--rows", type=int, default=10_000_000)
    parser.add_argument("--out", default=None)
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()
    global RSS_CHECKED
    RSS_CHECKED = not args.quick
    rows = 3000 if args.quick and args.rows == 10_000_000 else args.rows
    program_path = os.path.abspath(args.program)
    out = os.path.abspath(args.out or os.path.join(os.path.dirname(program_path), "data-page-start"))
    os.makedirs(out, exist_ok=True)
    db = os.path.join(out, "big.db")
    make_file(db, rows)

    home = os.path.join(out, "home")
    shutil.rmtree(home, ignore_errors=True)
    env = dict(os.environ)
    env.update(HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
               XDG_CACHE_HOME=home + "/cache", XDG_STATE_HOME=home + "/state",
               XDG_RUNTIME_DIR=home + "/runtime", QT_QPA_PLATFORM="xcb",
               STELVANE_TEST_HOOKS="probe,paint-trace")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    # The window check hands in a virtual screen of its own.
    server, display = (None, os.environ["DISPLAY"]) if args.quick and os.environ.get("DISPLAY") else start_xvfb(out)
    env["DISPLAY"] = os.environ["DISPLAY"] = display
    try:
        # The first run: the table and the data page chosen by hand, then Ctrl+Q.
        first = Program([program_path, db], env, os.path.join(out, "first-run.txt"))
        title = first.wait_prefix("probe title: ")[0]
        focus_window(first, title)
        select_table(first)
        tab = first.wait_prefix("probe tab Data: ")[0].split()
        xdo("mousemove", tab[0], tab[1], "click", 1)
        painted, _ = first.wait_trace(timeout=60)
        time.sleep(0.5)
        screenshot(out, "first-run-data-page.png")
        check(is_first_row(painted), "first run shows the first row: " + painted.first)
        xdo("key", "ctrl+q")
        status = first.end()
        check(status == 0, "first run ended with %s after Ctrl+Q" % status)

        # The reference, on the same clock, as warm as the program will find the file.
        shell = [shell_limit_ns(db) for _ in range(5)]

        # The restart: nothing but the same folders.
        restart = Program([program_path], env, os.path.join(out, "restart.txt"))
        # No window manager runs on the virtual screen: the window is made the active one
        # as soon as it shows, as a window manager would.
        focus_window(restart, title)
        clicked_ns = None
        try:
            painted, mark = restart.wait_trace(is_first_row, timeout=10)
            check(True, "the restart shows the data page by itself")
        except RuntimeError:
            # The program reopened the file but not the table's data page: the clicks of
            # the first run are made again, and the time from the click is kept apart.
            check(False, "the restart shows the data page by itself (it reopened the file only)")
            screenshot(out, "restart-before-clicks.png")
            focus_window(restart)
            select_table(restart)
            tab = restart.wait_prefix("probe tab Data: ")[0].split()
            clicked_ns = now_ns()
            xdo("mousemove", tab[0], tab[1], "click", 1)
            painted, mark = restart.wait_trace(is_first_row, timeout=120)
        first_rss = restart.rss_kb()
        program_ns = painted.time - restart.start
        shell += [shell_limit_ns(db) for _ in range(5)]
        shell_ns = statistics.median(shell)
        check(painted.rows < rows or rows <= 1024,
              "no count before the first rows (the grid knew %d rows at its first paint)" % painted.rows)
        print("first rows: program %.1f ms from exec, shell 'limit 512' %.1f ms (median of %d), ratio %.1f"
              % (program_ns / 1e6, shell_ns / 1e6, len(shell), program_ns / shell_ns), flush=True)
        if clicked_ns is not None:
            click_ns = painted.time - clicked_ns
            print("first rows: %.1f ms from the click on the Data tab, ratio to the shell %.1f"
                  % (click_ns / 1e6, click_ns / shell_ns), flush=True)
        print("VmRSS at first rows: %d kB" % first_rss, flush=True)
        screenshot(out, "restart-first-rows.png")
        focus_window(restart)

        # Focus a cell of the grid, so that its keys reach it.
        t = restart.traces()[-1][1]
        xdo("mousemove", t.bar_x - 150, t.groove_top + 40, "click", 1)
        time.sleep(0.8)
        # The far jumps need the whole count; it comes from the background once started.
        if rows > 1024:
            restart.wait_trace(lambda t: t.rows >= rows, timeout=120)
            time.sleep(0.5)
        print("VmRSS once the grid knows all %d rows: %d kB" % (rows, restart.rss_kb()), flush=True)

        jumps = []
        visible = 40
        jump(restart, "Ctrl+End", lambda: xdo("key", "ctrl+End"), (rows - visible, rows), rows, out, jumps, first_rss)
        screenshot(out, "jump-ctrl-end.png")
        jump(restart, "Ctrl+Home", lambda: xdo("key", "ctrl+Home"), (0, 0), rows, out, jumps, first_rss)
        for percent in range(10, 80, 10):
            expected = rows * percent // 100
            slack = max(rows // 50, visible)
            jump(restart, "thumb to %d %%" % percent, drag_to(restart, percent / 100.0),
                 (expected - slack, expected + slack), rows, out, jumps, first_rss)
        screenshot(out, "jump-thumb-70.png")
        peak = max(r for _, _, r in jumps)
        print("VmRSS after the jumps: " + ", ".join("%s %d kB" % (n, r) for n, _, r in jumps), flush=True)
        print("VmRSS peak %d kB = %.2f x first rows" % (peak, peak / first_rss), flush=True)

        # An outside update of the focused row: a row a few below the top.
        mark = len(restart.lines)
        for _ in range(4):
            xdo("key", "Down")
            time.sleep(0.2)
        _, before = restart.settle(mark, quiet=0.8)
        before = before or restart.traces()[-1][1]
        distance = before.focus - before.top
        key = row_id(before.focused)
        print("focused row id %s at distance %d from the top (%s)" % (key, distance, before), flush=True)
        mark = len(restart.lines)
        subprocess.run(["sqlite3", "-cmd", ".timeout 5000", db,
                        "update big set a = 'outside' where id = %s" % key], check=True)
        after, _ = restart.wait_trace(lambda t: "|outside|" in "|" + t.focused + "|", after=mark, timeout=30)
        check(row_id(after.focused) == key, "the updated row is still the focused one: " + after.focused)
        check(after.focus - after.top == distance,
              "the updated row shows at its old distance %d from the top (now %d)"
              % (distance, after.focus - after.top))
        time.sleep(0.5)
        screenshot(out, "outside-update.png")
        subprocess.run(["sqlite3", "-cmd", ".timeout 5000", db,
                        "update big set a = 'row ' || id where id = %s" % key], check=True)
        xdo("key", "ctrl+q")
        restart.end()
    finally:
        if server:
            server.terminate()
            server.wait()
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
