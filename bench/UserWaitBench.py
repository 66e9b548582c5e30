#!/usr/bin/env python3
"""What a user waits for in the real program, timed on the screen.

    bench/UserWaitBench.py <stelvane> [--out DIR] [--reps N] [--only NAME,...]

Three databases are made once by the sqlite3 shell in DIR: "10k" and "10M" hold
big(id integer primary key, a text, b real, c blob) with that many rows and big2 with
10,000; "schema5k" holds 5,000 empty tables, each with two indexes, a unique column and
a foreign key to the one before (20,000 sqlite_master rows).

Per database, a calibration start with the program's "probe" test hook finds where the
tree's nodes, the Data tab and the grid are; then every measured start runs without any
hook, with fresh HOME and XDG folders, on a virtual screen of its own (1400 x 950).
Input goes in through XTest; each time runs from just before the input is sent (or the
program is started) to the moment a 3 ms poll of the screen through XShm first shows
the picture that then stays (nothing in the watched part changes for the quiet time).

  start -> tree    the tree's part of the screen reaches its final picture
  start -> idle    when the program stopped working: from then on it used under 2.5 ms
                   of CPU in the next 50 ms and under 30 ms in the next second (its CPU
                   time is sampled every 10 ms from the start on)
  click -> rows    a click on table big (Data tab shown): the grid's final picture
  Ctrl+End         from the grid's first row: the grid's final picture (widths fitted);
                   a lone Control key goes first, so that XTest's change of keyboard map
                   is not timed
  second click     a click on table big2
  idle             CPU ms and wake-ups (context switches) per second, over 5 s

On schema5k the click goes to table t10 and "click -> idle" is the time until the
program stopped working again, found as for the start. Beside them, in the same run, the
sqlite3 shell's "select * from big limit 512" and "... order by id desc limit 512".
The program and the shell run on CPUs 2 and 3 (taskset). Medians of N repetitions (5).
"""

import argparse
import bisect
import ctypes
import ctypes.util
import os
import re
import shutil
import statistics
import subprocess
import sys
import threading
import time
import zlib

X11 = ctypes.CDLL(ctypes.util.find_library("X11"))
XEXT = ctypes.CDLL(ctypes.util.find_library("Xext"))
XTST = ctypes.CDLL(ctypes.util.find_library("Xtst"))
LIBC = ctypes.CDLL(None, use_errno=True)

QUIET_MS = 400
POLL_S = 0.003
CPUS = "2,3"


def now_ms():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC) / 1e6


class XShmSegmentInfo(ctypes.Structure):
    _fields_ = [("shmseg", ctypes.c_ulong), ("shmid", ctypes.c_int),
                ("shmaddr", ctypes.c_void_p), ("readOnly", ctypes.c_int)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


X11.XOpenDisplay.restype = ctypes.c_void_p
X11.XOpenDisplay.argtypes = [ctypes.c_char_p]
X11.XDefaultRootWindow.restype = ctypes.c_ulong
X11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X11.XDefaultVisual.restype = ctypes.c_void_p
X11.XDefaultVisual.argtypes = [ctypes.c_void_p, ctypes.c_int]
X11.XKeysymToKeycode.restype = ctypes.c_ubyte
X11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
X11.XFlush.argtypes = [ctypes.c_void_p]
X11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
X11.XCloseDisplay.argtypes = [ctypes.c_void_p]
XEXT.XShmCreateImage.restype = ctypes.POINTER(XImage)
XEXT.XShmCreateImage.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                 ctypes.c_char_p, ctypes.POINTER(XShmSegmentInfo),
                                 ctypes.c_uint, ctypes.c_uint]
XEXT.XShmAttach.argtypes = [ctypes.c_void_p, ctypes.POINTER(XShmSegmentInfo)]
XEXT.XShmDetach.argtypes = [ctypes.c_void_p, ctypes.POINTER(XShmSegmentInfo)]
XEXT.XShmGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XImage),
                              ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
XTST.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_ulong]
XTST.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
XTST.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
LIBC.shmget.restype = ctypes.c_int
LIBC.shmget.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.c_int]
LIBC.shmat.restype = ctypes.c_void_p
LIBC.shmat.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
LIBC.shmdt.argtypes = [ctypes.c_void_p]
LIBC.shmctl.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_void_p]
IPC_PRIVATE, IPC_CREAT, IPC_RMID, ZPIXMAP, ALL_PLANES = 0, 0o1000, 0, 2, 0xFFFFFFFF


class Screen:
    """The virtual screen: XTest input and XShm grabs of one rectangle at a time."""

    def __init__(self, display):
        self.dpy = X11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        self.root = X11.XDefaultRootWindow(self.dpy)
        self.images = {}

    def _image(self, w, h):
        key = (w, h)
        if key not in self.images:
            info = XShmSegmentInfo()
            image = XEXT.XShmCreateImage(self.dpy, X11.XDefaultVisual(self.dpy, 0), 24, ZPIXMAP, None,
                                         ctypes.byref(info), w, h)
            size = image.contents.bytes_per_line * h
            info.shmid = LIBC.shmget(IPC_PRIVATE, size, IPC_CREAT | 0o600)
            info.shmaddr = LIBC.shmat(info.shmid, None, 0)
            image.contents.data = info.shmaddr
            info.readOnly = 0
            XEXT.XShmAttach(self.dpy, ctypes.byref(info))
            X11.XSync(self.dpy, 0)
            LIBC.shmctl(info.shmid, IPC_RMID, None)  # gone once both sides detach
            self.images[key] = (image, info, size)
        return self.images[key]

    def digest(self, box):
        if isinstance(box, list):
            return zlib.crc32(b"".join(self.digest(part).to_bytes(4, "little") for part in box))
        x, y, w, h = box
        image, info, size = self._image(w, h)
        XEXT.XShmGetImage(self.dpy, self.root, image, x, y, ALL_PLANES)
        return zlib.crc32(ctypes.string_at(info.shmaddr, size))

    def click(self, x, y):
        XTST.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        X11.XSync(self.dpy, 0)
        time.sleep(0.05)
        sent = now_ms()
        XTST.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        XTST.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        X11.XFlush(self.dpy)
        return sent

    def keys(self, *keysyms):
        codes = [X11.XKeysymToKeycode(self.dpy, k) for k in keysyms]
        sent = now_ms()
        for code in codes:
            XTST.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        for code in reversed(codes):
            XTST.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        X11.XFlush(self.dpy)
        return sent

    def settle(self, box, since, quiet_ms=QUIET_MS, timeout_ms=60000):
        """Polls box until it has changed and then stayed unchanged for quiet_ms;
        returns (first change, final picture) in ms after since (None when nothing
        changed before the timeout)."""
        last = self.digest(box)
        first_change = None
        final_at = since
        while True:
            t = now_ms()
            d = self.digest(box)
            if d != last:
                last = d
                final_at = t
                if first_change is None:
                    first_change = t
            elif first_change is not None and t - final_at >= quiet_ms:
                break
            if t - since > timeout_ms:
                break
            time.sleep(POLL_S)
        if first_change is None:
            return None, None
        return first_change - since, final_at - since

    def close(self):
        for image, info, _ in self.images.values():
            XEXT.XShmDetach(self.dpy, ctypes.byref(info))
            LIBC.shmdt(info.shmaddr)
        X11.XCloseDisplay(self.dpy)


def cpu_ms(pid):
    """CPU time of every thread of the process, in ms, from the scheduler's counters."""
    total = 0
    switches = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return total / 1e6, switches


class CpuLog(threading.Thread):
    """The program's CPU time, sampled every 10 ms from its start on, so that an idle
    stretch is found where it began even while the screen was still being watched."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid = pid
        self.times = []
        self.used = []
        self.stopped = threading.Event()
        self.start()

    def run(self):
        while not self.stopped.is_set():
            used = cpu_ms(self.pid)[0]
            self.times.append(now_ms())
            self.used.append(used)
            time.sleep(0.01)

    def stop(self):
        self.stopped.set()
        self.join()

    def idle_from(self, since, limit_ms=30.0, near_ms=50.0, near_limit_ms=2.5,
                  timeout_ms=120000):
        """ms after since at which the program stopped working: from that sample on,
        the next near_ms used under near_limit_ms of CPU and the next second under
        limit_ms."""
        checked = bisect.bisect_left(self.times, since)
        while now_ms() - since < timeout_ms:
            times, used = self.times[:], self.used[:]
            for i in range(checked, len(times)):
                near = bisect.bisect_left(times, times[i] + near_ms)
                far = bisect.bisect_left(times, times[i] + 1000.0)
                if far >= len(times):
                    break
                checked = i + 1
                if (used[near] - used[i] < near_limit_ms * (times[near] - times[i]) / near_ms
                        and used[far] - used[i] < limit_ms * (times[far] - times[i]) / 1000.0):
                    return times[i] - since
            time.sleep(0.1)
        return None


def idle_load(pid, seconds=5.0):
    t0, (c0, s0) = now_ms(), cpu_ms(pid)
    time.sleep(seconds)
    t1, (c1, s1) = now_ms(), cpu_ms(pid)
    per_s = 1000.0 / (t1 - t0)
    return (c1 - c0) * per_s, (s1 - s0) * per_s


def make_databases(out):
    made = {}
    for name, rows in (("10k", 10000), ("10M", 10000000)):
        path = os.path.join(out, f"big{name}.db")
        if not os.path.exists(path):
            sql = ("create table big(id integer primary key, a text, b real, c blob);"
                   "create table big2(id integer primary key, a text, b real, c blob);"
                   f"with recursive s(i) as (select 1 union all select i + 1 from s where i < {rows})"
                   " insert into big select i, 'text ' || i, i * 0.5, randomblob(16) from s;"
                   "insert into big2 select * from big where id <= 10000;")
            subprocess.run(["sqlite3", path + ".part", sql], check=True)
            os.replace(path + ".part", path)
        made[name] = path
    path = os.path.join(out, "schema5k.db")
    if not os.path.exists(path):
        lines = ["begin;"]
        for i in range(5000):
            ref = f", b integer references t{i - 1}(id)" if i else ", b integer"
            lines.append(f"create table t{i}(id integer primary key, a text{ref}, c text unique);")
            lines.append(f"create index t{i}_a on t{i}(a);")
            lines.append(f"create index t{i}_b on t{i}(b);")
        lines.append("commit;")
        subprocess.run(["sqlite3", path + ".part"], input="\n".join(lines), text=True, check=True)
        os.replace(path + ".part", path)
    made["schema5k"] = path
    return made


class VirtualScreen:
    def __init__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1400x950x24",
                                      "-nolisten", "tcp"], pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(r)
        self.display = ":" + number.decode().strip()

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def program_env(out, display, hooks=None):
    home = os.path.join(out, "home")
    shutil.rmtree(home, ignore_errors=True)
    env = dict(os.environ)
    for var, sub in (("HOME", ""), ("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                     ("XDG_CACHE_HOME", ".cache"), ("XDG_RUNTIME_DIR", "run")):
        env[var] = os.path.join(home, sub)
        os.makedirs(env[var], mode=0o700, exist_ok=True)
    env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb")
    env.pop("STELVANE_TEST_HOOKS", None)
    if hooks:
        env["STELVANE_TEST_HOOKS"] = hooks
    return env


def calibrate(stelvane, db, out, display, nodes):
    """Where the tree, the Data tab, the wanted nodes and the grid are."""
    env = program_env(out, display, "probe")
    log = open(os.path.join(out, "calibrate.log"), "w+")
    proc = subprocess.Popen([stelvane, db], env=env, stdout=log, stderr=subprocess.STDOUT)
    found = {}
    deadline = time.time() + 120
    clicked = False
    try:
        while time.time() < deadline:
            time.sleep(0.5)
            log.seek(0)
            text = log.read()
            for key, pattern in (("tree", r"^probe tree: (\d+)"), ("splitter", r"^probe splitter: (\d+) (\d+)"),
                                 ("tab", r"^probe tab Data: (\d+) (\d+)"), ("grid", r"^probe datagrid: (\d+) (\d+)")):
                m = re.findall(pattern, text, re.M)
                if m:
                    found[key] = m[-1] if isinstance(m[-1], tuple) else (m[-1],)
            for node in nodes:
                m = re.findall(r"^probe node " + re.escape(node) + r": (\d+) (\d+)", text, re.M)
                if m:
                    found["node " + node] = m[-1]
            if all(k in found for k in ("tree", "splitter", "tab")) and all("node " + n in found for n in nodes):
                if not clicked:
                    x, y = found["node " + nodes[0]]
                    subprocess.run(["xdotool", "mousemove", x, y, "click", "1"], env=env)
                    time.sleep(1)
                    x, y = found["tab"]
                    subprocess.run(["xdotool", "mousemove", x, y, "click", "1"], env=env)
                    clicked = True
                elif "grid" in found:
                    break
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
    missing = [k for k in ["tree", "splitter", "tab", "grid"] + ["node " + n for n in nodes] if k not in found]
    if missing:
        raise RuntimeError("calibration found no " + ", ".join(missing) + " (see calibrate.log)")
    return {k: tuple(int(v) for v in found[k]) for k in found}


def one_run(stelvane, db, out, display, where, nodes, schema5k):
    env = program_env(out, display)
    screen = Screen(display)
    tree_w = where["tree"][0]
    split_x, split_y = where["splitter"]
    top_node_y = min(where[k][1] for k in where if k.startswith("node "))
    tree_box = (max(0, split_x - tree_w), max(0, top_node_y - 12), max(50, tree_w - 4), 400)
    grid_x, grid_y = where["grid"]
    gx0 = split_x + 10
    grid_box = (gx0, max(0, grid_y - 250), min(1390 - gx0, 2 * (grid_x - gx0)), 500)
    # Schema5k's tables are empty and alike: a click changes the grid's picture only in
    # the header's "Table:" name, so there the header bar and the page are watched. The
    # tree under the header bar is left out: its busy mark is no part of the rows.
    if schema5k:
        x0 = max(0, split_x - tree_w)
        y0 = max(0, top_node_y - 48)
        page_y = top_node_y - 30
        grid_box = [(x0, y0, 1390 - x0, 18),
                    (split_x + 4, page_y, 1390 - split_x - 4, grid_y + 250 - page_y)]
    result = {}
    start = now_ms()
    proc = subprocess.Popen(["taskset", "-c", CPUS, stelvane, db], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    cpu = CpuLog(proc.pid)
    try:
        _, result["start -> tree"] = screen.settle(tree_box, start, quiet_ms=1500, timeout_ms=90000)
        result["start -> idle"] = cpu.idle_from(start)
        # The Data tab first (the database's node is current), then the table.
        sent = screen.click(*where["tab"])
        screen.settle(grid_box, sent, timeout_ms=3000)
        cpu.idle_from(now_ms())
        sent = screen.click(*where["node " + nodes[0]])
        _, result["click -> rows"] = screen.settle(grid_box, sent)
        if schema5k:
            result["click -> idle"] = cpu.idle_from(sent)
        else:
            cpu.idle_from(now_ms())
            sent = screen.click(gx0 + 60, grid_y - 190)
            screen.settle(grid_box, sent, timeout_ms=3000)
            # The first key XTest sends makes the server hand the program a new keyboard
            # map, which it then reads back (about 8 ms); a real keyboard does not do that
            # per key, so a lone Control goes first.
            screen.keys(0xFFE3)
            cpu.idle_from(now_ms())
            sent = screen.keys(0xFFE3, 0xFF57)  # Control_L, End
            _, result["Ctrl+End"] = screen.settle(grid_box, sent)
            cpu.idle_from(now_ms())
            sent = screen.click(*where["node " + nodes[1]])
            _, result["second click"] = screen.settle(grid_box, sent)
        cpu.idle_from(now_ms())
        time.sleep(1)
        result["idle CPU ms/s"], result["idle wake-ups/s"] = idle_load(proc.pid)
        subprocess.run(["import", "-window", "root", os.path.join(out, "last.png")], env=env,
                       stderr=subprocess.DEVNULL)
    finally:
        cpu.stop()
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
        screen.close()
    return result


def shell_ms(db, sql, reps):
    times = []
    for _ in range(reps):
        t = now_ms()
        subprocess.run(["taskset", "-c", CPUS, "sqlite3", db, sql], stdout=subprocess.DEVNULL, check=True)
        times.append(now_ms() - t)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("stelvane")
    parser.add_argument("--out", default="/tmp/user-wait-bench")
    parser.add_argument("--reps", type=int, default=5)
    parser.add_argument("--only", default="10k,10M,schema5k")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    stelvane = os.path.abspath(args.stelvane)
    dbs = make_databases(args.out)
    screen = VirtualScreen()
    try:
        for name in args.only.split(","):
            db = dbs[name]
            schema5k = name == "schema5k"
            nodes = ["t10", "t0"] if schema5k else ["big", "big2"]
            where = calibrate(stelvane, db, args.out, screen.display, nodes)
            runs = [one_run(stelvane, db, args.out, screen.display, where, nodes, schema5k)
                    for _ in range(args.reps)]
            print(f"== {name} ({args.reps} runs, medians)")
            for key in runs[0]:
                values = [r[key] for r in runs if r.get(key) is not None]
                shown = f"{statistics.median(values):8.1f}" if values else "     n/a"
                print(f"  {key:18s} {shown}   [{' '.join(f'{v:.0f}' for v in values)}]")
            if not schema5k:
                print(f"  sqlite3 first 512  {shell_ms(db, 'select * from big limit 512', args.reps):8.1f}")
                print(f"  sqlite3 last 512   "
                      f"{shell_ms(db, 'select * from big order by id desc limit 512', args.reps):8.1f}")
            sys.stdout.flush()
    finally:
        screen.stop()


if __name__ == "__main__":
    main()
