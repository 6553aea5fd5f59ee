"""The drawn scene of the real program, read pixel by pixel from the client
area on a private X server: background stretch, option layout (icons, labels,
dividers), the texts on the right, fitting and wrapping, and the highlight
under the pointer.

The data folders are made here: plain-coloured pictures of sizes and colours
found nowhere else, so every drawn part can be told apart by colour."""
import io
import unittest

import harness

W, H = harness.CLIENT_SIZE
TEXT = (0xDC, 0xDB, 0xD9)
HIGHLIGHT = (0xD5, 0xE7, 0xF8)
BLACK = (0, 0, 0)
# 12pt DejaVu Sans as the framework measures it here: 19 px from ascent to descent
LABEL_H = 19
DESC_LINE_H = 19
TEXT_TOL = 40          # anti-aliased glyph cores are within this of the text colour

# The background: 100x50 in four quadrants, stretched to 947x643 (aspect not kept)
QUADRANTS = {(0, 0): (24, 36, 60), (1, 0): (44, 24, 56), (0, 1): (20, 48, 44), (1, 1): (56, 40, 28)}
DIVIDER = (255, 0, 255)
DIVIDER_SIZE = (300, 2)


def png(size, rgb):
    buf = io.BytesIO()
    harness.Image.new("RGB", size, rgb).save(buf, "PNG")
    return buf.getvalue()


def background_png():
    img = harness.Image.new("RGB", (100, 50))
    for (qx, qy), rgb in QUADRANTS.items():
        img.paste(rgb, (qx * 50, qy * 25, qx * 50 + 50, qy * 25 + 25))
    buf = io.BytesIO()
    img.save(buf, "PNG")
    return buf.getvalue()


def background_at(x, y):
    """The stretched background's colour at a client point, or None on a seam."""
    sx, sy = x * 100 / W, y * 50 / H
    if abs(sx - 50) < 0.3 or abs(sy - 25) < 0.3:
        return None
    return QUADRANTS[(int(sx >= 50), int(sy >= 25))]


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def strings_xml(strings, options):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', "<launcher>"]
    for key, text in strings.items():
        out.append('  <string id="%s">%s</string>' % (key, xml_escape(text)))
    out.append("  <options>")
    for opt in options:
        out.append("    <option>")
        for key in ("type", "icon", "label", "description", "data"):
            if opt.get(key) is not None:
                out.append("      <%s>%s</%s>" % (key, xml_escape(opt[key]), key))
        out.append("    </option>")
    out.append("  </options>")
    out.append("</launcher>")
    return "\n".join(out) + "\n"


LONG_WORDS = ("alpha bravo charlie delta echo foxtrot golf hotel india juliett kilo lima "
              "mike november oscar papa quebec romeo sierra tango uniform victor whiskey "
              "xray yankee zulu ")
LONG_DESCRIPTION = (LONG_WORDS * 12).strip()       # far more than 24 lines
LONG_LABEL = "Wide label " + "mmmm " * 30 + "end"     # far wider than the column
UNBROKEN = "Unbroken " + "W" * 60 + " end"            # a word wider than the 365 px band

STRINGS = {
    "window_title": "Drawing Test",
    "masthead_label": "Masthead Of The Drawing Test",
    "welcome_label": "Hi",
    "welcome_description": "Short welcome words.",
}

# (icon size or None, icon colour, label, description)
OPTIONS = [
    ((40, 30), (230, 40, 40), "Red icon", LONG_DESCRIPTION),
    ((24, 48), (40, 200, 60), "Tall green", UNBROKEN),
    (None, None, "No icon here", "Third."),
    ((16, 10), (240, 220, 40), "Small yellow", "Fourth."),
    ((20, 20), (40, 80, 240), LONG_LABEL, "Fifth."),
    ((30, 30), (0, 230, 230), "Sixth is never shown", "Sixth."),
]
SIXTH_COLOUR = (0, 230, 230)


def options_data():
    data = {"images/launcher_background.png": background_png(),
            "images/horiz_div_line.png": png(DIVIDER_SIZE, DIVIDER)}
    options = []
    for i, (size, rgb, label, desc) in enumerate(OPTIONS):
        opt = {"type": "browser", "label": label, "description": desc,
               "data": "http://localhost/%d" % i}
        if size:
            opt["icon"] = "icons/o%d.png" % i
            data["en/icons/o%d.png" % i] = png(size, rgb)
        options.append(opt)
    data["en/strings.xml"] = strings_xml(STRINGS, options)
    return data


def empty_data():
    data = {"images/launcher_background.png": background_png(),
            "images/horiz_div_line.png": png(DIVIDER_SIZE, DIVIDER)}
    data["en/strings.xml"] = strings_xml(STRINGS, [])
    return data


def layout():
    """Per shown option: (top, rect height, label left) by the layout rule."""
    out, top = [], 100
    for size, _, _, _ in OPTIONS[:5]:
        iw, ih = size or (0, 0)
        rh = max(ih, LABEL_H) + 20
        out.append((top, rh, 30 + (iw + 20 if size else 10)))
        top += rh + 20
    return out


# ------------------------------------------------------------ pixel helpers
def near(p, rgb, tol):
    return all(abs(a - b) <= tol for a, b in zip(p[:3], rgb))


def ink_box(img, rect, rgb=TEXT, tol=TEXT_TOL):
    """Bounding box (x0, y0, x1, y1), exclusive, of pixels near a colour in rect."""
    x0, y0, x1, y1 = rect
    mask = harness.Image.new("L", (x1 - x0, y1 - y0))
    px = img.load()
    mp = mask.load()
    for y in range(y0, y1):
        for x in range(x0, x1):
            if near(px[x, y], rgb, tol):
                mp[x - x0, y - y0] = 255
    box = mask.getbbox()
    return box and (box[0] + x0, box[1] + y0, box[2] + x0, box[3] + y0)


def ink_count(img, rect, rgb=TEXT, tol=TEXT_TOL):
    return harness.count_colour(img, rgb, rect, tol)


def not_background(img, rect):
    """Points in rect whose colour differs from the stretched background."""
    px = img.load()
    out = []
    for y in range(rect[1], rect[3]):
        for x in range(rect[0], rect[2]):
            bg = background_at(x, y)
            if bg is not None and px[x, y] != bg:
                out.append((x, y))
    return out


def ink_columns(img, rect, rgb=TEXT, tol=TEXT_TOL):
    """Groups of adjacent ink columns in rect: [(x0, x1 exclusive, y0, y1 exclusive)]."""
    px = img.load()
    groups, current = [], None
    for x in range(rect[0], rect[2]):
        ys = [y for y in range(rect[1], rect[3]) if near(px[x, y], rgb, tol)]
        if ys:
            if current:
                current = (current[0], x + 1, min(current[2], ys[0]), max(current[3], ys[-1] + 1))
            else:
                current = (x, x + 1, ys[0], ys[-1] + 1)
        elif current:
            groups.append(current)
            current = None
    if current:
        groups.append(current)
    return groups


def ends_with_dots(img, rect, rgb=TEXT, tol=TEXT_TOL):
    """Whether the text in rect ends in three small marks side by side low on
    the line, which is what "..." looks like."""
    groups = ink_columns(img, rect, rgb, tol)
    if len(groups) < 4:
        return False
    last = groups[-3:]
    line_top = min(g[2] for g in groups)
    line_bottom = max(g[3] for g in groups)
    small = all(g[1] - g[0] <= 4 and g[3] - g[2] <= 4 for g in last)
    low = all(g[2] >= line_top + (line_bottom - line_top) // 2 for g in last)
    same_row = max(g[2] for g in last) - min(g[2] for g in last) <= 1
    return small and low and same_row


def move(app, x, y):
    """The pointer to client (x, y), returning once the program handled the motion:
    a motion that reaches it before it handled the one before is lost."""
    app.move(x, y)
    app.sync()


class DrawingTest(harness.LauncherTestCase):
    """One X server and one running program for the class: the options scene."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.xs = harness.XServer(wm=True).start()
        try:
            cls.st = harness.Stage(options_data())
            cls.app = cls.st.start(cls.xs)
            cls.app.wait_window("Drawing Test")
            # the pointer away from every option before the first look
            move(cls.app, W - 5, H - 5)
            cls.scene = cls.app.wait_stable()
        except Exception:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            if getattr(cls, "st", None):
                harness.check_sanitizer_reports(cls.st)
        finally:
            if getattr(cls, "st", None):
                cls.st.cleanup()
            cls.xs.stop()

    def setUp(self):
        self.assertEqual(self.app.dialogs(), [], "unexpected message box")

    def drawn_regions(self):
        """Where the options scene may differ from the background: masthead,
        option rectangles and dividers, title and description bands."""
        regions = [(150, 33, W, 33 + 25), (W - 395, 105, W, 135), (W - 395, 150, W, 150 + 463)]
        for top, rh, _ in layout():
            regions.append((30, top, 30 + 20 + (W - 465), top + rh))
            regions.append((30, top + rh + 10, 30 + DIVIDER_SIZE[0], top + rh + 10 + 2))
        return regions

    def test_background_fills_everything_else(self):
        img = self.scene
        regions = self.drawn_regions()
        px = img.load()
        wrong = []
        for y in range(H):
            for x in range(W):
                if any(r[0] <= x < r[2] and r[1] <= y < r[3] for r in regions):
                    continue
                bg = background_at(x, y)
                if bg is not None and px[x, y] != bg:
                    wrong.append((x, y, px[x, y], bg))
        self.assertEqual(wrong[:10], [], "%d pixels are not the stretched background"
                         % len(wrong))
        # the 100x50 picture is stretched to the full client area, aspect not kept:
        # its quadrant seams sit at the middle of the window on both axes
        for (x, y), quadrant in (((5, 5), (0, 0)), ((W - 5, 5), (1, 0)),
                                 ((5, H - 5), (0, 1)), ((W - 5, H - 5), (1, 1)),
                                 ((W // 2 - 4, H // 2 - 5), (0, 0)),
                                 ((W // 2 + 5, H // 2 - 5), (1, 0)),
                                 ((W // 2 - 4, H // 2 + 5), (0, 1)),
                                 ((W // 2 + 5, H // 2 + 5), (1, 1))):
            self.assertEqual(harness.pixel(img, x, y), QUADRANTS[quadrant], (x, y))

    def test_icons_exactly_in_place(self):
        img = self.scene
        for (size, rgb, label, _), (top, rh, _) in zip(OPTIONS, layout()):
            if not size:
                continue
            with self.subTest(label=label[:20]):
                w, h = size
                box = ink_box(img, (0, 0, W, H), rgb, 0)
                self.assertEqual(box, (40, top + 10, 40 + w, top + 10 + h), "icon rectangle")
                self.assertEqual(ink_count(img, None, rgb, 0), w * h, "icon pixel count")
        self.assertEqual(ink_count(img, None, SIXTH_COLOUR, 6), 0, "a sixth option is drawn")

    def test_dividers_under_every_option_only(self):
        img = self.scene
        dw, dh = DIVIDER_SIZE
        for top, rh, _ in layout():
            y = top + rh + 10
            self.assertEqual(ink_count(img, (30, y, 30 + dw, y + dh), DIVIDER, 0), dw * dh,
                             "divider at (30, %d)" % y)
        self.assertEqual(ink_count(img, None, DIVIDER, 0), 5 * dw * dh,
                         "divider colour elsewhere (only five options are shown)")

    def test_labels_beside_their_icons(self):
        img = self.scene
        for (size, _, label, _), (top, rh, left) in zip(OPTIONS, layout()):
            with self.subTest(label=label[:20]):
                box = ink_box(img, (left - 6, top, W - 395, top + rh))
                self.assertIsNotNone(box, "no label text")
                self.assertTrue(left <= box[0] <= left + 3, "label starts at %d, expected %d"
                                % (box[0], left))
                # vertically centred: the 19 px text box at top + rh/2 - 19/2
                ty = top + rh // 2 - LABEL_H // 2
                self.assertGreaterEqual(box[1], ty, "label above its box")
                self.assertLessEqual(box[3], ty + LABEL_H, "label below its box")
                self.assertLessEqual(abs((box[1] + box[3]) / 2 - (top + rh / 2)), 4,
                                     "label not centred on its option")

    def test_long_label_is_cut_with_ellipsis(self):
        img = self.scene
        top, rh, left = layout()[4]
        rect = (left, top, W - 395, top + rh)
        box = ink_box(img, rect)
        self.assertLessEqual(box[2], 30 + 10 + (W - 465), "label wider than its column")
        self.assertTrue(ends_with_dots(img, rect), "the cut label ends without '...'")
        # a label that fits is not marked
        top, rh, left = layout()[0]
        self.assertFalse(ends_with_dots(img, (left, top, W - 395, top + rh)))

    def test_masthead_and_welcome_texts(self):
        img = self.scene
        mast = ink_box(img, (100, 20, W, 90))
        self.assertIsNotNone(mast, "no masthead")
        self.assertTrue(150 <= mast[0] <= 153 and 33 <= mast[1] and mast[3] <= 33 + LABEL_H + 2,
                        "masthead at %s" % (mast,))
        self.assertGreater(mast[2] - mast[0], 200, "masthead text too short for its label")
        title = ink_box(img, (W - 400, 95, W, 145))
        self.assertIsNotNone(title, "no title")
        self.assertTrue(W - 395 <= title[0] <= W - 392 and 105 <= title[1] and title[3] <= 127,
                        "title at %s" % (title,))
        # "Hi": a short word, not a fallback text
        self.assertLess(title[2] - title[0], 30)
        desc = ink_box(img, (W - 400, 145, W, H))
        self.assertIsNotNone(desc, "no description")
        self.assertTrue(W - 395 <= desc[0] <= W - 392 and 150 <= desc[1] and desc[3] <= 150 + 19,
                        "description at %s: one short line expected" % (desc,))

    def hover(self, x, y, region):
        """Moves the pointer and returns the settled scene once region changed."""
        before = self.app.screenshot()
        move(self.app, x, y)
        self.app.wait_change(before, rect=region)
        return self.app.wait_stable()

    def test_highlight_follows_the_pointer(self):
        rects = []
        for i, ((size, rgb, label, desc), (top, rh, left)) in enumerate(zip(OPTIONS, layout())):
            with self.subTest(option=i):
                img = self.hover(35, top + rh // 2, (30, top, 531, top + rh))
                mid = top + rh // 2
                # the right edge is where the outline is, somewhere right of the label
                right = next((x for x in range(W - 395, 30, -1)
                              if harness.pixel(img, x, mid) == BLACK and
                              harness.pixel(img, x - 1, mid) == HIGHLIGHT), None)
                self.assertIsNotNone(right, "no highlight filled with #D5E7F8 on row %d" % mid)
                rects.append((30, top, right + 1, top + rh))
                cx = (30 + right) // 2
                # 1 px black outline on all four sides, background just outside
                for p in ((30, mid), (right, mid), (cx, top), (cx, top + rh - 1)):
                    self.assertEqual(harness.pixel(img, *p), BLACK, "outline at %s" % (p,))
                for p in ((29, mid), (right + 1, mid), (cx, top - 1), (cx, top + rh)):
                    if background_at(*p) is None:  # on a seam of the background
                        p = (p[0] + 3, p[1]) if p[0] == right + 1 else (p[0] - 3, p[1])
                    self.assertEqual(harness.pixel(img, *p), background_at(*p),
                                     "outside the highlight at %s" % (p,))
                # filled inside: along the edges and between icon and label
                for p in ((32, mid), (right - 2, mid), (cx, top + 2), (cx, top + rh - 3),
                          (left - 3, top + 2), (left - 3, top + rh - 3)):
                    self.assertEqual(harness.pixel(img, *p), HIGHLIGHT, "fill at %s" % (p,))
                # the label in black, no label-coloured text left inside
                ty = top + rh // 2 - LABEL_H // 2
                label_rect = (left, ty, right - 1, ty + LABEL_H)  # clear of the outline
                self.assertGreater(ink_count(img, label_rect, BLACK, 60), 20, "black label")
                # (glyph cores in the usual colour would be exact; black on blue never is)
                self.assertEqual(ink_count(img, label_rect, TEXT, 3), 0, "label colour left")
                text = ink_box(img, label_rect, BLACK, 60)
                self.assertTrue(0 <= right - 9 - text[2] <= 4,
                                "highlight width does not follow the label: text ends at %d, "
                                "outline at %d" % (text[2], right))
                if size:
                    box = ink_box(img, (31, top + 1, right, top + rh - 1), rgb, 0)
                    self.assertEqual(box, (40, top + 10, 40 + size[0], top + 10 + size[1]),
                                     "icon drawn over the highlight")
                # nothing else changed but this option and the right-hand texts
                outside = [r for r in self.drawn_regions()[3:]
                           if not (r[1] == top and r[3] == top + rh)]
                for r in outside:
                    self.assertIsNone(harness.diff_bbox(img.crop(r), self.scene.crop(r)),
                                      "region %s changed" % (r,))
                self.check_focused_texts(img, i)

        # the rectangles are those of the rule: tops and heights as laid out,
        # widths at most the label column
        for (x0, y0, x1, y1), (top, rh, _) in zip(rects, layout()):
            self.assertEqual((y0, y1 - y0), (top, rh))
            self.assertLessEqual(x1, 30 + 20 + (W - 465))

        # between two options (over a divider) nothing is focused, and the
        # first look comes back pixel for pixel
        top, rh, _ = layout()[0]
        img = self.hover(100, top + rh + 10, (W - 395, 105, W, 135))
        self.assertIsNone(harness.diff_bbox(img, self.scene), "the scene without focus differs")

    def check_focused_texts(self, img, i):
        size, _, label, desc = OPTIONS[i]
        title = ink_box(img, (W - 400, 95, W, 145))
        self.assertIsNotNone(title, "no title")
        self.assertGreater(title[2] - title[0], 30, "title still the short welcome word")
        self.assertLessEqual(title[2], W, "title wider than its band")
        band = (W - 395, 150, W, H)
        body = ink_box(img, band)
        self.assertIsNotNone(body, "no description")
        self.assertGreaterEqual(body[0], W - 395)
        self.assertLessEqual(body[2], W - 395 + 365 + 1, "description wider than 365 px")
        if label == LONG_LABEL:
            self.assertTrue(ends_with_dots(img, (W - 395, 105, W, 135)),
                            "the cut title ends without '...'")
        if desc == LONG_DESCRIPTION:
            self.assertLessEqual(body[3], 150 + 463, "description below its area")
            # every run of text rows lies inside one 19 px line slot from y 150,
            # and all 463 // 19 slots are used
            runs = text_lines(img, band)
            slot = lambda y: (y - 150) // DESC_LINE_H
            for y0, y1 in runs:
                self.assertEqual(slot(y0), slot(y1 - 1), "text rows %d..%d across two lines"
                                 % (y0, y1))
            lines = sorted({slot(y0) for y0, _ in runs})
            self.assertEqual(lines, list(range(463 // DESC_LINE_H)), "lines drawn")
            lines = [(150 + n * DESC_LINE_H, 150 + (n + 1) * DESC_LINE_H) for n in lines]
            for n, (y0, y1) in enumerate(lines):
                row = ink_box(img, (W - 395, y0, W, y1))
                # wrapped at spaces into the full width: short words fill each line
                self.assertGreater(row[2], W - 395 + 365 - 90, "line %d ends at %d" % (n, row[2]))
            last = (W - 395, lines[-1][0], W, lines[-1][1])
            self.assertFalse(ends_with_dots(img, last), "the cut description has a mark")
        elif desc == UNBROKEN:
            # the word is broken where the band ends, over three or more lines
            slots = {(y0 - 150) // DESC_LINE_H for y0, _ in text_lines(img, band)}
            self.assertGreaterEqual(len(slots), 3, "the long word is not broken into lines")
            self.assertEqual(sorted(slots), list(range(len(slots))))
        else:
            self.assertLessEqual(body[3], 150 + DESC_LINE_H, "one line expected")


def text_lines(img, rect):
    """(top, bottom exclusive) of each run of rows holding text in rect."""
    px = img.load()
    rows = [any(near(px[x, y], TEXT, TEXT_TOL) for x in range(rect[0], rect[2]))
            for y in range(rect[1], rect[3])]
    lines, start = [], None
    for n, has in enumerate(rows + [False]):
        if has and start is None:
            start = n
        elif not has and start is not None:
            lines.append((rect[1] + start, rect[1] + n))
            start = None
    return lines


class SmallScenesTest(harness.LauncherTestCase):
    """Small data folders on one X server: no options at all; missing or empty
    texts, drawn as "Undefined Property" (the scene must be the very same as
    one whose texts say so outright); an icon with transparent parts."""
    UNDEFINED = "Undefined Property"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.xs = harness.XServer(wm=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.xs.stop()

    def scenes(self, strings, options, hover=False):
        data = empty_data()
        data["en/strings.xml"] = strings_xml(dict(strings, window_title="Fallback"), options)
        data["en/icons/i.png"] = png((20, 20), (40, 80, 240))
        app = self.launch(data=data, title="Fallback", xserver=self.xs)
        move(app, W - 5, H - 5)
        shots = [app.wait_stable()]
        if hover:
            before = shots[0]
            move(app, 35, 110)
            app.wait_change(before, rect=(30, 100, 531, 140))
            shots.append(app.wait_stable())
        self.assertEqual(app.dialogs(), [])
        app.kill()
        return shots

    def test_string_table_fallbacks(self):
        ids = ("masthead_label", "welcome_label", "welcome_description")
        reference = self.scenes({k: self.UNDEFINED for k in ids}, [])
        # the comparison can tell texts apart at all
        other = self.scenes({k: "Undefined Propertz" for k in ids}, [])
        self.assertIsNotNone(harness.diff_bbox(other[0], reference[0]))
        for name, strings in (("missing ids", {}),
                              ("empty texts", {k: "" for k in ids})):
            with self.subTest(name):
                got = self.scenes(strings, [])
                self.assertIsNone(harness.diff_bbox(got[0], reference[0]),
                                  "differs from the scene with the fallback text written out")

    def test_option_without_label_and_description(self):
        full = {"type": "browser", "icon": "icons/i.png", "data": "http://localhost/"}
        reference = self.scenes({}, [dict(full, label=self.UNDEFINED,
                                          description=self.UNDEFINED)], hover=True)
        got = self.scenes({}, [full], hover=True)
        for n, what in enumerate(("unfocused", "focused")):
            self.assertIsNone(harness.diff_bbox(got[n], reference[n]), what)

    def test_welcome_scene_without_options(self):
        app = self.launch(data=empty_data(), title="Drawing Test", xserver=self.xs)
        move(app, W - 5, H - 5)
        img = app.wait_stable()
        self.assertEqual(app.dialogs(), [])
        self.assertEqual(ink_count(img, None, DIVIDER, 40), 0, "a divider is drawn")
        self.assertEqual(not_background(img, (0, 60, W - 400, H)), [],
                         "something drawn in the option column")
        self.assertIsNotNone(ink_box(img, (100, 20, W, 90)), "no masthead")
        title = ink_box(img, (W - 400, 95, W, 145))
        self.assertTrue(title and title[2] - title[0] < 30, "welcome title: %s" % (title,))
        desc = ink_box(img, (W - 400, 145, W, H))
        self.assertTrue(desc and desc[3] <= 150 + DESC_LINE_H, "welcome text: %s" % (desc,))
        # the pointer over where an option would be, and keys, focus nothing
        move(app, 60, 120)
        app.key("Tab", "Down", "Up", "Return", "Escape")
        app.sync()
        harness.settle(0.5)  # for a message box or a repaint that is not due
        self.assertIsNone(harness.diff_bbox(app.wait_stable(), img), "the scene changed")
        self.assertEqual(app.dialogs(), [])

    def test_icon_transparency(self):
        # left half opaque, then a half-transparent strip, then fully transparent
        icon = harness.Image.new("RGBA", (20, 20), (0, 0, 0, 0))
        icon.paste((250, 120, 0, 255), (0, 0, 10, 20))
        icon.paste((250, 120, 0, 128), (10, 0, 15, 20))
        buf = io.BytesIO()
        icon.save(buf, "PNG")
        data = empty_data()
        data["en/icons/a.png"] = buf.getvalue()
        data["en/strings.xml"] = strings_xml(STRINGS, [
            {"type": "browser", "icon": "icons/a.png", "label": "Alpha", "description": "d",
             "data": "http://localhost/"}])
        app = self.launch(data=data, title="Drawing Test", xserver=self.xs)
        move(app, W - 5, H - 5)
        unfocused = app.wait_stable()
        move(app, 35, 115)
        app.wait_change(unfocused, rect=(30, 100, 531, 139))
        focused = app.wait_stable()
        blend = lambda fg, bg, a: tuple(round((f * a + b * (255 - a)) / 255) for f, b in zip(fg, bg))
        for img, under in ((unfocused, background_at(40, 120)), (focused, HIGHLIGHT)):
            for x, expected in ((40, (250, 120, 0)), (49, (250, 120, 0)),
                                (50, blend((250, 120, 0), under, 128)),
                                (54, blend((250, 120, 0), under, 128)), (55, under), (59, under)):
                self.assertTrue(near(img.getpixel((x, 120)), expected, 2),
                                "icon pixel at x %d: %s, expected %s"
                                % (x, img.getpixel((x, 120)), expected))
        self.assertEqual(app.dialogs(), [])


if __name__ == "__main__":
    unittest.main()
