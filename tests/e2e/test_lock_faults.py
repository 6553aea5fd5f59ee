"""Faults of the single-instance lock file $HOME/vorl_launcher_lock: the real program
started with a lock file that is a symlink, another user's, too open, garbage, stale or
held by a live unrelated process, on a HOME where nothing can be created, and twice at
the same instant. Problems with the lock file are silent; only a live holder stops
the start (with the already_running box and status 255)."""
import ctypes
import os
import select
import shutil
import subprocess
import sys
import tempfile
import unittest

import harness

LOCK = "vorl_launcher_lock"
ROUNDS = 10
ERROR_BOX = "Vorl_launcher Error"


IN_CLOSE_NOWRITE = 0x10


def wait_read_and_closed(path, action, timeout):
    """Runs action(), then waits until some process has opened `path` to read and
    closed it again (inotify); TimeoutError if none has within `timeout` seconds
    (times harness.TIME_SCALE)."""
    timeout = harness.deadline(timeout)
    libc = ctypes.CDLL(None, use_errno=True)
    fd = libc.inotify_init1(os.O_CLOEXEC)
    if fd < 0:
        raise OSError(ctypes.get_errno(), "inotify_init1")
    try:
        if libc.inotify_add_watch(fd, os.fsencode(path), IN_CLOSE_NOWRITE) < 0:
            raise OSError(ctypes.get_errno(), "inotify_add_watch")
        result = action()
        if not select.select([fd], [], [], timeout)[0]:
            raise TimeoutError("nobody read %s within %ss" % (path, timeout))
        os.read(fd, 4096)
        return result
    finally:
        os.close(fd)


def children(pid):
    """Pids of the live children of a process (none once it has ended)."""
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def snapshot(root, skip=()):
    """(path -> (size, mtime_ns, mode)) of everything below root, but the `skip` folders."""
    found = {}
    for path, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if os.path.join(path, d) not in skip]
        for name in dirs + files:
            p = os.path.join(path, name)
            st = os.lstat(p)
            found[p] = (st.st_size, st.st_mtime_ns, st.st_mode)
    return found


class LockFaults(harness.LauncherTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server = harness.XServer().start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.st = self.stage()
        self.lock = os.path.join(self.st.home, LOCK)
        self.outside = tempfile.mkdtemp(prefix="vorl-lock-outside-")
        self.addCleanup(shutil.rmtree, self.outside, True)

    # -------------------------------------------------------- helpers
    def watch_outside_home(self):
        """Everything of the stage but HOME and the program's logs, and the outside folder."""
        skip = (self.st.home, self.st.logs, os.path.join(self.st.root, "cache"))
        return snapshot(self.st.root, skip), snapshot(self.outside)

    def live_process(self):
        proc = subprocess.Popen(["sleep", "600"], stdin=subprocess.DEVNULL)
        self.addCleanup(proc.wait)
        self.addCleanup(proc.kill)
        return proc

    def dead_pid(self):
        proc = subprocess.Popen(["true"])
        proc.wait()
        return proc.pid

    def write_lock(self, content, mode=0o600, path=None):
        path = path or self.lock
        with open(path, "wb") as f:
            f.write(content)
        os.chmod(path, mode)
        return path

    def assert_starts(self, app, title=None):
        """The main window comes up, no message box comes with it, and it closes with 0."""
        app.wait_window(title)
        harness.settle(1.0)  # messages would be shown at the first idle time
        self.assertEqual(app.dialogs(), [])
        self.assertEqual(self.visible_windows(app), [app.wid], "another window is open")
        self.assertEqual(app.close(), 0)
        self.assertNotIn("assert", app.stderr().lower())

    def assert_refuses(self, app):
        """One already_running error box, no main window, status 255 once dismissed."""
        boxes = app.wait_dialogs(1, timeout=60)  # a whole start-up
        self.assertEqual([d.title for d in boxes], [ERROR_BOX])
        harness.settle(0.5)  # a second box or a main window would be there by now
        self.assertEqual([d.title for d in app.dialogs()], [ERROR_BOX])
        self.assertEqual([w for w in self.visible_windows(app) if w != boxes[0].wid], [],
                         "a main window opened")
        app.dismiss(boxes[0])
        self.assertEqual(app.wait_exit(), 255)
        self.assertNotIn("assert", app.stderr().lower())

    def top_windows(self, app, title):
        """Visible windows of the program with that title that are no dialogs."""
        return [w for w in self.visible_windows(app)
                if "WM_TRANSIENT_FOR(WINDOW)" not in app.prop("WM_TRANSIENT_FOR", w)
                and '"%s"' % title in app.prop("WM_NAME", w)]

    def visible_windows(self, app):
        out = self.server.run("xdotool", "search", "--onlyvisible", "--pid", str(app.pid),
                              check=False)
        return [int(w) for w in out.split()]

    def home_after(self):
        return sorted(os.listdir(self.st.home))

    # -------------------------------------------------------- the faults
    def test_symlink_to_another_file(self):
        # O_EXCL does not follow the link; the target (0644) is not 0600 and so
        # not trusted: start-up goes on without a lock, the target untouched.
        for mode in (0o644, 0o600):
            with self.subTest(target_mode=oct(mode)):
                target = self.write_lock(b"precious data\n", mode,
                                         os.path.join(self.outside, "precious-%o" % mode))
                before = self.watch_outside_home()
                os.symlink(target, self.lock)
                app = self.st.start(self.server)
                self.assert_starts(app)
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), b"precious data\n")
                self.assertEqual(self.watch_outside_home(), before)
                self.assertEqual(os.readlink(self.lock), target, "the link was changed")
                os.remove(self.lock)

    def test_untrustworthy_lock_files(self):
        # none is trusted nor replaced: start-up goes on without a lock, the file stays
        pid = str(self.live_process().pid).encode()
        rows = [("mode 0644, live pid", pid, 0o644, None),
                ("garbage", b"this is no pid \xff\xfe\x00 at all" * 8, 0o600, None),
                ("empty", b"", 0o600, None)]
        if os.getuid() == 0:
            rows.append(("another user's", pid, 0o600, 65534))
        for name, content, mode, owner in rows:
            with self.subTest(name):
                self.write_lock(content, mode)
                if owner is not None:
                    os.chown(self.lock, owner, owner)
                stat = os.stat(self.lock)
                before = self.watch_outside_home()
                app = self.st.start(self.server)
                self.assert_starts(app)
                after = os.stat(self.lock)
                self.assertEqual((after.st_mtime_ns, after.st_size, after.st_mode, after.st_uid),
                                 (stat.st_mtime_ns, stat.st_size, stat.st_mode, stat.st_uid))
                self.assertEqual(self.home_after(), [LOCK])
                self.assertEqual(self.watch_outside_home(), before)
                os.remove(self.lock)

    def test_stale_lock_file_is_replaced(self):
        self.write_lock(str(self.dead_pid()).encode())
        before = self.watch_outside_home()
        app = self.st.start(self.server)
        app.wait_window()
        with open(self.lock, "rb") as f:
            self.assertEqual(f.read().rstrip(b"\0"), str(app.pid).encode())
        self.assertEqual(os.stat(self.lock).st_mode & 0o777, 0o600)
        self.assert_starts(app)
        self.assertEqual(self.home_after(), [])
        self.assertEqual(self.watch_outside_home(), before)

    def test_live_unrelated_process_holds_the_lock(self):
        # The checker only asks whether the pid lives: an unrelated process looks
        # like another instance, so this start is refused.
        sleeper = self.live_process()
        self.write_lock(str(sleeper.pid).encode())
        stat = os.stat(self.lock)
        before = self.watch_outside_home()
        app = self.st.start(self.server)
        self.assert_refuses(app)
        self.assertEqual(os.stat(self.lock).st_mtime_ns, stat.st_mtime_ns)
        self.assertEqual(self.home_after(), [LOCK])
        self.assertIsNone(sleeper.poll(), "the sleeping process was touched")
        self.assertEqual(self.watch_outside_home(), before)

    def test_home_where_nothing_can_be_created(self):
        if os.getuid() != 0 or not shutil.which("unshare"):
            self.skipTest("needs root and unshare for a read-only bind mount")
        probe = subprocess.run(["unshare", "-m", "--propagation", "private", "true"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=harness.deadline(60))
        if probe.returncode:
            self.skipTest("no private mount namespace here")
        # HOME read-only for this process alone, even for root
        wrapper = ["unshare", "-m", "--propagation", "private", "sh", "-c",
                   'mount --bind -o ro "$HOME" "$HOME" && touch "$HOME/probe" 2>/dev/null '
                   '&& exit 99; exec "$@"', "sh"]
        before = self.watch_outside_home()
        app = self.st.start(self.server, prefix=wrapper)
        self.assert_starts(app)
        self.assertEqual(self.home_after(), [])
        self.assertEqual(self.watch_outside_home(), before)

    def test_lock_file_made_but_without_its_pid_yet(self):
        # What the later of two simultaneous starts can find: the earlier one has
        # made the lock file (0600, ours) and not yet written its pid. Here the pid
        # of a live process is written only once the program has read the file
        # empty; it must still see the other instance and refuse.
        holder = self.live_process()
        fd = os.open(self.lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        before = self.watch_outside_home()
        app = wait_read_and_closed(self.lock, lambda: self.st.start(self.server), 60)
        os.write(fd, b"%d\0" % holder.pid)
        os.close(fd)
        self.assert_refuses(app)
        self.assertEqual(self.home_after(), [LOCK])
        self.assertEqual(self.watch_outside_home(), before)

    def test_two_starts_at_the_same_instant(self):
        # Both wait for the same go file, then start; the one that loses the race
        # for the lock file may find it made but still without a pid. Each round
        # must end with exactly one main window and one refusal.
        for round_ in range(ROUNDS):
            with self.subTest(round=round_):
                go = os.path.join(self.outside, "go-%d" % round_)
                barrier = ["sh", "-c", 'while [ ! -e "$0" ]; do sleep 0.001; done; exec "$@"', go]
                apps = [self.st.start(self.server, prefix=barrier) for _ in range(2)]
                # both in their loop (it starts a sleep at once), so that they go together
                harness.poll(lambda: all(children(a.pid) for a in apps), 60,
                             "both starts to wait for the go file")
                with open(go, "w"):
                    pass
                before = self.watch_outside_home()
                title = self.st.strings()["window_title"]

                def settled():
                    mains = [a for a in apps if a.returncode is None and self.top_windows(a, title)]
                    boxes = [a for a in apps if a.dialogs()]
                    return len(mains) + len(boxes) == 2 and (mains, boxes)
                mains, boxes = harness.poll(settled, 60, "one window and one box")
                self.assertEqual(len(mains), 1, "main windows: %d" % len(mains))
                runner, refused = mains[0], boxes[0]
                self.assertIsNot(runner, refused)
                runner.wait_window()
                harness.settle(0.5)  # a second main window would be there by now
                self.assertEqual(len(self.top_windows(runner, title)), 1)
                self.assert_refuses(refused)
                self.assertEqual(self.home_after(), [LOCK])
                self.assertEqual(runner.close(), 0)
                self.assertEqual(self.home_after(), [])
                self.assertEqual(self.watch_outside_home(), before)


if __name__ == "__main__":
    unittest.main()
