"""Runs the launcher's benchmarks on a private X server and prints one table.

Usage: python3 bench/bench.py --build BUILD_DIR [--short] [--csv FILE]

Every program is started by bench/probe.cpp (vorl_bench_probe), which measures it from
outside: start-up to the first full frame on the screen, memory after a second of idle,
CPU over an idle stretch, and for the launcher focus changes (XTest Tab) and launches
(XTest clicks on an option that starts vorl_bench_stamp). Runs go round robin over the
programs, each with a fresh HOME. Needs Xvfb, openbox, xprop and the programs compared.
"""
import argparse
import csv
import os
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

SIZE = (947, 643)
BACKGROUND = (40, 70, 100)  # plain: no other pixel of any frame has this colour
TEXT = (220, 219, 217)  # the launcher's text colour
HIGHLIGHT = (213, 231, 248)
MASTHEAD = "Vorl Launcher Bench"
MASTHEAD_BOX = (150, 30, 400, 26)  # x, y, width, height around the masthead at (150, 33)
MIN_TEXT = 400  # full-coverage text pixels in that box; the masthead has about 570
ENTRIES = ["Alpha", "Bravo", "Charlie", "Delta", "Echo"]
# Starting Xvfb or openbox takes well under a second, a few on a crowded machine.
START_TIMEOUT = 120


# ------------------------------------------------------------------ bench data
def write_plain_png(path, size, rgb):
    """A PNG of one colour, written without any imaging library."""
    w, h = size
    row = b"\x00" + bytes(rgb) * w
    raw = row * h

    def chunk(tag, data):
        return (struct.pack(">I", len(data)) + tag + data
                + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))
    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def xml_text(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def stage(build, root):
    """The launcher with a bench data folder: a plain background, a known masthead and
    five executable options that all start vorl_bench_stamp."""
    app = os.path.join(root, "app")
    data = os.path.join(app, "launcher_data")
    en = os.path.join(data, "en")
    for d in ("images", "en/icons", "en/tools"):
        os.makedirs(os.path.join(data, d))
    shutil.copy2(os.path.join(build, "vorl_launcher"), app)
    write_plain_png(os.path.join(data, "images", "launcher_background.png"), SIZE, BACKGROUND)
    shutil.copy2(os.path.join(REPO, "launcher_data", "images", "horiz_div_line.png"),
                 os.path.join(data, "images"))
    icons = ["system", "guide", "web", "readme", "picture"]
    for name in icons:
        shutil.copy2(os.path.join(REPO, "launcher_data", "en", "icons", name + ".png"),
                     os.path.join(en, "icons"))
    shutil.copy2(os.path.join(build, "bench", "vorl_bench_stamp"), os.path.join(en, "tools"))
    options = "".join(
        "    <option>\n      <type>executable</type>\n      <icon>icons/%s.png</icon>\n"
        "      <label>%s</label>\n      <description>%s</description>\n"
        "      <data>tools/vorl_bench_stamp</data>\n    </option>\n"
        % (icon, xml_text(label), xml_text("Starts the bench's timestamp program (%s)." % label))
        for icon, label in zip(icons, ENTRIES))
    with open(os.path.join(en, "strings.xml"), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<launcher>\n'
                '  <string id="window_title">Vorl Launcher Bench</string>\n'
                '  <string id="masthead_label">%s</string>\n'
                '  <string id="welcome_label">Welcome</string>\n'
                '  <string id="welcome_description">A bench data folder: five options that '
                'each start a program which writes the time it started and ends.</string>\n'
                '  <options>\n%s  </options>\n</launcher>\n' % (xml_text(MASTHEAD), options))
    with open(os.path.join(root, "menu.txt"), "w") as f:
        f.write("".join(e + "\n" for e in ENTRIES))
    with open(os.path.join(root, "menu.csv"), "w") as f:
        f.write("".join("%s,true\n" % e for e in ENTRIES))
    return os.path.join(app, "vorl_launcher")


# ------------------------------------------------------------------ X server
class XServer:
    """Xvfb on a free display number, with openbox as the window manager."""

    def __init__(self, root):
        self.root = root
        self.procs = []
        self.display = None

    def start(self):
        log = open(os.path.join(self.root, "x.log"), "wb")
        r, w = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-r"],  # no key repeat: a stalled probe must not type a Tab twice
            pass_fds=(w,), stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self.procs.append(xvfb)
        os.close(w)
        # to the newline (the number may come in pieces), or to the end if Xvfb exits
        number = b""
        end = time.monotonic() + START_TIMEOUT
        while not number.endswith(b"\n") and time.monotonic() < end:
            if select.select([r], [], [], 0.2)[0]:
                chunk = os.read(r, 32)
                if not chunk:
                    break
                number += chunk
        os.close(r)
        if not number.endswith(b"\n") or not number.strip().isdigit():
            raise RuntimeError("Xvfb did not start (status %s, see %s)" % (xvfb.poll(), log.name))
        self.display = ":" + number.decode().strip()
        home = os.path.join(self.root, "wm-home")
        os.makedirs(home, exist_ok=True)
        env = dict(PATH=os.environ.get("PATH", "/usr/bin:/bin"), DISPLAY=self.display,
                   HOME=home, XDG_CONFIG_HOME=home, XDG_CACHE_HOME=home)
        # ready once it ran its --startup command: a window mapped earlier may never be
        # managed
        ready = os.path.join(self.root, "openbox-ready")
        self.procs.append(subprocess.Popen(["openbox", "--sm-disable", "--startup",
                                            "touch " + ready], env=env, stdout=log,
                                           stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL))
        end = time.monotonic() + START_TIMEOUT
        while True:
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                 env=dict(env), capture_output=True, text=True, timeout=60)
            if "window id" in out.stdout and os.path.exists(ready):
                break
            if self.procs[-1].poll() is not None or time.monotonic() > end:
                raise RuntimeError("openbox did not start (status %s, see %s)"
                                   % (self.procs[-1].poll(), log.name))
            time.sleep(0.05)
        return self

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


# ------------------------------------------------------------------ runs
def child_env(display, home, stamp, extra):
    """The same plain session for every program: a fresh HOME, X11, no session bus."""
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(PATH=os.environ.get("PATH", "/usr/bin:/bin"), DISPLAY=display, HOME=home,
               LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8", XDG_RUNTIME_DIR=runtime,
               XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               GDK_BACKEND="x11", NO_AT_BRIDGE="1", GTK_CSD="0", GSETTINGS_BACKEND="memory",
               GIO_USE_VFS="local", VORL_BENCH_STAMP=stamp)
    env.update(extra)
    return env


class Program:
    def __init__(self, name, argv, probe_args, stdin=None, extra_env=None, interactive=False):
        self.name, self.argv, self.probe_args = name, argv, probe_args
        self.stdin, self.extra_env, self.interactive = stdin, extra_env or {}, interactive
        self.startup, self.startup_cpu, self.hwm, self.rss = [], [], [], []
        self.warmup = None
        self.idle = self.idle_after = None
        self.focus, self.focus_cpu, self.launch, self.reap = [], None, [], []
        self.errors = []


def run_probe(probe, prog, xserver, root, n, settle, idle=0, focus=0, launches=0, dump=None,
              warmup=False):
    tag = "%s-%s" % (prog.name.replace(" ", "_").replace("=", "-"), "w" if warmup else n)
    home = os.path.join(root, "homes", tag)
    os.makedirs(home)
    stamp = os.path.join(root, "stamps-%s.txt" % tag)
    log = os.path.join(root, "logs", "%s.txt" % tag)
    args = [probe, "--settle", str(settle), "--timeout", "20", "--log", log, "--stamp", stamp]
    args += prog.probe_args
    if prog.stdin:
        args += ["--stdin", prog.stdin]
    if dump:
        args += ["--dump", os.path.join(dump, prog.name.replace(" ", "_").replace("=", "-"))]
    if idle:
        args += ["--idle", str(idle)]
    if focus:
        args += ["--focus", str(focus)]
    if launches:
        args += ["--launch", str(launches)]
    if focus or launches:
        args += ["--idle-after", str(idle)]
    args += ["--"] + prog.argv
    budget = 120 + 2 * idle + settle / 1000 + focus * 0.1 + launches
    try:
        res = subprocess.run(args, env=child_env(xserver.display, home, stamp, prog.extra_env),
                             cwd=home, capture_output=True, text=True, timeout=budget)
    except subprocess.TimeoutExpired:
        prog.errors.append("run %s: the probe took longer than %ds" % (tag, budget))
        return
    values = {}
    for line in res.stdout.splitlines():
        key, _, rest = line.partition(" ")
        values[key] = rest.split()
    if res.returncode:
        lines = res.stderr.strip().splitlines()
        prog.errors.append("run %s: %s" % ("warm-up" if warmup else n,
                                           lines[-1] if lines else "status %d" % res.returncode))
    if warmup:
        if "startup_ms" in values:
            prog.warmup = (float(values["startup_ms"][0]), int(values["hwm_kib"][0])
                           if "hwm_kib" in values else None)
        return
    if "startup_ms" in values:
        prog.startup.append(float(values["startup_ms"][0]))
        prog.startup_cpu.append(float(values["startup_cpu_ms"][0]))
    if "hwm_kib" in values:
        prog.hwm.append(int(values["hwm_kib"][0]))
        prog.rss.append(int(values["rss_kib"][0]))
    if "idle_cpu_s" in values:
        prog.idle = float(values["idle_cpu_s"][0])
    if "idle_after_cpu_s" in values:
        prog.idle_after = float(values["idle_after_cpu_s"][0])
    if "focus_ms" in values:
        prog.focus = [float(v) for v in values["focus_ms"]]
        prog.focus_cpu = float(values["focus_cpu_ms"][0])
    if "launch_ms" in values:
        prog.launch = [float(v) for v in values["launch_ms"]]
        prog.reap = [float(v) for v in values.get("reap_ms", [])]


# ------------------------------------------------------------------ statistics
def quantile(values, q):
    """Linear interpolation between closest ranks (as numpy's default)."""
    s = sorted(values)
    if not s:
        return None
    pos = (len(s) - 1) * q
    lo = int(pos)
    hi = min(lo + 1, len(s) - 1)
    return s[lo] + (s[hi] - s[lo]) * (pos - lo)


def median(values):
    return statistics.median(values) if values else None


def fmt(v, digits=1):
    return "n/a" if v is None else "%.*f" % (digits, v)


def mib(kib):
    return None if kib is None else kib / 1024.0


COLUMNS = ["program", "startup_median_ms", "startup_min_ms", "startup_max_ms", "startup_iqr_ms",
           "startup_runs", "startup_cpu_ms", "peak_rss_mib", "settled_rss_mib", "idle_cpu_s",
           "idle_after_input_cpu_s", "focus_median_ms", "focus_p99_ms", "focus_max_ms",
           "focus_changes", "focus_cpu_ms_per_change", "launch_median_ms", "launch_min_ms",
           "launch_max_ms", "launch_runs"]


def row(prog):
    s = prog.startup
    return {
        "program": prog.name,
        "startup_median_ms": median(s), "startup_min_ms": min(s) if s else None,
        "startup_max_ms": max(s) if s else None,
        "startup_iqr_ms": quantile(s, 0.75) - quantile(s, 0.25) if s else None,
        "startup_runs": len(s), "startup_cpu_ms": median(prog.startup_cpu),
        "peak_rss_mib": mib(median(prog.hwm)), "settled_rss_mib": mib(median(prog.rss)),
        "idle_cpu_s": prog.idle, "idle_after_input_cpu_s": prog.idle_after,
        "focus_median_ms": median(prog.focus) if prog.interactive else None,
        "focus_p99_ms": quantile(prog.focus, 0.99) if prog.interactive else None,
        "focus_max_ms": max(prog.focus) if prog.focus else None,
        "focus_changes": len(prog.focus) if prog.interactive else None,
        "focus_cpu_ms_per_change": prog.focus_cpu,
        "launch_median_ms": median(prog.launch) if prog.interactive else None,
        "launch_min_ms": min(prog.launch) if prog.launch else None,
        "launch_max_ms": max(prog.launch) if prog.launch else None,
        "launch_runs": len(prog.launch) if prog.interactive else None,
    }


def ratio(a, b):
    return None if a is None or b in (None, 0) else a / b


def ratio_row(ours, other):
    r = {k: None for k in COLUMNS}
    r["program"] = "%s / %s" % (ours["program"], other["program"])
    for k in ("startup_median_ms", "startup_cpu_ms", "peak_rss_mib", "settled_rss_mib"):
        r[k] = ratio(ours[k], other[k])
    return r


def print_table(rows, ratios):
    head = ["program", "start-up ms: median [min-max] IQR", "runs", "CPU ms", "peak RSS MiB",
            "settled RSS MiB", "idle CPU s", "focus ms: median / p99 / max (n)", "CPU ms/focus",
            "launch ms: median [min-max] (n)"]
    lines = []
    for r in rows:
        startup = ("%s [%s-%s] %s" % (fmt(r["startup_median_ms"]), fmt(r["startup_min_ms"]),
                                      fmt(r["startup_max_ms"]), fmt(r["startup_iqr_ms"]))
                   if r["startup_runs"] else "failed")
        focus = ("%s / %s / %s (%d)" % (fmt(r["focus_median_ms"], 2), fmt(r["focus_p99_ms"], 2),
                                        fmt(r["focus_max_ms"], 1), r["focus_changes"])
                 if r["focus_changes"] else "n/a")
        launch = ("%s [%s-%s] (%d)" % (fmt(r["launch_median_ms"], 2), fmt(r["launch_min_ms"], 2),
                                        fmt(r["launch_max_ms"], 2), r["launch_runs"])
                  if r["launch_runs"] else "n/a")
        lines.append([r["program"], startup, str(r["startup_runs"]), fmt(r["startup_cpu_ms"]),
                      fmt(r["peak_rss_mib"]),
                      fmt(r["settled_rss_mib"]), fmt(r["idle_cpu_s"], 2), focus,
                      fmt(r["focus_cpu_ms_per_change"], 2), launch])
    for r in ratios:
        lines.append([r["program"], fmt(r["startup_median_ms"], 2), "",
                      fmt(r["startup_cpu_ms"], 2), fmt(r["peak_rss_mib"], 2),
                      fmt(r["settled_rss_mib"], 2), "", "", "", ""])
    widths = [max(len(x) for x in col) for col in zip(head, *lines)]
    out = [" | ".join(h.ljust(w) for h, w in zip(head, widths)),
           "-+-".join("-" * w for w in widths)]
    for i, line in enumerate(lines):
        if i == len(rows):
            out.append("-+-".join("-" * w for w in widths))
        out.append(" | ".join(c.ljust(w) for c, w in zip(line, widths)))
    print("\n".join(out))


def write_csv(path, rows, ratios):
    with open(path, "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=COLUMNS)
        w.writeheader()
        for r in rows + ratios:
            w.writerow({k: ("" if v is None else ("%.4f" % v if isinstance(v, float) else v))
                        for k, v in r.items()})


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.partition(":")[2].strip()
    except OSError:
        pass
    return "unknown CPU"


# ------------------------------------------------------------------ main
def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--short", action="store_true")
    ap.add_argument("--csv")
    ap.add_argument("--keep", action="store_true", help="keep the run folder (logs, homes)")
    ap.add_argument("--dump", help="write each program's first-run frames (PPM) to this folder")
    opts = ap.parse_args()
    build = os.path.abspath(opts.build)
    if opts.dump:
        os.makedirs(opts.dump, exist_ok=True)
        opts.dump = os.path.abspath(opts.dump)
    if opts.short:
        runs, focus, launches, idle, settle = 3, 30, 3, 2, 500
    else:
        runs, focus, launches, idle, settle = 15, 300, 20, 10, 1000

    root = tempfile.mkdtemp(prefix="vorl-bench-")
    os.makedirs(os.path.join(root, "homes"))
    os.makedirs(os.path.join(root, "logs"))
    launcher = stage(build, root)
    probe = os.path.join(build, "bench", "vorl_bench_probe")
    background = os.path.join(root, "app", "launcher_data", "images", "launcher_background.png")
    colours = ["--background", "%d,%d,%d" % BACKGROUND, "--text", "%d,%d,%d" % TEXT,
               "--highlight", "%d,%d,%d" % HIGHLIGHT, "--size", "%dx%d" % SIZE]
    known = ["--known"] + colours
    programs = [
        Program("ours", [launcher], known + ["--masthead", "%d,%d,%d,%d" % MASTHEAD_BOX,
                                             "--min-text", str(MIN_TEXT)], interactive=True),
        Program("floor", [os.path.join(build, "bench", "vorl_bench_floor"), background],
                known + ["--min-text", "0"]),
        Program("rofi", ["rofi", "-dmenu"], ["--generic"], stdin=os.path.join(root, "menu.txt")),
        Program("jgmenu", ["jgmenu", "--vsimple"], ["--generic"],
                stdin=os.path.join(root, "menu.csv")),
        Program("9menu", ["9menu", "-label", "bench"] + ["%s:true" % e for e in ENTRIES],
                ["--generic"]),
    ]
    xserver = XServer(root)
    started = time.monotonic()
    try:
        xserver.start()
        load_before = os.getloadavg()
        # The first GTK program on a new X server probes GLX and leaves the result on the
        # root window for later ones; one unmeasured start of each program keeps that out.
        for prog in programs:
            run_probe(probe, prog, xserver, root, 0, settle, warmup=True)
        for n in range(runs):
            last = n == runs - 1
            for prog in programs:
                run_probe(probe, prog, xserver, root, n, settle, idle=idle if last else 0,
                          focus=focus if last and prog.interactive else 0,
                          launches=launches if last and prog.interactive else 0,
                          dump=opts.dump if n == 0 else None)
        load_after = os.getloadavg()
    finally:
        xserver.stop()
        if not opts.keep:
            shutil.rmtree(root, ignore_errors=True)

    rows = [row(p) for p in programs]
    ratios = [ratio_row(rows[0], r) for r in rows[1:]]
    print()
    print("vorl_launcher benchmarks (%s mode, %.0f s, %s, %d CPUs, %s)"
          % ("short" if opts.short else "full", time.monotonic() - started,
             time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), len(os.sched_getaffinity(0)),
             cpu_model()))
    print("load average (1 min) before %.2f, after %.2f; CPU ms: the program's threads and "
          "the processes it waited for, up to its first frame" % (load_before[0], load_after[0]))
    print_table(rows, ratios)
    print("warm-up start (first on the new X server, not counted): " + ", ".join(
        "%s %s ms, peak %s MiB" % (p.name, fmt(p.warmup[0]), fmt(mib(p.warmup[1])))
        for p in programs if p.warmup))
    if programs[0].idle_after is not None:
        print("ours, idle again after the focus changes and launches: %.2f s CPU over %g s"
              % (programs[0].idle_after, idle))
    if rows[0]["launch_runs"] and programs[0].reap:
        print("started program reaped by the launcher %.1f ms (median) after it started"
              % median(programs[0].reap))
    if opts.csv:
        write_csv(opts.csv, rows, ratios)
        print("written: %s" % opts.csv)
    if opts.keep:
        print("run folder kept: %s" % root)
    failed = False
    for p in programs:
        for e in p.errors:
            print("error: %s: %s" % (p.name, e), file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
