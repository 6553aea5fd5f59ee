"""Start-up of the real program on a private X server: the window (size, fixed
size, position, title, icon), the single-instance lock in $HOME, a missing
display, starting through a symbolic link, stray arguments and the choice of
the language folder."""
import io
import os
import shutil
import subprocess
import unittest

import harness

SCREEN = (1280, 1024)
W, H = harness.CLIENT_SIZE
LOCK = "vorl_launcher_lock"
NOBODY = 65534

# Texts of the small data folders used here (the sample data's own texts are
# read through Stage.strings() where the sample folder is used).
STRINGS = """<?xml version="1.0" encoding="UTF-8"?>
<launcher>
  <string id="window_title">%s</string>
  <string id="already_running">An instance is running already.</string>
</launcher>
"""


def strings_xml(title):
    return STRINGS % title


def png(size, rgb):
    buf = io.BytesIO()
    harness.Image.new("RGB", size, rgb).save(buf, "PNG")
    return buf.getvalue()


def data_folder(title=None, files=None):
    """A small data folder: both pictures (a missing one is reported in a box),
    an English strings.xml with that title unless None, and more files
    (relative path -> content)."""
    data = {"images/launcher_background.png": png((100, 50), (30, 40, 60)),
            "images/horiz_div_line.png": png((200, 2), (90, 90, 90))}
    if title is not None:
        data["en/strings.xml"] = strings_xml(title)
    data.update(files or {})
    return data


def visible_windows(app):
    """Every visible window of the program's process."""
    return [int(w) for w in app.x.run("xdotool", "search", "--onlyvisible", "--pid",
                                      str(app.pid), check=False).split()]


def lock_state(path):
    """What a second start must leave alone: content, inode and mtime."""
    st = os.stat(path)
    with open(path, "rb") as f:
        return f.read(), st.st_ino, st.st_mtime_ns, st.st_mode & 0o7777


def lock_pid(path):
    with open(path, "rb") as f:
        return int(f.read().rstrip(b"\0\n").decode())


def dead_pid():
    """A process id that has just been freed (and is not reused this quickly)."""
    proc = subprocess.Popen(["true"])
    proc.wait(harness.deadline(30))
    return proc.pid


def free_display():
    """A display name that no server answers on."""
    for n in range(9000, 9100):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and \
                not os.path.exists("/tmp/.X%d-lock" % n):
            return ":%d" % n
    raise unittest.SkipTest("no free display number")


class StartupTest(harness.LauncherTestCase):
    """One X server (with openbox) for the whole class; each case has its own
    staged folder, so its own HOME and lock file."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.xs = harness.XServer(wm=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.xs.stop()

    def run_app(self, stage, **kw):
        """Starts the program and waits for its main window, whatever its title."""
        app = stage.start(self.xs, **kw)

        def main_window():
            if app.returncode is not None:
                raise RuntimeError("program exited with %s; stderr:\n%s"
                                   % (app.returncode, app.stderr()))
            return [w for w in app.windows()
                    if not (app.title(w) or "").endswith((" Error", " Information"))]
        wid = harness.poll(main_window, 60, "the main window of pid %d" % app.pid)[0]
        app.wait_window(app.title(wid))
        return app

    def assert_no_dialogs(self, app, grace=0.8):
        # logged messages are shown at the next idle time, right after the window maps
        harness.settle(grace)
        self.assertEqual(app.dialogs(), [], "unexpected message box")

    # ------------------------------------------------------------ the window
    def test_window_size_position_title_icon(self):
        stage = self.stage()
        app = self.run_app(stage)
        self.assertEqual(app.title(), stage.strings()["window_title"])

        g = app.geometry()
        self.assertEqual((g.width, g.height), (W, H), "client area size")
        hints = app.size_hints()
        self.assertEqual(hints["min"], (W, H), "WM_NORMAL_HINTS minimum")
        self.assertEqual(hints["max"], (W, H), "WM_NORMAL_HINTS maximum")

        # Centred: the framework centres before the window manager has told it
        # its frame sizes, and openbox then puts the frame's top-left corner
        # where it was asked to. So on each axis accept the client area centred,
        # the whole frame centred, or the frame's corner at the centred client
        # area's corner (client moved by the left border / title bar), 3 px each.
        left, right, top, bottom = app.frame_extents() or (0, 0, 0, 0)
        for axis, pos, size, screen, before, after in (
                ("x", g.x, W, SCREEN[0], left, right), ("y", g.y, H, SCREEN[1], top, bottom)):
            centred_client = (screen - size) / 2
            centred_frame = (screen - size - before - after) / 2 + before
            frame_at_client_spot = centred_client + before
            best = min(abs(pos - c) for c in (centred_client, centred_frame, frame_at_client_spot))
            self.assertLessEqual(best, 3, "client area %s = %d is not centred (screen %d, "
                                 "size %d, frame %d/%d)" % (axis, pos, screen, size, before, after))

        # Without a window manager nothing else places the window: the client
        # area itself is centred.
        bare = harness.XServer(wm=False).start()
        self.addCleanup(bare.stop)
        other = self.stage(data=data_folder("No Window Manager"))
        lone = other.start(bare)
        lone.wait_window("No Window Manager")
        g2 = lone.geometry()
        self.assertLessEqual(abs(g2.x - (SCREEN[0] - W) / 2), 1, "x = %d without a WM" % g2.x)
        self.assertLessEqual(abs(g2.y - (SCREEN[1] - H) / 2), 1, "y = %d without a WM" % g2.y)
        lone.kill()

        # The built-in icon: the raw property starts with its size, and the
        # pixels are those of the PNG the program embeds.
        raw = self.xs.run("xprop", "-id", str(app.wid), "-notype", "32c", "_NET_WM_ICON")
        raw = raw.partition("=")[2].split(",")
        self.assertEqual([v.strip() for v in raw[:2]], ["32", "32"], "_NET_WM_ICON size")
        icon = app.icons()[0]
        ref = harness.Image.open(os.path.join(harness.REPO, "launcher", "vorl_launcher.png"))
        ref = ref.convert("RGBA")
        self.assertEqual(icon.size, (32, 32))
        self.assertEqual(list(icon.getdata()), list(ref.getdata()), "icon pixels")
        self.assert_no_dialogs(app)

    def test_title_without_strings_file(self):
        # a data folder with pictures and an English folder but no strings.xml
        stage = self.stage(data=data_folder(None, {"en/readme.txt": "no strings here\n"}))
        app = self.run_app(stage)
        # (the framework reports the file it cannot open in a box; only the
        # title is looked at here)
        self.assertEqual(app.title(), "Undefined Property")

    def test_empty_and_missing_title(self):
        for name, xml in (
                ("empty text", strings_xml("")),
                ("no such id", "<launcher><string id='masthead_label'>M</string></launcher>"),
                ("empty file", ""),
                ("not XML", "<launcher><string id='window_title'>broken")):
            with self.subTest(name):
                stage = self.stage(data=data_folder(None, {"en/strings.xml": xml}))
                app = self.run_app(stage)
                self.assertEqual(app.title(), "Undefined Property")
                app.kill()

    # ------------------------------------------------------------ single instance
    def test_second_start_shows_one_error_and_leaves_first_alone(self):
        stage = self.stage(data=data_folder("Single Instance"))
        lock = os.path.join(stage.home, LOCK)
        first = self.run_app(stage)
        self.assertEqual(lock_pid(lock), first.pid, "lock file holds the first pid")
        before = lock_state(lock)
        self.assertEqual(before[3], 0o600, "lock file mode")
        picture = first.screenshot()

        second = stage.start(self.xs)
        dialogs = second.wait_dialogs(1, timeout=60)  # a whole start-up
        harness.settle(1.0)  # a second box would show by now
        dialogs = second.dialogs()
        self.assertEqual([d.title for d in dialogs], ["Vorl_launcher Error"])
        self.assertEqual(sorted(visible_windows(second)), [dialogs[0].wid],
                         "the second start must open nothing but the error box")
        self.assertIsNone(second.returncode, "exited before the box was dismissed")

        second.dismiss(dialogs[0])
        self.assertEqual(second.wait_exit(), 255)
        self.assertEqual(lock_state(lock), before, "lock file touched by the second start")
        self.assertIsNone(first.returncode, "first instance ended")
        self.assertIn("IsViewable", self.xs.run("xwininfo", "-id", str(first.wid)))
        self.assertEqual(first.dialogs(), [])
        # the box stood over the first window: once it is gone the first
        # window's picture is whole again
        harness.poll(lambda: harness.diff_bbox(first.screenshot(), picture) is None, 30,
                     "the first window to repaint as before")

        # closing the window ends the program with 0 and removes the lock
        self.assertEqual(first.close(), 0)
        self.assertFalse(os.path.lexists(lock), "lock file left after closing")

        # and the next start runs normally
        third = self.run_app(stage)
        self.assertEqual(lock_pid(lock), third.pid)
        self.assert_no_dialogs(third)

    def test_stale_lock_is_taken_over(self):
        for name, content in (("pid and NUL", b"%d\0"), ("pid and newline", b"%d\n")):
            with self.subTest(name):
                stage = self.stage(data=data_folder("Stale Lock"))
                lock = os.path.join(stage.home, LOCK)
                with open(lock, "wb") as f:
                    f.write(content % dead_pid())
                os.chmod(lock, 0o600)
                app = self.run_app(stage)
                self.assertEqual(app.title(), "Stale Lock")
                self.assert_no_dialogs(app)
                self.assertEqual(lock_pid(lock), app.pid, "lock file holds the new pid")
                self.assertEqual(app.close(), 0)
                self.assertFalse(os.path.lexists(lock))

    def test_home_where_nothing_can_be_created(self):
        cases = ["missing folder", "a file"]
        if os.geteuid() == 0:
            cases.append("read-only for an unprivileged user")
        else:
            cases.append("read-only folder")
        for name in cases:
            with self.subTest(name):
                stage = self.stage(data=data_folder("No Lock Home"))
                env, prefix = {}, ()
                if name == "missing folder":
                    env["HOME"] = os.path.join(stage.root, "no", "such", "home")
                elif name == "a file":
                    env["HOME"] = os.path.join(stage.root, "home-file")
                    open(env["HOME"], "w").close()
                elif name == "read-only folder":
                    os.chmod(stage.home, 0o555)
                    self.addCleanup(os.chmod, stage.home, 0o755)
                else:
                    prefix, env = self.unprivileged(stage)
                home = env.get("HOME", stage.home)
                apps = [self.run_app(stage, env=env, prefix=prefix) for _ in range(2)]
                self.assertNotEqual(apps[0].wid, apps[1].wid)
                for app in apps:
                    self.assertEqual(app.title(), "No Lock Home")
                    self.assert_no_dialogs(app, grace=0.4)
                    self.assertIsNone(app.returncode)
                if os.path.isdir(home):
                    self.assertEqual(os.listdir(home), [])
                for app in apps:
                    self.assertEqual(app.close(), 0, app.stderr()[-6000:])

    def unprivileged(self, stage):
        """The command prefix and env changes that run the program as nobody, whose
        HOME (owned by root, 0755) then takes no new file; skips where that cannot
        be set up."""
        if not shutil.which("setpriv"):
            self.skipTest("setpriv is missing: cannot run as an unprivileged user")
        os.chmod(stage.root, 0o755)
        prefix = ("setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups")
        probe = subprocess.run([*prefix, "sh", "-c", 'test -x "$1" && ! touch "$2"/probe',
                                "sh", stage.exe, stage.home],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=harness.deadline(60))
        if probe.returncode != 0:
            self.skipTest("as uid %d the staged program is not runnable or HOME is writable"
                          % NOBODY)
        return prefix, self.suppressions_for_other_user(stage)

    @staticmethod
    def suppressions_for_other_user(stage):
        """In a sanitizer build, LSAN_OPTIONS names a suppressions file in the source
        tree, which another user may not be able to read (a clone in a 0700 folder):
        LeakSanitizer then ends the program with its report status. Returns env
        changes that point it at a copy in the stage, readable by anyone."""
        options = os.environ.get("LSAN_OPTIONS", "")
        fields = options.split(":")
        for i, field in enumerate(fields):
            if field.startswith("suppressions="):
                copy = os.path.join(stage.root, "lsan.supp")
                shutil.copyfile(field[len("suppressions="):], copy)
                os.chmod(copy, 0o644)
                fields[i] = "suppressions=" + copy
                return {"LSAN_OPTIONS": ":".join(fields)}
        return {}

    # ------------------------------------------------------------ no display
    def test_no_display_exits_255(self):
        for name, display in (("no such server", free_display()), ("DISPLAY unset", None)):
            with self.subTest(name):
                stage = self.stage(data=data_folder("No Display"))
                app = stage.start(self.xs, env={"DISPLAY": display})
                self.assertEqual(app.wait_exit(), 255)
                self.assertEqual(os.listdir(stage.home), [], "files left in HOME")

    # ------------------------------------------------------------ where the data is
    def test_started_through_symbolic_links(self):
        for name in ("absolute link", "relative link", "link to a link", "link found on PATH"):
            with self.subTest(name):
                stage = self.stage(data=data_folder("Beside The Real File"))
                # decoy data beside the links must not be read
                other = os.path.join(stage.root, "elsewhere")
                os.makedirs(os.path.join(other, "launcher_data", "en"))
                with open(os.path.join(other, "launcher_data", "en", "strings.xml"), "w") as f:
                    f.write(strings_xml("Decoy Beside The Link"))
                link = os.path.join(other, "vorl_launcher")
                env = {}
                if name == "absolute link":
                    os.symlink(stage.exe, link)
                    argv = [link]
                elif name == "relative link":
                    os.symlink(os.path.relpath(stage.exe, other), link)
                    argv = [link]
                elif name == "link to a link":
                    middle = os.path.join(stage.root, "middle")
                    os.makedirs(os.path.join(middle, "launcher_data", "en"))
                    with open(os.path.join(middle, "launcher_data", "en", "strings.xml"),
                              "w") as f:
                        f.write(strings_xml("Decoy Beside The Middle Link"))
                    os.symlink(stage.exe, os.path.join(middle, "vorl_launcher"))
                    os.symlink(os.path.join(middle, "vorl_launcher"), link)
                    argv = [link]
                else:
                    os.symlink(stage.exe, link)
                    argv = ["vorl_launcher"]
                    env["PATH"] = other + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")
                app = self.run_app(stage, argv=argv, env=env, cwd=other)
                self.assertEqual(app.title(), "Beside The Real File")
                self.assertEqual(app.close(), 0)

    def test_unknown_arguments_change_nothing(self):
        for args in (["--help"], ["-x", "foo"], ["bar"], ["--version"], ["-"]):
            with self.subTest(args=args):
                stage = self.stage(data=data_folder("Arguments Ignored"))
                app = self.run_app(stage, argv=[stage.exe, *args])
                self.assertEqual(app.title(), "Arguments Ignored")
                self.assertEqual((app.geometry().width, app.geometry().height), (W, H))
                self.assert_no_dialogs(app, grace=0.4)
                self.assertEqual(app.close(), 0)

    def test_language_folder_choice(self):
        folders = {"de_DE": "Startzentrale für de_DE", "de": "Titel de", "en": "Title en",
                   "fr": "Titre fr"}
        # (LANG, folders with strings.xml, folders without it, expected title)
        cases = (
            ("de_DE.UTF-8", ("de_DE", "de", "en"), (), "Startzentrale für de_DE"),
            ("de_DE.UTF-8", ("de", "en"), (), "Titel de"),
            ("de_DE.UTF-8", ("de", "en"), ("de_DE",), "Title en"),
            ("de_DE.UTF-8", ("en",), ("de",), "Title en"),
            ("de_DE.UTF-8", ("en",), (), "Title en"),
            ("fr_FR.UTF-8", ("de", "en", "fr"), (), "Titre fr"),
            ("en_US.UTF-8", ("de", "en"), (), "Title en"),
        )
        for lang, with_strings, without, expected in cases:
            with self.subTest(lang=lang, folders=with_strings, empty=without):
                data = data_folder(None)
                data.update({"%s/strings.xml" % f: strings_xml(folders[f]) for f in with_strings})
                data.update({"%s/icons/none.txt" % f: "no strings\n" for f in without})
                stage = self.stage(data=data, lang=lang)
                app = self.run_app(stage)
                self.assertEqual(app.title(), expected)
                app.kill()

    def test_language_from_lc_all_over_lang(self):
        # LC_ALL wins over LANG, as the C library has it
        data = data_folder("Title en", {"de/strings.xml": strings_xml("Titel de")})
        stage = self.stage(data=data, lang="en_US.UTF-8")
        app = self.run_app(stage, env={"LC_ALL": "de_DE.UTF-8"})
        self.assertEqual(app.title(), "Titel de")


if __name__ == "__main__":
    unittest.main()
