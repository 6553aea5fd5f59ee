"""The sample data folder's own tool, the system summary, on a machine without a
desktop opener (no xdg-open, no gio): its last resort, xmessage, shows the text as
written. xmessage draws with the X server's Latin-1 core fonts, so umlauts given to
it in UTF-8 would show as two garbled characters each ("SystemÃ¼bersicht")."""
import os
import shutil
import unittest

import harness

# What the summary script needs, without xdg-open and gio.
TOOLS = ("mktemp", "date", "uname", "uptime", "sed", "id", "nproc", "free", "df", "iconv",
         "locale", "xmessage", "cat", "mv")

# language, the window's title, the text's first words, a line further down
CASES = [
    ("de_DE.UTF-8", "Systemübersicht", "Systemübersicht, ", "\nLäuft seit:"),
    ("en_US.UTF-8", "System summary", "System summary, ", "\nRunning for:"),
]


def command_line(pid):
    with open("/proc/%d/cmdline" % pid, "rb") as f:
        return f.read().split(b"\0")[:-1]


class SystemSummaryTest(harness.LauncherTestCase):
    def without_desktop_openers(self, st):
        """A PATH folder with the script's tools and nothing else."""
        tools = os.path.join(st.root, "tools")
        os.makedirs(tools)
        for name in TOOLS:
            found = shutil.which(name)
            if not found:
                self.skipTest("%s is not installed" % name)
            os.symlink(found, os.path.join(tools, name))
        return st.bin + os.pathsep + tools

    def xmessage(self, st):
        """The pid of the xmessage the script ended in, once it runs."""
        def running():
            for pid in st.processes():
                try:
                    with open("/proc/%d/comm" % pid) as f:
                        if f.read().strip() == "xmessage":
                            return pid
                except OSError:
                    pass
            return None
        return harness.poll(running, 30, "xmessage to run")

    def test_last_resort_viewer_shows_the_text_as_written(self):
        for lang, title, heading, line in CASES:
            with self.subTest(lang):
                x = self.x()
                st = self.stage(lang=lang)
                app = st.start(x, env={"PATH": self.without_desktop_openers(st)})
                app.wait_window()
                app.move(900, 620)
                app.key("Down", "Return")  # the first option: the system summary
                pid = self.xmessage(st)

                argv = command_line(pid)
                self.assertEqual(argv[1:3], [b"-title", title.encode()], argv)
                self.assertEqual(argv[3], b"-file", argv)
                with open(argv[4], "rb") as f:
                    text = f.read()
                # Latin-1 bytes: one byte a letter, no UTF-8 sequences left
                self.assertNotIn(b"\xc3", text)
                self.assertTrue(text.decode("latin-1").startswith(heading), text[:80])
                self.assertIn(line, text.decode("latin-1"))

                # the real xmessage shows it, under a title the window manager reads right
                def window():
                    found = x.run("xdotool", "search", "--onlyvisible", "--classname",
                                  "xmessage", check=False).split()
                    return found and int(found[0])
                wid = harness.poll(window, 30, "the xmessage window")
                self.assertEqual(app.title(wid), title)
                self.assertEqual(app.dialogs(), [])


load_tests = harness.sharded_tests

if __name__ == "__main__":
    unittest.main()
