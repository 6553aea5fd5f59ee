"""Bad data: the real program started on broken strings.xml files, pictures and option
data. Each row must start (texts, options and the framework's messages as the data
allows), never hang, crash or trip an assertion, leave HOME empty once closed, and
close with status 0."""
import io
import os
import re
import shutil
import struct
import sys
import time
import unittest
import zlib

import harness
from harness import Image

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures", "robust")
UNDEFINED = "Undefined Property"
ERROR_BOX = "Vorl_launcher Error"
HIGHLIGHT = (213, 231, 248)  # the focused option's rounded rectangle
SAMPLE_OPTIONS = 5           # the sample en folder: six options, one for Windows only
BACKGROUND = "images/launcher_background.png"
DIVIDER = "images/horiz_div_line.png"
ICON = "en/icons/system.png"  # the first option's icon


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


# ---------------------------------------------------------------- data made here
def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png_claiming(width, height):
    """A PNG whose header claims a size its few bytes of data cannot hold."""
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + png_chunk(b"IDAT", zlib.compress(b"\0" * 64)) + png_chunk(b"IEND", b""))


def picture_bytes(fmt, size=(40, 30)):
    out = io.BytesIO()
    Image.new("RGB", size, (200, 40, 90)).save(out, fmt)
    return out.getvalue()


def big_strings(count):
    """The sample texts with `count` executable options (about 200 bytes each)."""
    head = ('<?xml version="1.0" encoding="UTF-8"?>\n<launcher>\n'
            '  <string id="window_title">Big launcher</string>\n'
            '  <string id="welcome_label">Many options</string>\n  <options>\n')
    option = ('    <option><type>executable</type><icon>icons/none-%06d.png</icon>'
              '<label>Option %06d</label><description>The option numbered %06d of many; '
              'only five are kept.</description><data>tools/run-%06d.sh</data></option>\n')
    body = "".join(option % (i, i, i, i) for i in range(count))
    return (head + body + "  </options>\n</launcher>\n").encode()


def nested_strings(depth):
    """Sample texts and options with a chain of `depth` nested elements among them."""
    with open(os.path.join(harness.sample_data(), "en", "strings.xml"), "rb") as f:
        sample = f.read()
    chain = b"<deep>" * depth + b"bottom" + b"</deep>" * depth
    return sample.replace(b"<options>", b"<options>" + chain, 1)


def launch_strings(data):
    """One executable option, without icon, whose data is `data`."""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<launcher>\n'
            '  <string id="window_title">Launch test</string>\n'
            '  <string id="file_no_exist">The file %%s does not exist.</string>\n'
            '  <options><option><type>executable</type><label>Run this option</label>'
            '<description>Runs it.</description><data>%s</data></option></options>\n'
            '</launcher>\n' % data).encode()


# ---------------------------------------------------------------- what a row changes
def put(rel, content):
    def apply(stage):
        path = os.path.join(stage.data_dir, rel)
        if os.path.isdir(path):
            shutil.rmtree(path)
        stage.write(rel, content)
    return apply


def put_folder(rel):
    def apply(stage):
        path = os.path.join(stage.data_dir, rel)
        os.remove(path)
        os.makedirs(os.path.join(path, "inside"))
    return apply


def translucent_background(stage):
    """The sample background with half of its opacity taken away."""
    path = os.path.join(stage.data_dir, BACKGROUND)
    image = Image.open(path).convert("RGBA")
    image.putalpha(128)
    image.save(path)


def put_fifo(rel):
    def apply(stage):
        path = os.path.join(stage.data_dir, rel)
        os.remove(path)
        os.mkfifo(path)
    return apply


def launch_target(kind):
    """The option data of a launch row and the file system object it names."""
    def apply(stage):
        tools = os.path.join(stage.data_dir, "en", "tools")
        os.makedirs(tools, exist_ok=True)
        if kind == "folder":
            os.makedirs(os.path.join(tools, "a_folder"))
            data = "tools/a_folder"
        elif kind == "fifo":
            os.mkfifo(os.path.join(tools, "a_fifo"))
            data = "tools/a_fifo"
        elif kind == "no_exec":
            stage.write("en/tools/not_executable.sh",
                        "#!/bin/sh\ntouch \"$HOME/ran\"\n", mode=0o644)
            data = "tools/not_executable.sh"
        elif kind == "dangling":
            os.symlink(os.path.join(tools, "gone.sh"), os.path.join(tools, "dangling.sh"))
            data = "tools/dangling.sh"
        elif kind == "long":
            data = "tools/" + "/".join(["d" * 99] * 50)[:4994]
            assert len(data) == 5000
        stage.write("en/strings.xml", launch_strings(data))
        return data
    return apply


# ---------------------------------------------------------------- the table
# name, change, window title (None: the sample's), options shown, error boxes at start
STARTUP_ROWS = [
    ("strings empty", put("en/strings.xml", fixture("strings_empty.xml")), UNDEFINED, 0, 1),
    ("strings truncated mid-tag", put("en/strings.xml", fixture("strings_truncated.xml")),
     UNDEFINED, 0, 1),
    ("strings binary garbage", put("en/strings.xml", fixture("strings_garbage.bin")),
     UNDEFINED, 0, 1),
    ("strings Latin-1 without declaration", put("en/strings.xml",
                                                fixture("strings_latin1.xml")), UNDEFINED, 0, 1),
    ("strings UTF-16 with byte-order mark", put("en/strings.xml", fixture("strings_utf16.xml")),
     "UTF-16 launcher", 2, 0),
    # the framework's reader does not expand internal entities: the title is empty
    ("strings entity expansion bomb", put("en/strings.xml",
                                          fixture("strings_billion_laughs.xml")), UNDEFINED, 0, 0),
    ("strings 10,000 nested elements", put("en/strings.xml", nested_strings(10000)), None,
     SAMPLE_OPTIONS, 0),
    ("strings as a folder", put_folder("en/strings.xml"), UNDEFINED, 0, 1),
    ("strings as a FIFO nobody writes to", put_fifo("en/strings.xml"), UNDEFINED, 0, 1),
]
for _target, _rel in (("background", BACKGROUND), ("divider", DIVIDER), ("icon", ICON)):
    STARTUP_ROWS += [
        # not broken, but not opaque: the focus changes must not show through it
        ("background half transparent", translucent_background, None, SAMPLE_OPTIONS, 0),
    ] if _target == "background" else []
    STARTUP_ROWS += [
        ("%s zero bytes" % _target, put(_rel, b""), None, SAMPLE_OPTIONS, 1),
        ("%s truncated" % _target, "truncate:" + _rel, None, SAMPLE_OPTIONS, 1),
        ("%s JPEG bytes" % _target, put(_rel, picture_bytes("JPEG")), None, SAMPLE_OPTIONS, 1),
        ("%s GIF bytes" % _target, put(_rel, picture_bytes("GIF")), None, SAMPLE_OPTIONS, 1),
        ("%s claims 100000x100000" % _target, put(_rel, png_claiming(100000, 100000)), None,
         SAMPLE_OPTIONS, 1),
        # a folder is no picture: the background and divider report it, an icon
        # that is no regular file is skipped without a word
        ("%s is a folder" % _target, put_folder(_rel), None, SAMPLE_OPTIONS,
         0 if _target == "icon" else 1),
        # a FIFO nobody writes to: read without blocking, it is empty, and the
        # framework reports it; an icon that is no regular file is skipped
        ("%s is a FIFO" % _target, put_fifo(_rel), None, SAMPLE_OPTIONS,
         0 if _target == "icon" else 1),
    ]

# name, option data, how it is chosen, error boxes after choosing
LAUNCH_ROWS = [
    ("data names a folder", "folder", "click", 1),
    ("data names a FIFO", "fifo", "return", 1),
    ("data names a file without the execute bit", "no_exec", "click", 0),
    ("data is a dangling symlink", "dangling", "return", 1),
    ("data is a path of 5,000 characters", "long", "click", 1),
]


class BadData(harness.LauncherTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server = harness.XServer().start()  # one X server for all rows

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    # -------------------------------------------------------- helpers
    def start(self, change):
        st = harness.Stage()
        self.addCleanup(st.cleanup)
        self.addCleanup(harness.check_sanitizer_reports, st)
        result = None
        if isinstance(change, str) and change.startswith("truncate:"):
            path = os.path.join(st.data_dir, change.split(":", 1)[1])
            with open(path, "rb") as f:
                data = f.read()
            with open(path, "wb") as f:
                f.write(data[:len(data) // 2])
        elif change:
            result = change(st)
        return st, result

    def windows_of(self, app):
        out = self.server.run("xdotool", "search", "--onlyvisible", "--pid", str(app.pid),
                              check=False)
        return [int(w) for w in out.split()]

    def assert_no_strange_window(self, app):
        """Only the main window and our message boxes: no assertion dialog."""
        boxes = {d.wid for d in app.dialogs()}
        for wid in self.windows_of(app):
            if wid == app.wid or wid in boxes:
                continue
            name = app.prop("WM_NAME", wid)
            if "WM_NAME" in name and "not found" not in name:
                self.fail("unexpected window %s" % name.strip())

    def take_dialogs(self, app, expected=0, settle=1.0, timeout=60):
        """Dismisses every message box that shows up, waiting for the `expected` number
        first, until none has come for `settle` seconds; returns their titles in order."""
        titles = []
        settle, timeout = harness.deadline(settle), harness.deadline(timeout)
        quiet_since = time.monotonic()
        end = time.monotonic() + timeout
        while len(titles) < expected or time.monotonic() - quiet_since < settle:
            self.assertLess(time.monotonic(), end, "message boxes keep coming")
            self.assertIsNone(app.returncode, "the program ended:\n" + app.stderr())
            self.assert_no_strange_window(app)
            found = app.dialogs()
            if found:
                for d in found:
                    titles.append(d.title)
                    app.dismiss(d)
                quiet_since = time.monotonic()
            time.sleep(0.1)
        return titles

    def highlight_box(self, app):
        img = app.screenshot().crop((0, 90, 480, 643))
        solid = Image.new("RGB", img.size, HIGHLIGHT)
        mask = harness.ImageChops.difference(img, solid).convert("L").point(
            lambda v: 255 if v == 0 else 0)
        return mask.getbbox()

    def highlight_top(self, app):
        box = self.highlight_box(app)
        return box and box[1] + 90

    def highlight_height(self, app):
        box = self.highlight_box(app)
        return box[3] - box[1] if box else 0

    def wait_highlight(self, app, previous, timeout=5):
        """The top of the highlight once it differs from `previous` (or the same after
        the timeout: the focus did not move)."""
        end = time.monotonic() + harness.deadline(timeout)
        while True:
            top = self.highlight_top(app)
            if top != previous or time.monotonic() > end:
                return top
            time.sleep(0.05)

    def option_count(self, app):
        """Counted with the keys: Down steps through the options and wraps to the first.
        Every step shows one highlight only, and Escape leaves none behind."""
        app.move(900, 620)  # the pointer away from every option
        time.sleep(0.2)
        app.key("Escape")
        try:
            harness.poll(lambda: self.highlight_top(app) is None, 10, "no highlight")
        except TimeoutError:
            self.fail("an option is focused after Escape")
        unfocused = app.wait_stable(timeout=20)
        app.key("Down")
        tops = [self.wait_highlight(app, None)]
        if tops[0] is None:
            return 0
        for _ in range(6):
            self.assertLess(self.highlight_height(app), 120, "more than one highlight")
            app.key("Down")
            top = self.wait_highlight(app, tops[-1])
            if top in (tops[0], tops[-1]):  # wrapped, or a single option
                break
            tops.append(top)
        # the focus is on the first option again (or still on the only one): Escape
        # takes the highlight away, however long the program takes to get to it
        app.key("Escape")
        try:
            harness.poll(lambda: self.highlight_top(app) is None, 10, "no highlight")
        except TimeoutError:
            self.fail("a highlight is left after Escape")
        # with the focus gone again, the window is as it was before: nothing of the
        # highlights and texts drawn on the way is left
        try:
            harness.poll(lambda: harness.diff_bbox(unfocused, app.screenshot()) is None, 10,
                         "the unfocused window")
        except TimeoutError:
            self.fail("the window differs after the focus went away, in %s"
                      % (harness.diff_bbox(unfocused, app.screenshot()),))
        return len(tops)

    def finish(self, st, app):
        self.assertEqual(app.close(20), 0)
        for path, dirs, files in os.walk(st.home):
            self.assertEqual(dirs + files, [], "left in HOME: %s" % path)
        err = app.stderr()
        for marker in ("assert", "Debug Alert"):
            self.assertNotIn(marker, err.lower() if marker == "assert" else err)

    # -------------------------------------------------------- the rows
    # Each row of the tables is a test of its own (made below the class), so that
    # ctest can run parts of this file side by side; the rows share the X server.
    def check_start_up_row(self, change, title, options, boxes):
        st, _ = self.start(change)
        app = st.start(self.server)
        try:
            app.wait_window(title if title else st.strings("en")["window_title"],
                            timeout=30)
            self.assertEqual(self.take_dialogs(app, boxes), [ERROR_BOX] * boxes)
            self.assertEqual(self.option_count(app), options)
            self.assertEqual(self.take_dialogs(app, settle=0.3), [])
            self.finish(st, app)
        finally:
            app.kill()

    def test_twenty_megabytes_with_100000_options(self):
        data = big_strings(100000)
        self.assertGreaterEqual(len(data), 20 * 1000 * 1000)
        st, _ = self.start(put("en/strings.xml", data))
        began = time.monotonic()
        app = st.start(self.server)
        try:
            app.wait_window("Big launcher", timeout=120)
            mapped = time.monotonic() - began
            # the frame is shown before its panel reads the options: drawn means
            # the pictures and texts are there, and stay
            harness.poll(lambda: harness.colours(app.screenshot()) > 50, 120, "the window drawn")
            app.wait_stable(timeout=120)
            drawn = time.monotonic() - began
            print("\n20 MB strings.xml (%d bytes, 100,000 options): window after %.2f s, "
                  "drawn after %.2f s" % (len(data), mapped, drawn), file=sys.stderr)
            self.assertEqual(self.take_dialogs(app), [])
            self.assertEqual(self.option_count(app), 5)
            self.finish(st, app)
        finally:
            app.kill()

    def check_launch_row(self, kind, how, boxes):
        st, data = self.start(launch_target(kind))
        app = st.start(self.server)
        try:
            app.wait_window("Launch test")
            self.assertEqual(self.take_dialogs(app), [])
            if how == "click":
                app.click(45, 118)
            else:
                app.move(900, 620)
                app.key("Down")
                self.assertIsNotNone(self.wait_highlight(app, None))
                app.key("Return")
            if boxes:
                app.wait_dialogs(boxes, timeout=15)
            self.assertEqual(self.take_dialogs(app, boxes), [ERROR_BOX] * boxes)
            if kind == "no_exec":
                harness.settle(0.5)  # the child that cannot run has had its chance
                self.assertFalse(os.path.exists(os.path.join(st.home, "ran")))
            self.finish(st, app)
        finally:
            app.kill()


def row_test(check, row):
    def test(self):
        check(self, *row[1:])
    test.__doc__ = row[0]
    return test


for _prefix, _check, _rows in (("start_up", BadData.check_start_up_row, STARTUP_ROWS),
                               ("launch", BadData.check_launch_row, LAUNCH_ROWS)):
    for _n, _row in enumerate(_rows):
        _name = "test_%s_%02d_%s" % (_prefix, _n, re.sub(r"\W+", "_", _row[0].lower()).strip("_"))
        assert not hasattr(BadData, _name), _name
        setattr(BadData, _name, row_test(_check, _row))

load_tests = harness.sharded_tests

if __name__ == "__main__":
    unittest.main()
