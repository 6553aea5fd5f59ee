"""Launching on the real program: real clicks and keys, real started processes.

Programs are recorders (they write their pid and argv, some then sleep); the
browser and the document opener are recorders registered as a desktop
registers them (a .desktop file, mimeapps.list, defaults.list). One X server
and one launcher per class, each with a data folder of its own built here.
"""
import glob
import io
import os
import re
import shutil
import signal
import subprocess
import time
import unittest
import urllib.parse
import xml.etree.ElementTree as ET

import harness

ERROR_TITLE = "Vorl_launcher Error"
INFO_TITLE = "Vorl_launcher Information"
W, H = harness.CLIENT_SIZE
SETTLE = 0.5  # how long "nothing was started" is watched for (scaled by harness.settle)
# GTK's default is 400 ms, measured between the presses' server times: xdotool
# has its press processed before it exits, so a slow machine only lengthens the gap
DOUBLE_CLICK_TIME = 0.6


def strings_xml(options, title):
    root = ET.Element("launcher")
    texts = {"window_title": title, "masthead_label": title, "welcome_label": "Welcome",
             "welcome_description": "Choose an option.",
             "already_running": "Still running.", "file_no_exist": "No file %s.",
             "unsupported_uri": "Cannot open %s.", "unregistered_filetype": "No opener for %s."}
    for key, value in texts.items():
        ET.SubElement(root, "string", id=key).text = value
    group = ET.SubElement(root, "options")
    for i, (kind, data) in enumerate(options):
        node = ET.SubElement(group, "option")
        for key, value in (("type", kind), ("icon", "icons/none.png"),
                           ("label", "Option %d" % i), ("description", "Option %d." % i),
                           ("data", data)):
            ET.SubElement(node, key).text = value
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(root, encoding="unicode")


def png(img):
    out = io.BytesIO()
    img.save(out, "PNG")
    return out.getvalue()


def data_recorder(stage, relpath, name, stay=0):
    """A recorder (see harness.Stage.recorder) placed in the data folder."""
    dest = os.path.join(stage.data_dir, relpath)
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    shutil.copy2(stage.recorder(name, stay=stay), dest)
    return dest


def alive(pid):
    """The process exists and is no zombie."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def gone(pid):
    """Ended and reaped: no entry in /proc any more."""
    return not os.path.exists("/proc/%d" % pid)


def parent(pid):
    with open("/proc/%d/stat" % pid) as f:
        return int(f.read().rsplit(")", 1)[1].split()[1])


def file_argument(arg):
    """A browser argument as a path: a file:// URI is decoded, a path taken as it is."""
    if arg.startswith("file://"):
        return urllib.parse.unquote(urllib.parse.urlsplit(arg).path)
    return arg


class LaunchCase(unittest.TestCase):
    """One launcher for the class on OPTIONS (kind, data); prepare(stage) adds files."""
    OPTIONS = []
    TITLE = "Launch fixture"

    @classmethod
    def options(cls, stage):
        return cls.OPTIONS

    @classmethod
    def prepare(cls, stage):
        pass

    @classmethod
    def start(cls, stage):
        return stage.start(cls.xs)

    @classmethod
    def setUpClass(cls):
        if not harness.BIN:
            raise unittest.SkipTest("VORL_LAUNCHER_BIN is not set")
        cls.xs = harness.XServer().start()
        cls.addClassCleanup(cls.xs.stop)
        cls.st = harness.Stage(data={})
        cls.addClassCleanup(cls.st.cleanup)
        cls.addClassCleanup(harness.check_sanitizer_reports, cls.st)
        cls.lang_dir = os.path.join(cls.st.data_dir, "en")
        cls.OPTIONS = cls.options(cls.st)
        cls.st.write("en/strings.xml", strings_xml(cls.OPTIONS, cls.TITLE))
        cls.st.write("images/launcher_background.png", png(harness.Image.new(
            "RGB", (W, H), (30, 40, 60))))
        cls.st.write("images/horiz_div_line.png", png(harness.Image.new(
            "RGB", (400, 2), (120, 120, 130))))
        cls.prepare(cls.st)
        cls.app = cls.start(cls.st)
        cls.app.wait_window(cls.TITLE)
        cls.rects = cls.find_rects()

    @classmethod
    def find_rects(cls):
        """Option rectangles as the highlight shows them (the pointer finds them)."""
        base = cls.base = cls.app.wait_stable()
        left = (0, 0, W - 395, H)
        rects, top = [], 100
        for _ in cls.OPTIONS:
            cls.app.move(32, top + 2)
            img = cls.app.wait_change(base, rect=left)
            box = harness.diff_bbox(base.crop(left), img.crop(left))
            rects.append(box)
            cls.app.move(W - 200, H - 20)
            # the old highlight wholly gone (not only its first strokes), so that
            # the next option's change is measured against a clean picture
            harness.poll(lambda: harness.diff_bbox(base.crop(left),
                                                   cls.app.screenshot().crop(left)) is None,
                         what="the highlight to go")
            top = box[3] + 20
        return rects

    def centre(self, i):
        x0, y0, x1, y1 = self.rects[i]
        return (x0 + x1) // 2, (y0 + y1) // 2

    def choose(self, i):
        self.app.click(*self.centre(i))

    def focused(self, i):
        """The window shows the highlight on option i (it differs from the picture
        without focus there)."""
        rect = self.rects[i]
        return harness.diff_bbox(self.base.crop(rect), self.app.screenshot().crop(rect))

    def wait_focused(self, i):
        harness.poll(lambda: self.focused(i), what="the highlight on option %d" % i)
        return self.app.wait_stable()

    def hover(self, i):
        """Points at option i and returns the window's picture once it shows the focus."""
        self.app.move(*self.centre(i))
        return self.wait_focused(i)

    def assertChoiceGivesOneBox(self, i, title):
        """Choosing option i shows one box; once it is dismissed the window
        shows what it showed before."""
        picture = self.hover(i)
        self.app.x.run("xdotool", "click", "1")
        self.assertOneDialog(title)
        # the part the box covered is repainted some time after it has gone
        try:
            harness.poll(lambda: harness.diff_bbox(self.app.screenshot(), picture) is None,
                         what="the window to show what it showed before")
        except TimeoutError:
            self.fail("the window changed: %s" % (harness.diff_bbox(self.app.screenshot(),
                                                                    picture),))

    def dismiss_all(self):
        """Closes every message box; returns their titles."""
        shown = self.app.dialogs()
        for d in shown:
            self.app.dismiss(d)
        return [d.title for d in shown]

    def tearDown(self):
        # whatever a test left open, the next one starts without dialogs
        self.dismiss_all()

    def assertIntact(self):
        """The launcher still runs, with its one window and no dialog."""
        self.assertIsNone(self.app.returncode, "the launcher exited")
        self.assertEqual(self.app.windows(), [self.app.wid], "windows of the launcher")
        self.assertEqual(self.app.dialogs(), [])

    def assertOneDialog(self, title):
        """Exactly one message box with that title appears; it is dismissed."""
        kind = title.rsplit(" ", 1)[1]
        shown = self.app.wait_dialogs(1, kind=kind)
        harness.settle(0.3)  # a second box would be there by now
        shown = self.app.dialogs()
        self.assertEqual([d.title for d in shown], [title])
        self.app.dismiss(shown[0])

    def assertNothingStarted(self, names=()):
        """No recorder of these names ran, and no process other than the launcher
        and the recorders already seen runs with the stage's HOME."""
        harness.settle(SETTLE)
        for name in names:
            self.assertEqual(self.st.calls(name), [], "%s was started" % name)
        known = {self.app.pid} | {c.pid for n in os.listdir(self.st.bin)
                                  for c in self.st.calls(n)}
        others = [p for p in self.st.processes() if p not in known]
        self.assertEqual(others, [], "processes started: %s" % [
            open("/proc/%d/cmdline" % p, "rb").read().replace(b"\0", b" ") for p in others
            if os.path.exists("/proc/%d/cmdline" % p)])


# ---------------------------------------------------------------- executables
class ExecutableTest(LaunchCase):
    OPTIONS = [
        ("executable", "tools/run.sh"),                  # 0: stays until the test ends it
        ("executable", "tools/missing.sh"),              # 1: no such file
        ("executable", "tools"),                         # 2: a folder
        ("executable", "./tools/sub/../quick.sh"),       # 3: ends at once
        ("executable", "~/tool.sh"),                     # 4: used as written
    ]

    @classmethod
    def prepare(cls, st):
        data_recorder(st, "en/tools/run.sh", "run", stay=600)
        data_recorder(st, "en/tools/quick.sh", "quick")
        os.makedirs(os.path.join(st.data_dir, "en/tools/sub"))
        data_recorder(st, "en/~/tool.sh", "tildelang")
        # where an expanded or an unresolved "~/tool.sh" would lead
        shutil.copy2(st.recorder("tildehome"), os.path.join(st.home, "tool.sh"))
        os.makedirs(os.path.join(st.home, "~"))
        shutil.copy2(st.recorder("tildecwd"), os.path.join(st.home, "~", "tool.sh"))

    def end(self, call):
        """Ends a started program (the test decides when, however slow the steps
        before were) and waits until the launcher has reaped it."""
        if call.pid in self.st.processes():  # not a pid taken over by someone else
            try:
                os.kill(call.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        harness.poll(lambda: gone(call.pid), what="program %d to end and be reaped" % call.pid)

    def test_program_runs_once_at_a_time(self):
        path = os.path.join(self.lang_dir, "tools", "run.sh")
        for call in self.st.calls("run"):
            self.end(call)
        n = len(self.st.calls("run"))
        # first choice: started once, with its full path as the only word
        self.choose(0)
        first = self.st.wait_calls("run", n + 1)[-1]
        self.assertEqual(len(self.st.calls("run")), n + 1)
        self.assertEqual(first.argv, [path])
        self.assertTrue(alive(first.pid))
        self.assertEqual(parent(first.pid), self.app.pid)
        # while it runs, a click and Return each give the information box only
        # (the click comes after the double-click time, so that it is a press
        # of its own)
        time.sleep(DOUBLE_CLICK_TIME)
        self.choose(0)
        self.assertOneDialog(INFO_TITLE)
        self.app.key("Return")  # the pointer still focuses option 0
        self.assertOneDialog(INFO_TITLE)
        self.assertTrue(alive(first.pid))
        self.assertEqual(len(self.st.calls("run")), n + 1)
        # once it has ended the option starts it again
        self.end(first)
        time.sleep(DOUBLE_CLICK_TIME)
        self.choose(0)
        calls = self.st.wait_calls("run", n + 2)
        self.assertEqual(len(calls), n + 2)
        self.assertEqual(calls[-1].argv, [path])
        self.assertNotEqual(calls[-1].pid, first.pid)
        self.assertIntact()

    def test_double_click_starts_one_copy_and_shows_one_box(self):
        for call in self.st.calls("run"):
            self.end(call)
        before = len(self.st.calls("run"))
        self.app.move(*self.centre(0))
        self.app.x.run("xdotool", "click", "--repeat", "2", "--delay", "60", "1")
        self.st.wait_calls("run", before + 1)
        try:
            self.app.wait_dialogs(1, kind="Information")
        except TimeoutError:
            self.fail("the second press of the double click was not taken as a second "
                      "choice: no information box")
        self.assertOneDialog(INFO_TITLE)
        harness.settle(SETTLE)
        self.assertEqual(len(self.st.calls("run")), before + 1)
        self.assertIntact()

    def test_missing_program_or_folder_gives_an_error(self):
        for i, what in ((1, "missing file"), (2, "folder")):
            with self.subTest(what):
                self.assertChoiceGivesOneBox(i, ERROR_TITLE)
                self.assertIntact()
        self.assertNothingStarted()

    def test_relative_paths_are_taken_from_the_language_folder(self):
        cases = [(3, "quick", [os.path.join(self.lang_dir, "tools", "quick.sh")]),
                 # a folder part beginning with "~" is used as written: not
                 # joined to the language folder and not expanded, so it is
                 # found (if at all) from the working folder, here HOME
                 (4, "tildecwd", ["~/tool.sh"])]
        for i, name, argv in cases:
            with self.subTest(data=self.OPTIONS[i][1]):
                before = len(self.st.calls(name))
                self.choose(i)
                try:
                    calls = self.st.wait_calls(name, before + 1)
                except TimeoutError:
                    others = {n: [c.argv for c in self.st.calls(n)]
                              for n in ("tildehome", "tildelang") if self.st.calls(n)}
                    self.fail("%s not started as %s; dialogs: %s; started instead: %s"
                              % (name, argv, self.dismiss_all(), others))
                self.assertEqual(calls[-1].argv, argv)
                self.assertIntact()
        self.assertEqual(self.st.calls("tildehome"), [], "~ was expanded to HOME")
        self.assertEqual(self.st.calls("tildelang"), [], "~/ was joined to the language folder")

    def test_click_launches_the_clicked_option_whatever_is_focused(self):
        before = len(self.st.calls("quick"))
        self.hover(3)
        self.app.key("Up")            # the keyboard moves the focus to the folder option
        self.wait_focused(2)
        self.app.x.run("xdotool", "click", "1")   # no motion: the pointer is still on 3
        self.st.wait_calls("quick", before + 1)
        harness.settle(SETTLE)
        self.assertEqual(self.app.dialogs(), [], "the focused option was launched")
        self.assertIntact()

    def test_presses_that_choose_nothing(self):
        cases = [("left press in the gap", (40, self.rects[3][3] + 10), 1),
                 ("left press beside the options", (W - 200, 300), 1),
                 ("right press on an option", self.centre(3), 3),
                 ("middle press on an option", self.centre(3), 2)]
        for what, (x, y), button in cases:
            with self.subTest(what):
                time.sleep(DOUBLE_CLICK_TIME)
                self.app.click(x, y, button=button)
                self.assertNothingStarted(["quick"] if not self.st.calls("quick") else ())
                self.assertIntact()

    def test_return_launches_the_focused_option_only(self):
        self.app.move(W - 200, H - 20)
        self.app.key("Escape", "Return")  # no focus: nothing
        self.assertNothingStarted()
        self.assertEqual(self.app.dialogs(), [])
        before = len(self.st.calls("quick"))
        self.app.key("Down", "Down", "Down", "Down", "Return")  # option 3
        self.st.wait_calls("quick", before + 1)
        self.app.key("Up", "Return")                            # option 2: the folder
        self.assertOneDialog(ERROR_TITLE)
        self.assertEqual(len(self.st.calls("quick")), before + 1)
        self.assertIntact()


# ---------------------------------------------------------------- browser
BROWSER_HANDLES = ("x-scheme-handler/http", "x-scheme-handler/https", "text/html")
HTTP_URL = "http://example.invalid/a%20b/page?x=1&y=two#frag"


class BrowserTest(LaunchCase):
    OPTIONS = [
        ("browser", "file://docs/page.html"),
        ("browser", HTTP_URL),
        ("browser", "https://example.invalid/"),
        ("browser", "FILE://docs/page.html"),
        ("browser", "file://docs/missing.html"),
    ]

    @classmethod
    def prepare(cls, st):
        st.write("en/docs/page.html", "<html><body>page</body></html>\n")
        # the recorder answers for https too, so that a refused address that
        # reached a browser all the same would be seen
        st.register_opener("browser", BROWSER_HANDLES)

    def test_file_address_opens_the_resolved_path(self):
        before = len(self.st.calls("browser"))
        self.choose(0)
        calls = self.st.wait_calls("browser", before + 1)
        self.assertEqual(len(calls[-1].argv), 2, calls[-1].argv)
        self.assertEqual(file_argument(calls[-1].argv[1]),
                         os.path.join(self.lang_dir, "docs", "page.html"))
        harness.settle(SETTLE)
        self.assertEqual(len(self.st.calls("browser")), before + 1)
        self.assertIntact()

    def test_http_address_reaches_the_browser_unchanged(self):
        before = len(self.st.calls("browser"))
        self.choose(1)
        calls = self.st.wait_calls("browser", before + 1)
        self.assertEqual(calls[-1].argv[1:], [HTTP_URL])
        self.assertIntact()

    def test_other_addresses_are_refused(self):
        for i, what in ((2, "https"), (3, "upper-case FILE scheme"), (4, "missing file")):
            with self.subTest(what, data=self.OPTIONS[i][1]):
                before = len(self.st.calls("browser"))
                self.assertChoiceGivesOneBox(i, ERROR_TITLE)
                harness.settle(SETTLE)
                self.assertEqual(len(self.st.calls("browser")), before, "browser started")
                self.assertIntact()


class BrowserPathTest(LaunchCase):
    """file:// data: every "file://" goes, the rest is a path like any other."""
    NAMES = ["page.html", "page.html", "page.html", "my page #1.html", "100%20.html"]

    @classmethod
    def options(cls, st):
        absolute = os.path.join(cls.lang_dir, "docs", "page.html")
        return [("browser", "file://" + absolute),            # file:///... as usual
                ("browser", "file://./docs/../docs/page.html"),
                ("browser", "file://file://docs/page.html"),
                # characters that mean something in a URI but not in a path
                ("browser", "file://docs/my page #1.html"),
                ("browser", "file://docs/100%20.html")]

    @classmethod
    def prepare(cls, st):
        for name in set(cls.NAMES):
            st.write("en/docs/" + name, "<html><body>page</body></html>\n")
        st.register_opener("browser", BROWSER_HANDLES)

    def test_file_addresses_resolve_to_the_document(self):
        for i, (kind, data) in enumerate(self.OPTIONS):
            with self.subTest(data=data):
                before = len(self.st.calls("browser"))
                self.choose(i)
                try:
                    calls = self.st.wait_calls("browser", before + 1)
                except TimeoutError:
                    self.fail("no browser started; dialogs: %s" % self.dismiss_all())
                self.assertEqual(len(calls[-1].argv), 2, calls[-1].argv)
                self.assertEqual(file_argument(calls[-1].argv[1]),
                                 os.path.join(self.lang_dir, "docs", self.NAMES[i]))
                self.assertIntact()


# ---------------------------------------------------------------- documents
DOCUMENT_NAMES = [
    "plain.pdf",
    'say "hi" now.pdf',
    "it's mine.pdf",
    "back\\slash \\n end.pdf",
    "two  spaces $HOME `id` ;&| 100%s %u.pdf",
]


class DocumentTest(LaunchCase):
    OPTIONS = [("mimelookup", "docs/" + name) for name in DOCUMENT_NAMES]

    @classmethod
    def prepare(cls, st):
        for name in DOCUMENT_NAMES:
            st.write("en/docs/" + name, b"%PDF-1.4\n%%EOF\n")
        st.register_opener("opener", ("application/pdf",))

    def test_document_path_reaches_the_opener_as_one_argument(self):
        for i, name in enumerate(DOCUMENT_NAMES):
            with self.subTest(name=name):
                before = len(self.st.calls("opener"))
                self.choose(i)
                calls = self.st.wait_calls("opener", before + 1)
                self.assertEqual(calls[-1].argv[1:],
                                 [os.path.join(self.lang_dir, "docs", name)])
                self.assertIntact()


def known_type_without_opener():
    """An extension the system's type database knows whose type no installed
    .desktop file claims, or None."""
    ext_types = {}
    for path in ("/usr/share/mime/globs", "/usr/local/share/mime/globs"):
        if os.path.exists(path):
            for line in open(path, errors="replace"):
                m = re.fullmatch(r"([^#:]+):\*\.([a-z0-9]+)", line.strip())
                if m:
                    ext_types.setdefault(m.group(2), set()).add(m.group(1))
    claimed = set()
    for base in ("/usr/local/share/applications", "/usr/share/applications"):
        for f in glob.glob(base + "/**/*.desktop", recursive=True):
            for line in open(f, errors="replace"):
                if line.startswith("MimeType="):
                    claimed.update(t for t in line.strip()[9:].split(";") if t)
    for ext in ("epub", "odt", "blend", "xcf", "rtf"):
        if len(ext_types.get(ext, ())) == 1 and not ext_types[ext] & claimed:
            return ext
    return None


KNOWN_NO_OPENER = known_type_without_opener()


class DocumentErrorTest(LaunchCase):
    OPTIONS = [
        ("mimelookup", "docs/thing.vorlnotype"),   # a type nobody knows
        ("mimelookup", "docs/README"),             # no extension
        ("mimelookup", "docs/missing.pdf"),        # no such file
    ] + ([("mimelookup", "docs/book." + KNOWN_NO_OPENER)] if KNOWN_NO_OPENER else [])

    @classmethod
    def prepare(cls, st):
        for kind, data in cls.OPTIONS:
            if "missing" not in data:
                st.write("en/" + data, "a document\n")
        st.register_opener("opener", ("application/pdf",))

    def test_documents_without_an_opener_give_an_error(self):
        whats = ["unknown extension", "no extension", "missing file", "known type, no opener"]
        for i, (kind, data) in enumerate(self.OPTIONS):
            with self.subTest(whats[i], data=data):
                self.choose(i)
                self.assertOneDialog(ERROR_TITLE)
                self.assertNothingStarted(["opener"])
                self.assertIntact()
        if not KNOWN_NO_OPENER:
            self.skipTest("no known file type without an opener on this system")


# ---------------------------------------------------------------- txt fallback
GLOBS = [p for p in ("/usr/share/mime/globs", "/usr/local/share/mime/globs")
         if os.path.exists(p)]


def namespace_problem():
    """Why a private mount namespace cannot be made here, or None."""
    if os.geteuid() != 0:
        return "not root: no private mount namespace for hiding the txt type"
    if not shutil.which("unshare") or not GLOBS:
        return "unshare or the type database is missing"
    res = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c",
                          'mount --bind "$0" "$0"', GLOBS[0]], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, timeout=harness.deadline(60))
    if res.returncode:
        return "no bind mount in a private namespace: " + res.stdout.decode(errors="replace")
    return None


class TxtFallbackTest(LaunchCase):
    """With no type known for txt (the line hidden by a bind mount in a private
    mount namespace), a .txt document opens in the gedit found by `which`."""
    NAMES = ["notes.TXT", "my notes.txt"]
    OPTIONS = [("mimelookup", "docs/" + n) for n in NAMES]

    @classmethod
    def setUpClass(cls):
        problem = namespace_problem()
        if problem:
            print("skipping TxtFallbackTest: " + problem)
            raise unittest.SkipTest(problem)
        super().setUpClass()

    @classmethod
    def prepare(cls, st):
        for n in cls.NAMES:
            st.write("en/docs/" + n, "some notes\n")
        st.recorder("gedit")
        script = ["set -e"]
        for i, path in enumerate(GLOBS):
            copy = os.path.join(st.root, "globs%d" % i)
            with open(path, errors="replace") as f, open(copy, "w") as out:
                out.writelines(line for line in f if not re.fullmatch(
                    r"[^#:]+:\*\.txt", line.strip(), re.I))
            script.append('mount --bind "%s" "%s"' % (copy, path))
        script.append('exec "$@"')
        cls.prefix = ["unshare", "-m", "--propagation", "private", "sh", "-c",
                      "\n".join(script), "sh"]

    @classmethod
    def start(cls, stage):
        return stage.start(cls.xs, prefix=cls.prefix)

    def test_txt_document_opens_in_gedit(self):
        self.assertEqual(shutil.which("gedit", path=self.st.env(self.xs.display)["PATH"]),
                         os.path.join(self.st.bin, "gedit"))
        for i, name in enumerate(self.NAMES):
            with self.subTest(name=name):
                before = len(self.st.calls("gedit"))
                self.choose(i)
                calls = self.st.wait_calls("gedit", before + 1)
                self.assertEqual(calls[-1].argv,
                                 [os.path.join(self.st.bin, "gedit"),
                                  os.path.join(self.lang_dir, "docs", name)])
                self.assertIntact()


# ---------------------------------------------------------------- running programs
class RunningProgramTest(LaunchCase):
    """"Still running" is about the program an option slot last started: the
    same program in another slot starts a copy of its own. Started programs
    outlive the launcher."""
    PROGRAM = "tools/shared prog's \"x\" $HOME.sh"   # started as one word all the same
    OPTIONS = [("executable", PROGRAM), ("executable", PROGRAM)]

    @classmethod
    def prepare(cls, st):
        # they must outlive every step below however slow; the stage's cleanup ends them
        data_recorder(st, "en/" + cls.PROGRAM, "shared", stay=600)

    def test_each_slot_has_its_own_program_and_it_outlives_the_launcher(self):
        self.choose(0)
        self.st.wait_calls("shared", 1)
        self.choose(1)
        calls = self.st.wait_calls("shared", 2)
        self.assertEqual([c.argv for c in calls],
                         [[os.path.join(self.lang_dir, self.PROGRAM)]] * 2)
        self.assertTrue(all(alive(c.pid) for c in calls))
        self.assertEqual(self.app.dialogs(), [])
        for i in (0, 1):
            time.sleep(DOUBLE_CLICK_TIME)
            self.assertChoiceGivesOneBox(i, INFO_TITLE)
        self.assertEqual(len(self.st.calls("shared")), 2)
        self.assertIntact()
        # closing the window ends the launcher, not what it started
        self.assertEqual(self.app.close(), 0)
        for call in calls:
            self.assertTrue(alive(call.pid), "program %d ended with the launcher" % call.pid)
            self.assertNotEqual(parent(call.pid), self.app.pid)

    def tearDown(self):
        if self.app.returncode is None:
            super().tearDown()


if __name__ == "__main__":
    unittest.main()
