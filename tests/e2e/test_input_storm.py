"""An input storm on the running program: 10,000 random pointer motions, clicks away
from the options and key presses (never Return or KP_Enter) through XTEST in about a
minute, never more than 100 events ahead of what the program has handled. No crash, no
message box, nothing launched, resident memory grows by less than 1 MB, and the program
still closes with status 0."""
import ctypes
import ctypes.util
import itertools
import os
import random
import sys
import time
import unittest

import harness

EVENTS = 10000
SECONDS = 55.0          # the pace of the storm
WARM_UP = 300           # events before the first measure: caches filled once
RSS_LIMIT_KB = 1024
# keys the panel handles and keys it ignores; Return and KP_Enter would launch
KEYS = ["Up", "Down", "Left", "Right", "Tab", "Escape", "KP_Up", "KP_Down", "KP_Left",
        "KP_Right", "Home", "End", "Prior", "Next", "space", "BackSpace", "Delete", "Insert",
        "a", "z", "q", "1", "F1", "F5", "F10", "Menu", "Shift_L", "Control_L"]
SHIFTED = ["Tab", "Up", "Down", "a"]
CLIENT_MESSAGE = 33
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


def strings_with_harmless_options(marker_dir):
    """Five executable options; each would leave a file in marker_dir if it ran."""
    options = "".join(
        "<option><type>executable</type><label>Harmless %d</label><description>Leaves a "
        "mark %d.</description><data>tools/mark.sh</data></option>" % (i, i) for i in range(5))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<launcher>\n'
            '<string id="window_title">Storm</string>\n'
            '<string id="welcome_label">Storm</string>\n'
            '<options>%s</options>\n</launcher>\n' % options)


class XTest:
    """A direct XTEST connection: pointer motions, buttons and keys without a process
    per event, and pings that tell when the program has taken them all in."""

    def __init__(self, display):
        self.x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XInternAtom.restype = ctypes.c_ulong
        self.x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_long, ctypes.c_void_p]
        self.x11.XPending.argtypes = [ctypes.c_void_p]
        self.x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        self.root = self.x11.XDefaultRootWindow(self.dpy)
        self.wm_protocols = self.x11.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        self.net_wm_ping = self.x11.XInternAtom(self.dpy, b"_NET_WM_PING", 0)
        # the program answers a ping by sending it back to the root window
        self.x11.XSelectInput(self.dpy, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        self.tokens = itertools.count(1)
        self.pongs = set()

    def keycode(self, name):
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))
        if not code:
            raise RuntimeError("no keycode for " + name)
        return code

    def motion(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)

    def button(self, number, down):
        self.xtst.XTestFakeButtonEvent(self.dpy, number, 1 if down else 0, 0)

    def key(self, code, down):
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)

    def flush(self):
        self.x11.XFlush(self.dpy)

    def sync(self):
        self.x11.XSync(self.dpy, 0)

    def ping(self, wid):
        """Sends a _NET_WM_PING to a window; returns its token for answered()."""
        token = next(self.tokens)
        ev = harness.ClientMessage(type=CLIENT_MESSAGE, window=wid,
                                   message_type=self.wm_protocols, format=32)
        ev.l[0], ev.l[1], ev.l[2] = self.net_wm_ping, token, wid
        self.x11.XSendEvent(self.dpy, wid, 0, 0, ctypes.byref(ev))
        self.sync()
        return token

    def answered(self, token):
        """Whether the ping of that token came back (reads every event queued here)."""
        ev = harness.ClientMessage()
        while self.x11.XPending(self.dpy):
            self.x11.XNextEvent(self.dpy, ctypes.byref(ev))
            if (ev.type == CLIENT_MESSAGE and ev.message_type == self.wm_protocols
                    and ev.l[0] == self.net_wm_ping):
                self.pongs.add(ev.l[1])
        return token in self.pongs

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS for %d" % pid)


def sanitized(pid):
    with open("/proc/%d/maps" % pid) as f:
        return any("asan" in line for line in f)


class InputStorm(harness.LauncherTestCase):
    def wait_answer(self, xt, app, token, what):
        """Waits until the program has handled every event sent before a ping: GTK takes
        the next X event in only once it has handled those before (pointer motions it may
        merge), so the ping comes back only then, however long a slow program takes."""
        def answered():
            self.assertIsNone(app.returncode, "the program ended:\n" + app.stderr())
            return xt.answered(token)
        harness.poll(answered, 120, what)

    def settle(self, xt, app):
        """Waits until the program has eaten its input: it answered a ping sent after the
        last event, then its resident size stays the same over half a second and the
        picture is still. Returns the resident size."""
        self.wait_answer(xt, app, xt.ping(app.wid), "the program to handle the storm")
        end = time.monotonic() + harness.deadline(20)
        last = rss_kb(app.pid)
        while time.monotonic() < end:
            time.sleep(0.5)
            now = rss_kb(app.pid)
            if now == last:
                break
            last = now
        app.wait_stable(timeout=20)
        return rss_kb(app.pid)

    def storm(self, xt, app, count, seconds, rnd):
        """`count` events: motions anywhere in the client area, clicks (left only
        away from the options), key presses (some shifted). Returns the counts."""
        g = app.geometry()
        codes = {k: xt.keycode(k) for k in KEYS + ["Shift_L"]}
        counts = {"motion": 0, "click": 0, "key": 0}
        started = time.monotonic()
        ping = None
        for n in range(count):
            kind = rnd.choices(("motion", "click", "key"), (6, 1, 3))[0]
            if kind == "motion":
                xt.motion(g.x + rnd.randrange(g.width), g.y + rnd.randrange(g.height))
            elif kind == "click":
                # left clicks only on the right half or the masthead, where no option is;
                # middle, right and wheel clicks anywhere
                button = rnd.choice((1, 1, 1, 2, 3, 4, 5))
                if button == 1:
                    if rnd.random() < 0.5:
                        x, y = rnd.randrange(500, g.width), rnd.randrange(g.height)
                    else:
                        x, y = rnd.randrange(g.width), rnd.randrange(0, 90)
                else:
                    x, y = rnd.randrange(g.width), rnd.randrange(g.height)
                xt.motion(g.x + x, g.y + y)
                xt.button(button, True)
                xt.button(button, False)
            else:
                name = rnd.choice(KEYS)
                shifted = name in SHIFTED and rnd.random() < 0.3
                if shifted:
                    xt.key(codes["Shift_L"], True)
                xt.key(codes[name], True)
                xt.key(codes[name], False)
                if shifted:
                    xt.key(codes["Shift_L"], False)
            counts[kind] += 1
            if n % 50 == 49:
                xt.sync()
                self.assertIsNone(app.returncode, "the program ended:\n" + app.stderr())
                # A program slower than the pace would pile the storm up in its input
                # queue, and the queue's memory would count as growth: the next events go
                # out once it has handled all but the last 50 (at once here, where the
                # program keeps up, so the pace holds).
                if ping is not None:
                    self.wait_answer(xt, app, ping, "the program to handle the events "
                                     "before the last 50")
                ping = xt.ping(app.wid)
                ahead = started + seconds * (n + 1) / count - time.monotonic()
                if ahead > 0:
                    time.sleep(ahead)
        xt.sync()
        return counts

    def test_storm(self):
        st = self.stage()
        st.write("en/strings.xml", strings_with_harmless_options(st.calls_dir))
        st.write("en/tools/mark.sh", '#!/bin/sh\ntouch "%s/launched-$$"\n' % st.calls_dir)
        # No window manager: openbox takes a left press with a passive grab (click to
        # focus) and lets it through only after its own round trip, by which time the
        # storm's next motions have moved the pointer, so the press reaches the program
        # where it was not made, often on an option. Without one, XTEST input arrives
        # exactly as sent.
        app = self.launch(stage=st, title="Storm", wm=False)
        app.wait_stable()
        self.assertEqual(app.dialogs(), [])
        app.focus()
        xt = XTest(app.x.display)
        self.addCleanup(xt.close)
        rnd = random.Random(1216)

        self.storm(xt, app, WARM_UP, WARM_UP * SECONDS / EVENTS, rnd)
        before = self.settle(xt, app)
        began = time.monotonic()
        counts = self.storm(xt, app, EVENTS, SECONDS, rnd)
        took = time.monotonic() - began
        after = self.settle(xt, app)
        growth = after - before
        # every event is handled; a box or a launched option would show by now
        harness.settle(1)
        print("\ninput storm: %d events in %.1f s (%d motions, %d clicks, %d keys); VmRSS "
              "%d kB before, %d kB after, growth %+d kB"
              % (sum(counts.values()), took, counts["motion"], counts["click"], counts["key"],
                 before, after, growth), file=sys.stderr)

        self.assertEqual(sum(counts.values()), EVENTS)
        self.assertIsNone(app.returncode, "the program ended:\n" + app.stderr())
        self.assertEqual(app.dialogs(), [])
        visible = app.x.run("xdotool", "search", "--onlyvisible", "--pid", str(app.pid),
                            check=False).split()
        self.assertEqual([int(w) for w in visible], [app.wid], "another window opened")
        self.assertEqual([f for f in os.listdir(st.calls_dir) if f.startswith("launched")], [],
                         "an option was launched")
        if sanitized(app.pid):
            print("sanitizer build: freed memory is held in quarantine, the RSS bound is "
                  "not checked", file=sys.stderr)
        else:
            self.assertLess(growth, RSS_LIMIT_KB, "resident memory grew by %d kB" % growth)
        self.assertEqual(app.close(20), 0)
        self.assertNotIn("assert", app.stderr().lower())


if __name__ == "__main__":
    unittest.main()
