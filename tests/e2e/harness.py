"""End-to-end harness for vorl_launcher: a private X server, a staged copy of
the program, real input through XTEST, screenshots, dialogs and recording
stand-ins for the browser and document openers.

Quick start
    import harness
    class MyTest(harness.LauncherTestCase):      # skipped without VORL_LAUNCHER_BIN
        def test_something(self):
            app = self.launch()                   # sample data, openbox, en_US.UTF-8
            img = app.screenshot()                # PIL RGB image of the 947x643 client area
            app.click(100, 130); app.close()      # exit status returned

Environment: VORL_LAUNCHER_BIN (the built program), VORL_SOURCE_DIR (optional).

Module
    BIN, REPO                      program path (or None) and source tree
    sample_data()                  VORL_LAUNCHER_BIN's sibling launcher_data, else REPO/launcher_data
    poll(fn, timeout, what)        calls fn until it returns a true value; TimeoutError otherwise
    deadline(s), settle(s)         s scaled by TIME_SCALE (VORL_TEST_TIME_SCALE); settle sleeps
    pixel(img, x, y)               (r, g, b) at a point
    count_colour(img, rgb, rect=None, tol=0)
                                   pixels of that colour in rect (x0, y0, x1, y1), x1, y1 excluded
    diff_bbox(a, b, tol=0)         bounding box (x0, y0, x1, y1) of differing pixels, or None
    colours(img, rect=None)        number of distinct colours (1 means blank)

XServer(wm=True)                   context manager: Xvfb -displayfd, plus openbox unless wm=False
    .display ":N"   .wm   .run(*argv, check=True) -> stdout text (DISPLAY set, UTF-8 locale)
    .screenshot() -> PIL image of the whole screen   .stop()

Stage(data=None, lang="en_US.UTF-8", binary=BIN)   a temp folder, removed by cleanup()
    data: None (sample data), a folder to copy, or a dict relpath -> str|bytes
          (a text starting with "#!" is written with mode 0755)
    .root .app_dir .exe .data_dir .home .bin .calls_dir .tmp (the child's TMPDIR) .lang
    .write(relpath, content, mode=None)   a file under launcher_data
    .env(display) -> dict for the child   .strings(lang_folder=None) -> {id: text}
    .processes() -> pids of live processes with this stage's HOME (cleanup() kills them)
    .recorder(name, stay=0, exit_code=0) -> path of a script on the child's PATH that writes
          calls/<name>-<pid>.args (line 1: pid, then argv[0], argv[1], ...); stay>0 keeps it
          alive (exec sleep), same pid
    .calls(name) -> [Call(pid, argv)] in start order   .wait_calls(name, n=1, timeout=30)
    .register_opener(name, mime_types=BROWSER_TYPES) registers recorder `name` as the XDG
          default (desktop file, mimeapps.list, defaults.list) for those types
    .start(xserver, args=(), env=None, argv=None, prefix=(), cwd=None) -> Launcher (not
          waited for); env: changes, None removes a variable; argv replaces [exe, *args];
          prefix: a wrapper command in front; cwd default: the private HOME

Launcher (a running program; its process group is killed by kill())
    .pid .proc .wid .stdout() .stderr() .returncode
    .wait_window(title=None, timeout=60, any_title=False) -> wid (sets .wid; title None:
          the staged window_title; returns once the window is mapped and its picture settled)
    .windows(title=None) -> visible non-dialog windows of the process (title: exact)
    .title(wid=None) -> the window's title as text (UTF-8 _NET_WM_NAME, else WM_NAME)
    .geometry(wid=None) -> Geometry(x, y, width, height): absolute client area (xwininfo)
    .frame_extents() -> (left, right, top, bottom) or None   .prop(name) -> xprop text
    .size_hints() -> {"min": (w, h), "max": (w, h)}   .icons() -> [PIL RGBA images]
    .screenshot(wid=None) -> PIL RGB image of the client area (or of a dialog) as on screen
    .wait_change(before, timeout=30, rect=None) -> new screenshot   .wait_stable(timeout=30)
    .move(x, y)   .click(x, y, button=1)   .key(*keys)      client coordinates / xdotool key names
    .sync(timeout=30)   returns once the program has handled what was sent to its window
          and painted (a mark at SYNC_POINT, exposed, is painted over); wait_window ends so
    .dialogs(kind=None) -> [Dialog(wid, title)]   kind "Error" / "Information"
    .wait_dialogs(n=1, kind=None, timeout=30)   .dismiss(dialog) (Return, waits until gone)
    .close(timeout=30) -> exit status   .wait_exit(timeout=30) -> exit status   .kill()

sharded_tests: a load_tests hook; VORL_E2E_SHARD=K/N runs every N-th test from the K-th on

LauncherTestCase(unittest.TestCase): skips the class when BIN is unset; self.x(wm=True),
    self.stage(...), self.launch(data=None, lang=..., wm=True, title=None) -> Launcher,
    everything torn down by addCleanup; a sanitizer report in a stage's stderr fails the test
    (check_sanitizer_reports(stage), sanitizer_reports(text) for stages made otherwise).

Notes
  * Windows are found by pid (xdotool search --onlyvisible --pid) and their titles compared
    here: xdotool's --name reads only WM_NAME, which GTK leaves out for titles beyond
    Latin-1 (and xdotool or-s its conditions unless --all is given).
  * GTK3 ignores synthetic key events: key() focuses the window and types through XTEST
    (`xdotool key --window` does nothing).
  * openbox frames the client window (1 px border, 20 px title bar); geometry() and
    screenshot() are always the client area. Without a window manager close() sends
    WM_DELETE_WINDOW itself (wmctrl needs one).
  * A dialog's message text is not read (accessibility is off); check titles and counts.
"""
import collections
import ctypes
import ctypes.util
import io
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

try:
    from PIL import Image, ImageChops
except ImportError:  # a pyenv/venv python3 first on PATH: fall back to Debian's PIL
    sys.path.append("/usr/lib/python3/dist-packages")
    from PIL import Image, ImageChops

BIN = os.environ.get("VORL_LAUNCHER_BIN") or None
REPO = os.environ.get("VORL_SOURCE_DIR") or os.path.dirname(os.path.dirname(
    os.path.dirname(os.path.abspath(__file__))))
BROWSER_TYPES = ("x-scheme-handler/http", "text/html")
CLIENT_SIZE = (947, 643)
SYNC_POINT = (5, 70)  # a pixel of the client area only the background is drawn on
# Starting Xvfb or openbox takes well under a second, several on a crowded
# machine; a server or window manager that ends fails the start at once.
START_TIMEOUT = 120
# Every wait for a condition ends as soon as it holds; its deadline is far beyond
# the times seen here (most are 10 to 100 times the time taken on an idle machine)
# and is multiplied by VORL_TEST_TIME_SCALE, which slower builds set (the sanitizer
# build: 3). Waits for something that must not come (settle()) scale the same way.
TIME_SCALE = max(1.0, float(os.environ.get("VORL_TEST_TIME_SCALE") or 1))
Geometry = collections.namedtuple("Geometry", "x y width height")
Dialog = collections.namedtuple("Dialog", "wid title")
Call = collections.namedtuple("Call", "pid argv")


def sample_data():
    if BIN:
        beside = os.path.join(os.path.dirname(os.path.abspath(BIN)), "launcher_data")
        if os.path.isdir(beside):
            return beside
    return os.path.join(REPO, "launcher_data")


def deadline(seconds):
    """A wait's deadline on this run: `seconds` times TIME_SCALE."""
    return seconds * TIME_SCALE


def settle(seconds):
    """Waits for what would show by then if it came at all (a second message box, a
    program started by mistake): `seconds` times TIME_SCALE."""
    time.sleep(deadline(seconds))


def poll(fn, timeout=30.0, what="condition", interval=0.05):
    timeout = deadline(timeout)
    end = time.monotonic() + timeout
    while True:
        value = fn()
        if value:
            return value
        if time.monotonic() > end:
            raise TimeoutError("timed out after %.1fs waiting for %s" % (timeout, what))
        time.sleep(interval)


# ---------------------------------------------------------------- pixels
def pixel(img, x, y):
    return img.getpixel((x, y))[:3]


def count_colour(img, rgb, rect=None, tol=0):
    region = (img.crop(rect) if rect else img).convert("RGB")
    masks = [band.point(lambda v, c=c: 255 if abs(v - c) <= tol else 0)
             for band, c in zip(region.split(), rgb)]
    both = ImageChops.multiply(ImageChops.multiply(masks[0], masks[1]), masks[2])
    return both.histogram()[255]


def diff_bbox(a, b, tol=0):
    d = ImageChops.difference(a.convert("RGB"), b.convert("RGB")).convert("L")
    if tol:
        d = d.point(lambda v: 255 if v > tol else 0)
    return d.getbbox()


def colours(img, rect=None):
    region = img.crop(rect) if rect else img
    return len(region.getcolors(maxcolors=1 << 24))


# ---------------------------------------------------------------- X server
class XServer:
    def __init__(self, wm=True, screen="1280x1024x24"):
        self.wm, self.screen = wm, screen
        self.display = self._log = self._barrier = None
        self._procs = []
        self._dir = tempfile.mkdtemp(prefix="vorl-x-")

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        r, w = os.pipe()
        self._log = open(os.path.join(self._dir, "xvfb.log"), "wb")
        # -r: no key repeat, so that a test stalled between a key's press and release on a
        # crowded machine does not type it twice
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", self.screen,
                                 "-nolisten", "tcp", "-noreset", "-r"], pass_fds=(w,),
                                stdout=self._log,
                                stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        os.close(w)
        self._procs.append(xvfb)
        # the number and its newline may come in separate writes: read to the newline,
        # or to the end when the server exits first
        number = b""
        end = time.monotonic() + START_TIMEOUT
        try:
            while not number.endswith(b"\n"):
                if time.monotonic() > end:
                    self._fail("Xvfb named no display within %d s" % START_TIMEOUT)
                if select.select([r], [], [], 0.2)[0]:
                    chunk = os.read(r, 32)
                    if not chunk:
                        self._fail("Xvfb exited (%s) before it named its display"
                                   % xvfb.wait())
                    number += chunk
        finally:
            os.close(r)
        if not number.strip().isdigit():
            self._fail("Xvfb wrote an unexpected display number %r" % number)
        self.display = ":" + number.decode().strip()
        if self.wm:
            env = dict(os.environ, DISPLAY=self.display, HOME=self._dir,
                       XDG_CONFIG_HOME=self._dir, XDG_CACHE_HOME=self._dir)
            # openbox names itself on the root window early in its start-up; a window
            # mapped before it is through may never be managed (seen under heavy load).
            # It runs the --startup command once it is.
            ready = os.path.join(self._dir, "openbox-ready")
            openbox = subprocess.Popen(
                ["openbox", "--sm-disable", "--startup", "touch " + ready], env=env,
                stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT)
            self._procs.append(openbox)

            def managing():
                if openbox.poll() is not None:
                    self._fail("openbox exited (%s) before it managed the screen"
                               % openbox.returncode)
                return os.path.exists(ready) and "window id" in self.run(
                    "xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
            poll(managing, START_TIMEOUT, "openbox")
        return self

    def _fail(self, what):
        self._log.flush()
        with open(self._log.name, errors="replace") as f:
            log = f.read()
        self.stop()
        raise RuntimeError("%s; its log:\n%s" % (what, log))

    def run(self, *argv, check=True, timeout=60, binary=False):
        # a UTF-8 locale, so that xprop prints titles and xdotool matches them as UTF-8
        res = subprocess.run(argv, env=dict(os.environ, DISPLAY=self.display, LC_ALL="C.UTF-8"),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             stdin=subprocess.DEVNULL, timeout=deadline(timeout))
        if check and res.returncode:
            raise RuntimeError("%s failed (%d): %s" % (" ".join(argv), res.returncode,
                                                       res.stderr.decode(errors="replace")))
        return res.stdout if binary else res.stdout.decode(errors="replace")

    def paint_barrier(self):
        if not self._barrier:
            self._barrier = _PaintBarrier(self.display)
        return self._barrier

    def screenshot(self):
        data = self.run("import", "-window", "root", "-depth", "8", "ppm:-", binary=True)
        return Image.open(io.BytesIO(data)).convert("RGB")

    def stop(self):
        if self._barrier:
            self._barrier.close()
            self._barrier = None
        for p in reversed(self._procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self._procs = []
        if self._log:
            self._log.close()
        shutil.rmtree(self._dir, ignore_errors=True)


# Xlib's structures, for the tests that talk to the X server through ctypes
class ClientMessage(ctypes.Structure):
    """XClientMessageEvent, padded to the size of an XEvent (24 longs)."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5),
                ("pad", ctypes.c_long * 12)]


class XImage(ctypes.Structure):
    """The leading fields of an XImage."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def _send_delete(display, wid):
    """WM_DELETE_WINDOW, as a window manager sends it when the close box is pressed."""
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open display " + display)
    ev = ClientMessage(type=33, window=wid, format=32,
                       message_type=x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0))
    ev.l[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(dpy, wid, 0, 0, ctypes.byref(ev))
    x11.XFlush(dpy)
    x11.XCloseDisplay(dpy)


_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class _PaintBarrier:
    """An X connection of the harness's own that tells when a program has handled
    what was sent to its window: it draws a 1-pixel mark straight into the window
    and clears that pixel with an Expose; only the program's repaint puts back
    what is there, and the program gets to the Expose only after the events
    queued before it."""
    MARK = 0xFF00FF

    def __init__(self, display):
        x11 = self.x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XCreateGC.restype = ctypes.c_void_p
        x11.XCreateGC.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_void_p]
        x11.XSetForeground.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_ulong]
        x11.XFillRectangle.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p,
                                       ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint]
        x11.XFreeGC.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x11.XClearArea.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                   ctypes.c_uint, ctypes.c_uint, ctypes.c_int]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XGetImage.restype = ctypes.POINTER(XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # an X error (the window gone) must not end the test process
        self._handler = _X_ERROR_HANDLER(lambda dpy, event: 0)
        x11.XSetErrorHandler(self._handler)
        self.dpy = x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)

    def pixel(self, wid, x, y):
        image = self.x11.XGetImage(self.dpy, wid, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        try:
            return ctypes.c_uint32.from_address(image.contents.data).value & 0xFFFFFF
        finally:
            self.x11.XFree(image.contents.data)
            self.x11.XFree(image)

    def mark(self, wid, x, y):
        gc = self.x11.XCreateGC(self.dpy, wid, 0, None)
        self.x11.XSetForeground(self.dpy, gc, self.MARK)
        self.x11.XFillRectangle(self.dpy, wid, gc, x, y, 1, 1)
        self.x11.XFreeGC(self.dpy, gc)
        self.x11.XClearArea(self.dpy, wid, x, y, 1, 1, 1)  # and an Expose of that pixel
        self.x11.XSync(self.dpy, 0)

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None


# ---------------------------------------------------------------- staging
class Stage:
    def __init__(self, data=None, lang="en_US.UTF-8", binary=None):
        binary = binary or BIN
        if not binary:
            raise unittest.SkipTest("VORL_LAUNCHER_BIN is not set")
        base = tempfile.gettempdir()
        # the framework lower-cases desktop files, so the recorders' paths must be lower case
        self.root = tempfile.mkdtemp(prefix="vorl-e2e-", dir=base if base == base.lower() else "/tmp")
        self.lang = lang
        j = lambda *p: os.path.join(self.root, *p)
        self.app_dir, self.home, self.bin, self.calls_dir = j("app"), j("home"), j("bin"), j("calls")
        self.config, self.xdg_data, self.logs = j("config"), j("share"), j("logs")
        self.tmp = j("tmp")
        for d in (self.app_dir, self.home, self.bin, self.calls_dir, self.config,
                  self.xdg_data, self.logs, self.tmp):
            os.makedirs(d)
        self.exe = os.path.join(self.app_dir, os.path.basename(binary))
        shutil.copy2(binary, self.exe)
        self.data_dir = os.path.join(self.app_dir, "launcher_data")
        if data is None or isinstance(data, (str, os.PathLike)):
            shutil.copytree(data or sample_data(), self.data_dir, symlinks=False)
        else:
            os.makedirs(self.data_dir)
            for rel, content in data.items():
                self.write(rel, content)
        self._defaults = {}
        self.launchers = []

    def write(self, relpath, content, mode=None):
        path = os.path.join(self.data_dir, relpath)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if isinstance(content, str):
            if mode is None and content.startswith("#!"):
                mode = 0o755
            content = content.encode("utf-8")
        with open(path, "wb") as f:
            f.write(content)
        if mode is not None:
            os.chmod(path, mode)
        return path

    def env(self, display):
        env = {k: v for k, v in os.environ.items() if not k.startswith(
            ("DBUS_", "XDG_", "GTK_", "GDK_", "LC_", "DESKTOP_", "WAYLAND", "BROWSER"))}
        env.update(DISPLAY=display, HOME=self.home, LANG=self.lang, LC_ALL=self.lang,
                   XDG_CONFIG_HOME=self.config, XDG_DATA_HOME=self.xdg_data,
                   XDG_CACHE_HOME=os.path.join(self.root, "cache"), TMPDIR=self.tmp,
                   XDG_DATA_DIRS="/usr/local/share:/usr/share",
                   PATH=self.bin + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
                   GDK_BACKEND="x11", NO_AT_BRIDGE="1", GTK_CSD="0",
                   GSETTINGS_BACKEND="memory", GIO_USE_VFS="local")
        return env

    def strings(self, lang_folder=None):
        """The string table of a language folder (default: the one the program picks)."""
        if lang_folder is None:
            name = self.lang.split(".")[0]
            lang_folder = next((f for f in (name, name[:2]) if f and os.path.isfile(
                os.path.join(self.data_dir, f, "strings.xml"))), "en")
        root = ET.parse(os.path.join(self.data_dir, lang_folder, "strings.xml")).getroot()
        return {s.get("id"): s.text or "" for s in root.findall("string")}

    def recorder(self, name, stay=0, exit_code=0):
        path = os.path.join(self.bin, name)
        out = os.path.join(self.calls_dir, name)
        tail = "exec sleep %d" % stay if stay else "exit %d" % exit_code
        with open(path, "w") as f:
            f.write('#!/bin/sh\nf="%s-$$.args"\n{ echo "$$"; for a in "$0" "$@"; do '
                    'printf "%%s\\n" "$a"; done; } >"$f.tmp" && mv "$f.tmp" "$f"\n%s\n'
                    % (out, tail))
        os.chmod(path, 0o755)
        return path

    def calls(self, name):
        found = []
        for fn in os.listdir(self.calls_dir):
            if fn.startswith(name + "-") and fn.endswith(".args"):
                p = os.path.join(self.calls_dir, fn)
                with open(p, encoding="utf-8", errors="replace") as f:
                    lines = f.read().split("\n")[:-1]
                found.append((os.stat(p).st_mtime_ns, Call(int(lines[0]), lines[1:])))
        return [c for _, c in sorted(found)]

    def wait_calls(self, name, n=1, timeout=30):
        return poll(lambda: len(self.calls(name)) >= n and self.calls(name), timeout,
                    "%d call(s) of %s" % (n, name))

    def register_opener(self, name, mime_types=BROWSER_TYPES):
        script = self.recorder(name)
        desktop = "vorl-test-%s.desktop" % name.lower()
        apps = os.path.join(self.xdg_data, "applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, desktop), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Recording %s\nExec=%s %%u\n"
                    "MimeType=%s;\nNoDisplay=true\n" % (name, script, ";".join(mime_types)))
        for m in mime_types:
            self._defaults[m] = desktop
        text = "[Default Applications]\n" + "".join(
            "%s=%s\n" % kv for kv in sorted(self._defaults.items()))
        for path in (os.path.join(self.config, "mimeapps.list"),
                     os.path.join(apps, "mimeapps.list"), os.path.join(apps, "defaults.list")):
            with open(path, "w") as f:
                f.write(text)
        return script

    def start(self, xserver, args=(), env=None, argv=None, prefix=(), cwd=None):
        """Starts the program: [*prefix, *(argv or [exe, *args])], with env changes
        (a value of None removes the variable), in cwd (default: the private HOME)."""
        n = len(self.launchers)
        out, err = (os.path.join(self.logs, "%s%d.txt" % (s, n)) for s in ("stdout", "stderr"))
        child_env = self.env(xserver.display)
        for key, value in (env or {}).items():
            if value is None:
                child_env.pop(key, None)
            else:
                child_env[key] = value
        with open(out, "wb") as o, open(err, "wb") as e:
            proc = subprocess.Popen([*prefix, *(argv or [self.exe, *args])], cwd=cwd or self.home,
                                    env=child_env, stdin=subprocess.DEVNULL,
                                    stdout=o, stderr=e, start_new_session=True)
        launcher = Launcher(self, xserver, proc, out, err)
        self.launchers.append(launcher)
        return launcher

    def processes(self):
        """Pids of live processes started in this stage (their HOME is the private one)."""
        mark = b"\0HOME=" + self.home.encode() + b"\0"
        pids = []
        for entry in os.listdir("/proc"):
            try:
                with open("/proc/%s/environ" % entry, "rb") as f:
                    if mark in b"\0" + f.read():
                        pids.append(int(entry))
            except (OSError, ValueError):
                pass
        return pids

    def cleanup(self):
        for launcher in self.launchers:
            launcher.kill()
        for pid in self.processes():  # what the program started, recorders left sleeping
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        shutil.rmtree(self.root, ignore_errors=True)


# ---------------------------------------------------------------- running program
class Launcher:
    def __init__(self, stage, xserver, proc, out, err):
        self.stage, self.x, self.proc, self.pid = stage, xserver, proc, proc.pid
        self._out, self._err = out, err
        self.wid = None

    @property
    def returncode(self):
        return self.proc.poll()

    def stdout(self):
        with open(self._out, errors="replace") as f:
            return f.read()

    def stderr(self):
        with open(self._err, errors="replace") as f:
            return f.read()

    def _visible(self):
        # titles are compared here, not with xdotool's --name: that reads only WM_NAME,
        # which GTK leaves out for titles beyond Latin-1
        out = self.x.run("xdotool", "search", "--onlyvisible", "--pid", str(self.pid),
                         check=False)
        return [int(w) for w in out.split()]

    def windows(self, title=None):
        """Visible top-level windows of the process that are no dialogs; title: exact."""
        return [w for w in self._visible()
                if "WM_TRANSIENT_FOR(WINDOW)" not in self.prop("WM_TRANSIENT_FOR", w)
                and (title is None or self.title(w) == title)]

    def wait_window(self, title=None, timeout=60, any_title=False):
        if title is None and not any_title:
            title = self.stage.strings().get("window_title") or "Undefined Property"

        def found():
            if self.proc.poll() is not None:
                raise RuntimeError("program exited with %s before its window appeared; "
                                   "stderr:\n%s" % (self.proc.returncode, self.stderr()))
            tops = self.windows(title)
            return tops and tops[0]
        self.wid = poll(found, timeout, "window %r of pid %d" % (title, self.pid))
        poll(lambda: "IsViewable" in self.x.run("xwininfo", "-id", str(self.wid), check=False),
             timeout, "window mapped")
        # input sent before the first paint has settled can be lost; a still window may
        # also be one not painted yet, on a busy machine
        self.wait_stable(timeout)
        self.sync(timeout)
        return self.wid

    def sync(self, timeout=30):
        """Returns once the program has handled everything sent to its window so far,
        and painted: see _PaintBarrier. The pixel used, SYNC_POINT, is left of the
        options and below the masthead."""
        barrier = self.x.paint_barrier()
        x, y = SYNC_POINT
        barrier.mark(self.wid, x, y)

        def repainted():
            if self.proc.poll() is not None:
                raise RuntimeError("program exited with %s; stderr:\n%s"
                                   % (self.proc.returncode, self.stderr()))
            return barrier.pixel(self.wid, x, y) not in (None, barrier.MARK)
        poll(repainted, timeout, "the program to handle its input and paint", interval=0.01)

    def prop(self, name, wid=None):
        return self.x.run("xprop", "-id", str(wid or self.wid), name, check=False)

    def title(self, wid=None):
        """The window's title (_NET_WM_NAME, else WM_NAME) as text, or None."""
        for name in ("_NET_WM_NAME", "WM_NAME"):
            m = re.search(r' = "(.*)"$', self.prop(name, wid).strip(), re.S)
            if m:
                return re.sub(r'\\(.)', r'\1', m.group(1))
        return None

    def geometry(self, wid=None):
        info = self.x.run("xwininfo", "-id", str(wid or self.wid))
        get = lambda key: int(re.search(key + r":\s+(-?\d+)", info).group(1))
        return Geometry(get("Absolute upper-left X"), get("Absolute upper-left Y"),
                        get("Width"), get("Height"))

    def frame_extents(self):
        m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", self.prop("_NET_FRAME_EXTENTS"))
        return tuple(int(v) for v in m.groups()) if m else None

    def size_hints(self):
        text, hints = self.prop("WM_NORMAL_HINTS"), {}
        for key in ("min", "max"):
            m = re.search(r"%simum size: (\d+) by (\d+)" % key, text)
            hints[key] = (int(m.group(1)), int(m.group(2))) if m else None
        return hints

    def icons(self):
        text = self.x.run("xprop", "-id", str(self.wid), "-notype", "32c", "_NET_WM_ICON")
        values = [int(v) for v in re.findall(r"\d+", text.partition("=")[2])]
        images = []
        while len(values) >= 2:
            w, h = values[0], values[1]
            argb, values = values[2:2 + w * h], values[2 + w * h:]
            img = Image.new("RGBA", (w, h))
            img.putdata([((v >> 16) & 255, (v >> 8) & 255, v & 255, (v >> 24) & 255)
                         for v in argb])
            images.append(img)
        return images

    def screenshot(self, wid=None):
        g = self.geometry(wid)
        return self.x.screenshot().crop((g.x, g.y, g.x + g.width, g.y + g.height))

    def wait_change(self, before, timeout=30, rect=None):
        def changed():
            now = self.screenshot()
            a, b = (before.crop(rect), now.crop(rect)) if rect else (before, now)
            return diff_bbox(a, b) and now
        return poll(changed, timeout, "the window to change")

    def wait_stable(self, timeout=30, interval=0.1):
        last = [self.screenshot()]

        def same():
            time.sleep(interval)
            now = self.screenshot()
            equal = diff_bbox(last[0], now) is None
            last[0] = now
            return equal and now
        return poll(same, timeout, "the window to settle")

    def focus(self, wid=None):
        wid = str(wid or self.wid)
        self.x.run("xdotool", "windowactivate" if self.x.wm else "windowfocus", "--sync", wid)

    def move(self, x, y):
        self.x.run("xdotool", "mousemove", "--window", str(self.wid), str(x), str(y))

    def click(self, x, y, button=1):
        self.move(x, y)
        self.x.run("xdotool", "click", str(button))

    def key(self, *keys):
        self.focus()
        self.x.run("xdotool", "key", "--delay", "30", *keys)

    def dialogs(self, kind=None):
        kinds = [kind] if kind else ["Error", "Information"]
        found = [Dialog(w, self.title(w) or "") for w in self._visible() if w != self.wid]
        return [d for d in found if d.title.endswith(tuple(" " + k for k in kinds))]

    def wait_dialogs(self, n=1, kind=None, timeout=30):
        return poll(lambda: len(self.dialogs(kind)) >= n and self.dialogs(kind), timeout,
                    "%d dialog(s)" % n)

    def dismiss(self, dialog, timeout=30):
        self.focus(dialog.wid)
        self.x.run("xdotool", "key", "Return")
        poll(lambda: dialog.wid not in [d.wid for d in self.dialogs()], timeout,
             "dialog %r to close" % (dialog.title,))

    def close(self, timeout=30):
        if self.x.wm:
            self.x.run("wmctrl", "-ic", hex(self.wid))
        else:
            _send_delete(self.x.display, self.wid)
        return self.wait_exit(timeout)

    def wait_exit(self, timeout=30):
        timeout = deadline(timeout)
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError("program did not exit within %ss" % timeout) from None

    def kill(self):
        if self.proc.poll() is None:  # not reaped yet, so the group is still ours
            try:
                os.killpg(self.pid, signal.SIGKILL)  # the program and what it started
            except OSError:
                pass
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                pass


# ---------------------------------------------------------------- unittest glue
class LauncherTestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not BIN:
            print("skipping %s: VORL_LAUNCHER_BIN is not set" % cls.__name__, file=sys.stderr)
            raise unittest.SkipTest("VORL_LAUNCHER_BIN is not set")

    def x(self, wm=True):
        server = XServer(wm=wm).start()
        self.addCleanup(server.stop)
        return server

    def stage(self, data=None, lang="en_US.UTF-8", binary=None):
        st = Stage(data, lang, binary)
        self.addCleanup(st.cleanup)
        self.addCleanup(check_sanitizer_reports, st)  # runs before the stage's cleanup
        return st

    def launch(self, data=None, lang="en_US.UTF-8", wm=True, title=None, stage=None, xserver=None):
        xserver = xserver or self.x(wm)  # made first, so it is stopped last
        app = (stage or self.stage(data, lang)).start(xserver)
        app.wait_window(title)
        return app


def sharded_tests(loader, tests, pattern):
    """unittest's load_tests hook (a test file says `load_tests = harness.sharded_tests`):
    with VORL_E2E_SHARD=K/N set, only the K-th of every N tests in loading order runs,
    so that ctest can run the parts of a long file side by side."""
    shard = os.environ.get("VORL_E2E_SHARD")
    if not shard:
        return tests
    k, n = (int(v) for v in shard.split("/"))
    if not 1 <= k <= n:
        raise ValueError("VORL_E2E_SHARD must be K/N with 1 <= K <= N, not %r" % shard)

    def flat(suite):
        for item in suite:
            if isinstance(item, unittest.TestSuite):
                yield from flat(item)
            else:
                yield item
    return unittest.TestSuite(t for i, t in enumerate(flat(tests)) if i % n == k - 1)


# ---------------------------------------------------------------- sanitizer reports
# In a sanitizer build (scripts/sanitize.sh) a report in the program's stderr fails the
# test even when the exit status looks right: LauncherTestCase.stage checks every stage it
# makes when the test ends, before it is cleaned up.
SANITIZER_MARKERS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                     "WARNING: AddressSanitizer")


def sanitizer_reports(text):
    """The lines of a program's stderr that belong to a sanitizer report."""
    return [line for line in text.splitlines() if any(m in line for m in SANITIZER_MARKERS)]


def check_sanitizer_reports(stage):
    for n, launcher in enumerate(stage.launchers):
        text = launcher.stderr()
        if sanitizer_reports(text):
            raise AssertionError("sanitizer report in the stderr of start %d:\n%s"
                                 % (n, text[-12000:]))

