"""Smoke test of the e2e harness: the real launcher on the sample data folder."""
import unittest

import harness


class HarnessSmoke(harness.LauncherTestCase):
    def check_window(self, app, strings):
        self.assertIn(strings["window_title"], app.prop("WM_NAME"))
        geo = app.geometry()
        self.assertEqual((geo.width, geo.height), harness.CLIENT_SIZE)
        img = app.wait_stable()
        self.assertEqual(img.size, harness.CLIENT_SIZE)
        self.assertGreater(harness.colours(img), 50, "screenshot looks blank")
        self.assertEqual(app.dialogs(), [], "no message expected at start-up")

    def test_window_with_window_manager(self):
        app = self.launch()  # waits for the window titled with the staged window_title
        strings = app.stage.strings("en")
        self.check_window(app, strings)
        self.assertEqual(app.size_hints(), {"min": harness.CLIENT_SIZE, "max": harness.CLIENT_SIZE})
        self.assertIsNotNone(app.frame_extents(), "openbox should frame the window")
        self.assertEqual(app.close(), 0)

    def test_window_without_window_manager(self):
        app = self.launch(wm=False)
        self.check_window(app, app.stage.strings("en"))
        self.assertIsNone(app.frame_extents())
        self.assertEqual(app.close(), 0)

    def test_german_sample(self):
        app = self.launch(lang="de_DE.UTF-8")
        strings = app.stage.strings("de")
        self.assertNotEqual(strings["window_title"], app.stage.strings("en")["window_title"])
        self.check_window(app, strings)
        self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main()
