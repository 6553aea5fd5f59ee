"""Focus on the real program: pointer and keyboard input through XTEST, pixels
read back from the screen.

One X server and one launcher serve the whole class. The fixture data folder is
built here: a noise background of exactly 947x643 (so that any repaint outside
the expected area shows), solid icons of known sizes, and four options whose
programs are recorders, so that a launch by mistake is seen.
"""
import ctypes
import ctypes.util
import io
import os
import shutil
import time
import unittest
import xml.etree.ElementTree as ET

import harness
from harness import Image, ImageChops

FILL = (213, 231, 248)
BLACK = (0, 0, 0)
TEXT = (220, 219, 217)
W, H = harness.CLIENT_SIZE
TITLE_BAND = (W - 395, 105, W, 135)          # (x0, y0, x1, y1), x1/y1 exclusive
DESCRIPTION_BAND = (W - 395, 150, W, H)
LEFT_COLUMN = (0, 0, W - 395, H)

# label, icon size (None: no icon), description
OPTIONS = [
    ("Alpha", (40, 40), "The first option. Its text is short."),
    ("Beta option", None, "The second option has no icon, so its height is the height of its "
                          "label; this description is long enough to wrap onto several lines "
                          "of the right-hand column."),
    ("Gamma", (24, 48), "The third option has a tall, narrow icon."),
    ("Delta", (40, 40), "The fourth and last option."),
]
ICON_COLOURS = [(200, 40, 40), None, (40, 200, 40), (200, 200, 40)]


def png(img):
    out = io.BytesIO()
    img.save(out, "PNG")
    return out.getvalue()


def noise_background():
    # Per-pixel noise in ranges that hold neither black, the highlight fill nor
    # the label colour.
    bands = [Image.effect_noise((W, H), 64).point(lambda v, lo=lo: lo + v // 4)
             for lo in (40, 70, 100)]
    return Image.merge("RGB", bands)


def strings_xml(options, texts):
    root = ET.Element("launcher")
    for key, value in texts.items():
        ET.SubElement(root, "string", id=key).text = value
    group = ET.SubElement(root, "options")
    for opt in options:
        node = ET.SubElement(group, "option")
        for key in ("type", "icon", "label", "description", "data"):
            if key in opt:
                ET.SubElement(node, key).text = opt[key]
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(root, encoding="unicode")


# ---------------------------------------------------------------- X helpers
class _XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class _XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


class XClient:
    """A connection of our own to the test's X server: reads the cursor name,
    draws marks straight into the launcher's window and asks for a full expose."""

    def __init__(self, display):
        self.x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XCreateGC.restype = ctypes.c_void_p
        self.x11.XCreateGC.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                       ctypes.c_void_p]
        self.x11.XSetForeground.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFillRectangles.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p,
                                             ctypes.POINTER(_XRectangle), ctypes.c_int]
        self.x11.XFreeGC.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x11.XClearArea.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_int]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(harness.XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        # X errors (a window gone, say) must not end the test process
        self._handler = _ERROR_HANDLER(lambda dpy, event: 0)
        self.x11.XSetErrorHandler(self._handler)
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        self.xfixes = None
        name = ctypes.util.find_library("Xfixes")
        if name:
            self.xfixes = ctypes.cdll.LoadLibrary(name)
            self.xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_XFixesCursorImage)
            self.xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]

    def grab(self, wid, width, height):
        """The window's pixels as the screen shows them (ZPixmap, 24-bit TrueColor)."""
        image = self.x11.XGetImage(self.dpy, wid, 0, 0, width, height, 0xFFFFFFFF, 2)
        if not image:
            raise RuntimeError("XGetImage failed on window %#x" % wid)
        try:
            im = image.contents
            if im.bits_per_pixel != 32:
                raise RuntimeError("unexpected %d bits per pixel" % im.bits_per_pixel)
            data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
            return Image.frombuffer("RGB", (im.width, im.height), data, "raw", "BGRX",
                                    im.bytes_per_line, 1).copy()
        finally:
            self.x11.XFree(image.contents.data)
            self.x11.XFree(image)

    def cursor_name(self):
        """The name of the cursor shown now ('' when unnamed), or None without XFixes."""
        if not self.xfixes:
            return None
        image = self.xfixes.XFixesGetCursorImage(self.dpy)
        if not image:
            return None
        name = image.contents.name
        self.x11.XFree(image)
        return (name or b"").decode(errors="replace")

    def fill(self, wid, rects, rgb):
        gc = self.x11.XCreateGC(self.dpy, wid, 0, None)
        self.x11.XSetForeground(self.dpy, gc, (rgb[0] << 16) | (rgb[1] << 8) | rgb[2])
        arr = (_XRectangle * len(rects))(*[_XRectangle(x, y, w, h) for x, y, w, h in rects])
        self.x11.XFillRectangles(self.dpy, wid, gc, arr, len(rects))
        self.x11.XFreeGC(self.dpy, gc)
        self.x11.XSync(self.dpy, 0)

    def expose(self, wid):
        """Clears the whole window and sends it an Expose, as uncovering it would."""
        self.x11.XClearArea(self.dpy, wid, 0, 0, 0, 0, 1)
        self.x11.XSync(self.dpy, 0)

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None


def dark_bbox(img, box, limit=60):
    """Bounding box (absolute, x1/y1 exclusive) of the near-black pixels in box."""
    x0, y0, x1, y1 = box
    found = [(x, y) for y in range(y0, y1) for x in range(x0, x1)
             if max(img.getpixel((x, y))[:3]) < limit]
    if not found:
        return None
    xs, ys = [p[0] for p in found], [p[1] for p in found]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


MAGENTA = (255, 0, 255)
# 3x3 marks on a 12-pixel grid over the whole client area
MARKS = [(x, y, 3, 3) for y in range(2, H - 3, 12) for x in range(2, W - 3, 12)]
# No mark covers harness.SYNC_POINT, the pixel Launcher.sync exposes.


def magenta_mask(img):
    """An "L" image, 255 where img is magenta."""
    r, g, b = img.split()
    hit = lambda band, v: band.point(lambda p: 255 if p == v else 0)
    return ImageChops.multiply(ImageChops.multiply(hit(r, 255), hit(g, 0)), hit(b, 255))


def overhang_diff(a, b):
    """Where a and b differ, leaving out the two pixels around the right-hand
    bands: glyph ink may stand a pixel outside a band, and a focus change
    redraws the bands only."""
    diff = ImageChops.difference(a, b)
    for x0, y0, x1, y1 in (TITLE_BAND, DESCRIPTION_BAND):
        diff.paste((0, 0, 0), (x0 - 2, y0 - 2, x1, min(y1 + 2, H)))
    return diff.getbbox()


def inside(rect, box):
    """rect (x0, y0, x1, y1) lies wholly inside box."""
    return box[0] <= rect[0] and box[1] <= rect[1] and rect[2] <= box[2] and rect[3] <= box[3]


def overlaps(rect, box):
    return rect[0] < box[2] and box[0] < rect[2] and rect[1] < box[3] and box[1] < rect[3]


# ---------------------------------------------------------------- the tests
class FocusTest(unittest.TestCase):
    """The window's states are recorded once: ref[-1] the welcome state and
    ref[i] the state with option i focused by the pointer. Every later state is
    compared with them pixel for pixel, so a keyboard focus must look exactly
    like the pointer's and a cleared focus exactly like the start."""

    @classmethod
    def setUpClass(cls):
        if not harness.BIN:
            raise unittest.SkipTest("VORL_LAUNCHER_BIN is not set")
        cls.xs = harness.XServer().start()
        cls.addClassCleanup(cls.xs.stop)
        cls.st = harness.Stage(data={})
        cls.addClassCleanup(cls.st.cleanup)
        cls.addClassCleanup(harness.check_sanitizer_reports, cls.st)
        cls.background = noise_background()
        cls.st.write("images/launcher_background.png", png(cls.background))
        cls.st.write("images/horiz_div_line.png", png(Image.new("RGB", (420, 2), (150, 150, 160))))
        options = []
        for i, ((label, icon, description), colour) in enumerate(zip(OPTIONS, ICON_COLOURS)):
            if icon:
                cls.st.write("en/icons/icon%d.png" % i, png(Image.new("RGB", icon, colour)))
            # the harness's recorder, placed where the option's data points
            rec = os.path.join(cls.st.data_dir, "en/tools/rec%d.sh" % i)
            os.makedirs(os.path.dirname(rec), exist_ok=True)
            shutil.copy2(cls.st.recorder("opt%d" % i), rec)
            options.append(dict(type="executable", icon="icons/icon%d.png" % i, label=label,
                                description=description, data="tools/rec%d.sh" % i))
        cls.st.write("en/strings.xml", strings_xml(options, {
            "window_title": "Focus fixture",
            "masthead_label": "Focus fixture masthead",
            "welcome_label": "Welcome",
            "welcome_description": "Point at an option on the left, or step to one with "
                                   "the keyboard."}))
        cls.app = cls.st.start(cls.xs)
        cls.app.wait_window("Focus fixture")
        cls.geo = cls.app.geometry()
        cls.xc = XClient(cls.xs.display)
        cls.addClassCleanup(cls.xc.close)
        cls.app.focus()
        cls.park()
        cls.ref = {-1: cls.stable()}
        # Each option's rectangle as the highlight shows it, found by pointing
        # just inside its top-left corner; the next one starts 20 pixels below.
        cls.rects = []
        top = 100
        for i in range(len(OPTIONS)):
            cls.move(32, top + 2)
            cls.app.wait_change(cls.ref[-1], rect=LEFT_COLUMN)
            img = cls.stable()
            cls.move(W - 200, H - 20)  # back to the welcome state before the next
            harness.poll(lambda: cls.state() == -1, 30, "the welcome state")
            box = harness.diff_bbox(cls.ref[-1].crop(LEFT_COLUMN), img.crop(LEFT_COLUMN))
            cls.ref[i] = img
            cls.rects.append(box)
            top = box[3] + 20
        cls.reset_state()

    # ------------------------------------------------------------ helpers
    @classmethod
    def shot(cls):
        return cls.xc.grab(cls.app.wid, W, H)

    @classmethod
    def stable(cls, timeout=30):
        last = [cls.shot()]

        def same():
            time.sleep(0.1)
            now = cls.shot()
            equal = harness.diff_bbox(last[0], now) is None
            last[0] = now
            return equal and now
        return harness.poll(same, timeout, "the window to settle")

    @classmethod
    def park(cls):
        """The pointer leaves the window without passing over an option."""
        cls.xs.run("xdotool", "mousemove", str(max(cls.geo.x - 40, 0)), "2")
        cls.app.sync()

    @classmethod
    def move(cls, x, y):
        """The pointer to client (x, y), returning once the program handled the motion."""
        cls.app.move(x, y)
        cls.app.sync()

    @classmethod
    def key(cls, *keys):
        """Keys typed into the window, returning once the program handled them all."""
        cls.app.key(*keys)
        cls.app.sync()

    @classmethod
    def state(cls, img=None):
        """The index of the recorded state the window shows, or None."""
        img = img or cls.shot()
        for k, ref in cls.ref.items():
            if harness.diff_bbox(img, ref) is None:
                return k
        return None

    @classmethod
    def wait_state(cls, expected, timeout=30):
        """Waits until the window shows recorded state `expected`; returns the
        state finally seen (None: none of the recorded ones)."""
        end = time.monotonic() + harness.deadline(timeout)
        while True:
            seen = cls.state()
            if seen == expected or time.monotonic() > end:
                return seen
            time.sleep(0.05)

    @classmethod
    def reset_state(cls):
        """No focus, pointer outside, no marks: the welcome state."""
        cls.move(W - 200, H - 20)          # motion over no option clears any focus
        cls.park()
        # move, park and key return once the program handled them: what shows now
        # is what they leave (each step is harmless when it is not needed)
        if cls.state() != -1:
            cls.key("Escape")
        if cls.state() != -1:  # marks, or glyph ink a full repaint left beside a band
            cls.xc.expose(cls.app.wid)
        seen = cls.wait_state(-1)
        if seen != -1:
            raise AssertionError("cannot bring the window back to its welcome state "
                                 "(seen: %r)" % (seen,))

    def setUp(self):
        self.reset_state()

    def assertState(self, expected, msg=""):
        seen = self.wait_state(expected)
        self.assertEqual(seen, expected, "%s: window shows state %r, expected %r "
                         "(None: no recorded state; differs from expected at %s)"
                         % (msg, seen, expected,
                            harness.diff_bbox(self.shot(), self.ref[expected])))

    def assertFullRepaint(self, expected, what):
        """A full repaint (marks over the whole window, then an expose) must
        show state `expected` as the focus change drew it."""
        self.xc.fill(self.app.wid, MARKS, MAGENTA)
        self.xc.expose(self.app.wid)
        try:
            img = harness.poll(lambda: (lambda i: not magenta_mask(i).getbbox() and i)(
                self.shot()), 30, "the marks to be painted over")
        except TimeoutError:
            self.fail("%s: no full repaint after an expose" % what)
        self.assertIsNone(overhang_diff(img, self.ref[expected]),
                          "%s: after a full repaint the window differs from the state drawn "
                          "by the focus change" % what)

    def calls(self):
        return [c for i in range(len(OPTIONS)) for c in self.st.calls("opt%d" % i)]

    # ------------------------------------------------------------ layout
    def test_background_is_drawn_unscaled(self):
        # The repaint checks rely on the pattern reaching the screen pixel for pixel.
        box = (470, 560, 540, 640)
        self.assertIsNone(harness.diff_bbox(self.ref[-1].crop(box), self.background.crop(box)))

    def test_option_rectangles_follow_the_layout(self):
        text_heights = []
        for i, ((label, icon, _), rect) in enumerate(zip(OPTIONS, self.rects)):
            with self.subTest(option=i, label=label, rect=rect):
                x0, y0, x1, y1 = rect
                self.assertEqual(x0, 30)
                self.assertEqual(y0, 100 if i == 0 else self.rects[i - 1][3] + 20)
                if icon:
                    # the icons are taller than a label, so they decide the height
                    self.assertEqual(y1 - y0, icon[1] + 20)
                    self.assertEqual(self.ref[-1].getpixel((40 + icon[0] // 2, y0 + 10 +
                                                            icon[1] // 2)), ICON_COLOURS[i])
                else:
                    text_heights.append(y1 - y0 - 20)
                # the label's black ink starts after the icon and its gap and ends
                # within the 10-pixel margin of the rectangle's right edge (the
                # box leaves out the outline and its rounded corners)
                label_left = x0 + 10 + (icon[0] + 10 if icon else 0)
                ink = dark_bbox(self.ref[i], (label_left - 5, y0 + 5, x1 - 4, y1 - 5))
                self.assertIsNotNone(ink, "no black label pixels")
                lx0, ly0, lx1, ly1 = ink
                self.assertTrue(label_left <= lx0 <= label_left + 3,
                                "label ink starts at %d, label at %d" % (lx0, label_left))
                self.assertTrue(x1 - 10 - 4 <= lx1 <= x1 - 10,
                                "label ink ends at %d, rectangle at %d" % (lx1, x1))
                # vertically centred
                self.assertLessEqual(abs((ly0 + ly1) / 2 - (y0 + y1) / 2), 4)
        for h in text_heights:
            self.assertTrue(10 <= h <= 40, "label height %d" % h)

    # ------------------------------------------------------------ pointer
    def test_pointer_highlights_exactly_the_option_rectangle(self):
        for i, (x0, y0, x1, y1) in enumerate(self.rects):
            with self.subTest(option=i):
                img, welcome = self.ref[i], self.ref[-1]
                xm, ym = (x0 + x1) // 2, (y0 + y1) // 2
                # a 1-pixel black outline on all four sides
                for p in ((x0, ym), (x1 - 1, ym), (xm, y0), (xm, y1 - 1)):
                    self.assertEqual(harness.pixel(img, *p), BLACK, "outline at %s" % (p,))
                for p in ((x0 + 1, ym), (x1 - 2, ym), (xm, y0 + 1), (xm, y1 - 2)):
                    self.assertEqual(harness.pixel(img, *p), FILL, "fill at %s" % (p,))
                # just outside: the background as it was
                for p in ((x0 - 1, ym), (x1, ym), (xm, y0 - 1), (xm, y1)):
                    self.assertEqual(harness.pixel(img, *p), harness.pixel(welcome, *p),
                                     "outside at %s" % (p,))
                # the fill covers the band between the top edge and the icon/label
                strip = (x0 + 12, y0 + 2, x1 - 12, y0 + 8)
                n = (strip[2] - strip[0]) * (strip[3] - strip[1])
                self.assertEqual(harness.count_colour(img, FILL, strip), n)
                # rounded corners: the corner pixel keeps the background
                self.assertEqual(harness.pixel(img, x0, y0), harness.pixel(welcome, x0, y0))
                # the label turns black; unfocused it is drawn in the light text colour
                label = (x0 + 10, y0 + 2, x1 - 2, y1 - 2)
                self.assertGreater(harness.count_colour(img, BLACK, label), 10)
                self.assertEqual(harness.count_colour(welcome, BLACK, label), 0)
                self.assertGreater(harness.count_colour(welcome, TEXT, label, tol=2), 10)
                # the right-hand title and description are the option's
                for band in (TITLE_BAND, DESCRIPTION_BAND):
                    self.assertIsNotNone(harness.diff_bbox(img.crop(band), welcome.crop(band)))
        # each option has its own title and description
        for band in (TITLE_BAND, DESCRIPTION_BAND):
            crops = [self.ref[i].crop(band).tobytes() for i in range(len(OPTIONS))]
            self.assertEqual(len(set(crops)), len(OPTIONS), "band %s" % (band,))

    def test_hit_test_edges_and_gaps(self):
        # left and top edges inside, right and bottom edges outside, the
        # 20-pixel gaps between options hit nothing
        cases = []
        for i, (x0, y0, x1, y1) in enumerate(self.rects):
            cases += [((x0, y0), i, "top-left corner"),
                      ((x1 - 1, y1 - 1), i, "bottom-right pixel"),
                      ((x0 - 1, (y0 + y1) // 2), -1, "left of the left edge"),
                      ((x1, (y0 + y1) // 2), -1, "right edge"),
                      ((x0 + 5, y1), -1, "bottom edge"),
                      ((x0 + 5, y1 + 19), -1, "gap, last row"),
                      ((x0 + 5, y0 - 1), -1, "above the top edge")]
        cases.append(((W - 100, 300), -1, "right-hand column"))
        for (x, y), expected, what in cases:
            with self.subTest(point=(x, y), what=what):
                # start from a different state so that the probe is a visible change
                if expected == -1:
                    self.move(35, self.rects[0][1] + 5)
                    self.assertState(0, "priming")
                else:
                    self.move(W - 200, H - 20)
                    self.assertState(-1, "priming")
                self.move(x, y)
                self.assertState(expected, "pointer at %s (%s)" % ((x, y), what))

    def test_pointer_moves_between_options_directly(self):
        for i in (0, 2, 1, 3, 0):
            x0, y0, x1, y1 = self.rects[i]
            self.move((x0 + x1) // 2, (y0 + y1) // 2)
            self.assertState(i, "pointer over option %d" % i)

    def test_pointer_motion_over_no_option_clears_a_keyboard_focus(self):
        gap = (40, self.rects[0][3] + 10)
        self.key("Down", "Down")
        self.assertState(1, "Down Down")
        self.move(*gap)
        self.assertState(-1, "pointer into the gap after a keyboard focus")
        self.key("Down")
        self.assertState(0)
        self.move(W - 100, 300)
        self.assertState(-1, "pointer over the right-hand column after a keyboard focus")
        # a keyboard step from a pointer focus, then motion within the same option
        x0, y0, x1, y1 = self.rects[2]
        self.move(x0 + 5, y0 + 5)
        self.assertState(2)
        self.key("Down")
        self.assertState(3, "Down from a pointer focus")
        self.move(x0 + 6, y0 + 6)
        self.assertState(2, "motion within the option under the pointer")

    # ------------------------------------------------------------ keyboard
    def test_keys_step_with_wrap_around(self):
        n = len(OPTIONS)
        table = [
            (["Down"], 0), (["Right"], 0), (["Tab"], 0), (["KP_Down"], 0), (["KP_Right"], 0),
            (["Up"], n - 1), (["Left"], n - 1), (["shift+Tab"], n - 1), (["KP_Up"], n - 1),
            (["KP_Left"], n - 1),
            (["Down", "Down"], 1), (["Tab", "Tab", "Tab"], 2), (["Right"] * n, n - 1),
            (["Down"] * (n + 1), 0), (["Tab"] * (2 * n + 1), 0),
            (["Up", "Up"], n - 2), (["shift+Tab"] * n, 0), (["KP_Left"] * (n + 1), n - 1),
            (["Down", "Up"], n - 1), (["Up", "Down"], 0),
            (["Tab", "Right", "KP_Down", "shift+Tab"], 1),
            (["Escape"], -1), (["Down", "Escape"], -1), (["Down", "Down", "Escape", "Up"], n - 1),
            (["Escape", "Tab"], 0),
            # keypad Enter and keypad Tab do nothing (the step after shows they were read)
            (["KP_Enter", "Down"], 0), (["Down", "KP_Enter", "Down"], 1),
            (["Down", "KP_Tab", "Down"], 1), (["KP_Tab", "Up"], n - 1),
        ]
        for keys, expected in table:
            with self.subTest(keys=" ".join(keys)):
                self.reset_state()
                self.key(*keys)
                self.assertState(expected, " ".join(keys))
        self.assertEqual(self.calls(), [], "keypad Enter or a step launched an option")

    # ------------------------------------------------------------ repainting
    def test_focus_change_repaints_only_the_changed_area(self):
        # Marks drawn straight into the window by another client stay where the
        # program does not draw: every mark outside the old and new rectangles
        # and the two right-hand bands must survive a focus change, every mark
        # inside them must be painted over at once.
        marks = MARKS
        r = self.rects
        centre = lambda i: ((r[i][0] + r[i][2]) // 2, (r[i][1] + r[i][3]) // 2)
        transitions = [
            ("pointer onto option 0", None, lambda: self.move(*centre(0)), -1, 0),
            ("pointer from option 0 to option 2", lambda: self.move(*centre(0)),
             lambda: self.move(*centre(2)), 0, 2),
            ("pointer from option 1 into the gap", lambda: self.move(*centre(1)),
             lambda: self.move(40, r[1][3] + 10), 1, -1),
            ("Down from option 0", lambda: self.key("Down"), lambda: self.key("Down"), 0, 1),
            ("Up wrapping from option 0", lambda: self.key("Down"),
             lambda: self.key("Up"), 0, 3),
            ("Escape from option 2", lambda: self.key("Down", "Down", "Down"),
             lambda: self.key("Escape"), 2, -1),
        ]
        for what, prepare, act, old, new in transitions:
            with self.subTest(what):
                self.reset_state()
                self.app.focus()
                if prepare:
                    prepare()
                self.assertState(old, "before " + what)
                self.xc.fill(self.app.wid, marks, MAGENTA)
                before = harness.poll(lambda: (lambda i: magenta_mask(i).getbbox() and i)(
                    self.shot()), 30, "marks on screen")
                act()
                allowed = [TITLE_BAND, DESCRIPTION_BAND] + [
                    r[k] for k in (old, new) if k != -1]
                harness.poll(lambda: harness.diff_bbox(self.shot().crop(TITLE_BAND),
                                                       before.crop(TITLE_BAND)),
                             30, "the title band to change")
                after = self.stable()
                was_mask, now_mask = magenta_mask(before), magenta_mask(after)
                full = lambda mask, x, y: all(mask.getpixel((x + i, y + j)) for i in range(3)
                                              for j in range(3))
                kept, lost, not_redrawn = [], [], []
                for x, y, w, h in marks:
                    box = (x, y, x + w, y + h)
                    if not full(was_mask, x, y):
                        continue
                    if any(inside(box, a) for a in allowed):
                        if now_mask.crop(box).getbbox():
                            not_redrawn.append(box)
                    elif not any(overlaps(box, a) for a in allowed):
                        (kept if full(now_mask, x, y) else lost).append(box)
                self.assertEqual(lost, [], "marks painted over outside the changed area")
                self.assertEqual(not_redrawn, [], "marks left inside the changed area")
                self.assertGreater(len(kept), 1000)
                # a full repaint now shows the new state as the focus change drew it
                self.assertFullRepaint(new, what)

    def test_full_repaint_matches_the_state_after_a_focus_change(self):
        for keys, expected in ((["Down"], 0), (["Up", "Up"], 2), (["Tab"], 0)):
            with self.subTest(keys=keys):
                self.reset_state()
                self.key(*keys)
                self.assertState(expected)
                self.assertFullRepaint(expected, " ".join(keys))

    # ------------------------------------------------------------ cursor
    def test_cursor_changes_only_when_the_hit_changes(self):
        if self.xc.cursor_name() is None:
            self.skipTest("XFixes is not available: the cursor cannot be read")
        self.move(W - 200, H - 20)
        arrow = harness.poll(self.xc.cursor_name, 30, "a cursor name", interval=0.1)
        if not arrow:
            self.skipTest("the cursor has no name here: it cannot be told apart")
        r = self.rects
        centre = lambda i: ((r[i][0] + r[i][2]) // 2, (r[i][1] + r[i][3]) // 2)
        gap = (40, r[0][3] + 10)
        is_hand = lambda name: name != arrow and ("hand" in name or name == "pointer")
        # (what, steps, state to wait for or None, expected: "hand" / "arrow")
        scenarios = [
            ("over an option", [lambda: self.move(*centre(0))], 0, "hand"),
            ("from an option into the gap", [lambda: self.move(*centre(0)),
                                             lambda: self.assertState(0),
                                             lambda: self.move(*gap)], -1, "arrow"),
            ("from one option to another", [lambda: self.move(*centre(2)),
                                            lambda: self.assertState(2),
                                            lambda: self.move(*centre(3))], 3, "hand"),
            # The cursor changes only on a motion whose hit differs from the
            # focus before it: landing on the option the keyboard focused
            # keeps the arrow, and leaving for no option after Escape keeps
            # the hand.
            ("onto the option the keyboard focused",
             [lambda: self.key("Down"), lambda: self.assertState(0),
              lambda: self.move(*centre(0))], None, "arrow"),
            ("into the gap after Escape cleared a pointer focus",
             [lambda: self.move(*centre(1)), lambda: self.assertState(1),
              lambda: self.key("Escape"), lambda: self.assertState(-1),
              lambda: self.move(*gap)], None, "hand"),
        ]
        for what, steps, state, expected in scenarios:
            with self.subTest(what):
                self.reset_state()
                # from an option to no option: the arrow, however a case before ended
                self.move(*centre(0))
                self.assertState(0)
                self.move(W - 200, H - 20)
                self.assertState(-1)
                harness.poll(lambda: self.xc.cursor_name() == arrow, 30, "the arrow")
                for step in steps:
                    step()
                if state is not None:
                    self.assertState(state)
                # Every step was handled (move and key wait for that). A change that
                # is due is waited for; then a while for one that is not due.
                matches = is_hand if expected == "hand" else lambda name: name == arrow
                try:
                    harness.poll(lambda: matches(self.xc.cursor_name()), 30, "the cursor")
                except TimeoutError:
                    pass  # the assertion below tells what was seen
                harness.settle(0.3)
                name = self.xc.cursor_name()
                if expected == "hand":
                    self.assertTrue(is_hand(name), "cursor %r, expected a hand" % name)
                else:
                    self.assertEqual(name, arrow, "cursor %r, expected the arrow" % name)


if __name__ == "__main__":
    unittest.main()
