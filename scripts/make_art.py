#!/usr/bin/python3
"""Draws the launcher's artwork and writes it into the repository.

Run from anywhere:  /usr/bin/python3 scripts/make_art.py
Needs Python 3 and PIL (Debian: python3-pil); the output is deterministic.

Writes
  launcher_data/images/launcher_background.png  947x643 RGB, the window scene
  launcher_data/images/horiz_div_line.png       440x2 RGBA divider
  launcher_data/<lang>/icons/*.png              48x48 RGBA option icons
  launcher_data/<lang>/docs/poster.png          a picture document for the sample
  launcher/vorl_launcher.png                    32x32 RGBA window icon
"""
import math
import os
import sys

try:
    from PIL import Image, ImageDraw, ImageFilter, ImageFont
except ImportError:  # a pyenv/venv python3 first on PATH: use Debian's PIL
    sys.path.append("/usr/lib/python3/dist-packages")
    from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "launcher_data")
LANGS = ("en", "de")
FONT_DIR = "/usr/share/fonts/truetype/dejavu"

W, H = 947, 643
TEXT = (220, 219, 217)          # the program's text colour #DCDBD9
TOP = (30, 40, 54)              # background gradient, top
BOTTOM = (11, 15, 22)           # background gradient, bottom
ACCENT = (86, 182, 194)         # teal
ACCENT2 = (232, 170, 88)        # warm amber
SS = 4                          # supersampling factor for small shapes


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def font(size, bold=False):
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    try:
        return ImageFont.truetype(os.path.join(FONT_DIR, name), size)
    except OSError:
        return ImageFont.load_default()


def save(img, path, **kw):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, "PNG", optimize=True, **kw)
    print("wrote", os.path.relpath(path, ROOT), "%dx%d" % img.size, img.mode)


# --------------------------------------------------------------------------
# logo mark: a ring with a rising chevron ("launch"), drawn supersampled
# --------------------------------------------------------------------------
def logo(size, ring=True):
    s = size * SS
    im = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    pad = s * 0.06
    if ring:
        d.ellipse([pad, pad, s - pad, s - pad], fill=(22, 31, 43, 255),
                  outline=ACCENT + (255,), width=max(1, int(s * 0.07)))
    # chevron pointing up-right, two strokes
    cx, cy = s * 0.5, s * 0.52
    r = s * 0.22
    w = max(1, int(s * 0.10))
    pts = [(cx - r, cy + r * 0.55), (cx, cy - r * 0.75), (cx + r, cy + r * 0.55)]
    d.line(pts, fill=TEXT + (255,), width=w, joint="curve")
    pts2 = [(cx - r * 0.55, cy + r * 1.15), (cx, cy + r * 0.2), (cx + r * 0.55, cy + r * 1.15)]
    d.line(pts2, fill=ACCENT2 + (255,), width=int(w * 0.8), joint="curve")
    return im.resize((size, size), Image.LANCZOS)


# --------------------------------------------------------------------------
# background
# --------------------------------------------------------------------------
def background():
    img = Image.new("RGB", (W, H))
    px = img.load()
    for y in range(H):
        for x in range(W):
            t = y / (H - 1)
            c = mix(TOP, BOTTOM, t ** 0.9)
            # soft glow from the top left, fading out over ~700 px
            g = max(0.0, 1.0 - math.hypot(x - 120, y - 40) / 700.0) ** 2
            # faint diagonal weave: a low-amplitude pattern, barely visible
            p = 1.6 * math.sin((x + y) * 0.21) * math.sin((x - y) * 0.21)
            px[x, y] = tuple(min(255, max(0, int(v + 16 * g + p))) for v in c)

    over = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    d = ImageDraw.Draw(over)
    # masthead band and its rule
    d.rectangle([0, 0, W, 86], fill=(255, 255, 255, 9))
    for x in range(0, W):
        a = int(70 * math.sin(math.pi * x / (W - 1)) ** 0.6)
        d.point((x, 87), fill=ACCENT + (a,))
    # right-hand column: a slightly lighter pane with a thin rule at its left
    d.rounded_rectangle([540, 98, W - 12, H - 14], radius=14, fill=(255, 255, 255, 10))
    for y in range(100, H - 16):
        a = int(55 * math.sin(math.pi * (y - 100) / (H - 117)))
        d.point((540, y), fill=TEXT + (a,))
    img = Image.alpha_composite(img.convert("RGBA"), over)

    # logo mark at the top left, with a soft shadow
    mark = logo(62)
    shadow = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    shadow.paste((0, 0, 0, 120), (44, 15), mark.split()[3])
    shadow = shadow.filter(ImageFilter.GaussianBlur(4))
    img = Image.alpha_composite(img, shadow)
    img.alpha_composite(mark, (40, 11))
    # a thin accent under the masthead text position (text itself is drawn by the program)
    d = ImageDraw.Draw(img)
    d.line([(150, 58), (196, 58)], fill=ACCENT2 + (255,), width=2)
    return img.convert("RGB")


def divider():
    w, h = 440, 2
    img = Image.new("RGBA", (w, h), TEXT + (0,))
    px = img.load()
    for x in range(w):
        t = math.sin(math.pi * (x + 0.5) / w) ** 1.5
        px[x, 0] = TEXT + (int(150 * t),)
        px[x, 1] = TEXT + (int(50 * t),)
    return img


# --------------------------------------------------------------------------
# option icons: 48x48, drawn at 4x and reduced
# --------------------------------------------------------------------------
def canvas():
    s = 48 * SS
    im = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    return im, ImageDraw.Draw(im), s


def done(im):
    """Reduces a 4x drawing to 48x48, with a thin dark rim so that the light strokes
    read on the dark background and on the program's light highlight alike."""
    rim = im.split()[3].filter(ImageFilter.MaxFilter(2 * SS + 1))
    under = Image.new("RGBA", im.size, (12, 16, 24, 0))
    under.putalpha(rim.point(lambda v: v * 200 // 255))
    return Image.alpha_composite(under, im).resize((48, 48), Image.LANCZOS)


def icon_system():
    im, d, s = canvas()
    k = s / 48
    d.rounded_rectangle([3 * k, 7 * k, 45 * k, 37 * k], radius=4 * k,
                        fill=(24, 33, 45, 255), outline=TEXT + (255,), width=int(2.2 * k))
    d.line([(10 * k, 15 * k), (17 * k, 21 * k), (10 * k, 27 * k)], fill=ACCENT + (255,),
           width=int(3 * k), joint="curve")
    d.line([(20 * k, 28 * k), (31 * k, 28 * k)], fill=ACCENT2 + (255,), width=int(3 * k))
    d.rectangle([19 * k, 37 * k, 29 * k, 41 * k], fill=TEXT + (255,))
    d.rounded_rectangle([12 * k, 41 * k, 36 * k, 44 * k], radius=1.5 * k, fill=TEXT + (255,))
    return done(im)


def icon_guide():
    im, d, s = canvas()
    k = s / 48
    # an open book
    d.polygon([(24 * k, 12 * k), (5 * k, 7 * k), (5 * k, 38 * k), (24 * k, 43 * k)],
              fill=(40, 56, 74, 255), outline=TEXT + (255,))
    d.polygon([(24 * k, 12 * k), (43 * k, 7 * k), (43 * k, 38 * k), (24 * k, 43 * k)],
              fill=(48, 66, 86, 255), outline=TEXT + (255,))
    d.line([(24 * k, 12 * k), (24 * k, 43 * k)], fill=TEXT + (255,), width=int(2 * k))
    for i in range(4):
        y = 16 + i * 6
        d.line([(9 * k, (y - 1) * k), (20 * k, (y + 2) * k)], fill=TEXT + (170,), width=int(1.6 * k))
    d.text((28 * k, 12 * k), "?", font=font(int(24 * k), True), fill=ACCENT2 + (255,))
    return done(im)


def icon_web():
    im, d, s = canvas()
    k = s / 48
    box = [5 * k, 5 * k, 43 * k, 43 * k]
    d.ellipse(box, fill=(28, 60, 78, 255), outline=ACCENT + (255,), width=int(2.4 * k))
    lw = int(1.8 * k)
    d.ellipse([15 * k, 5 * k, 33 * k, 43 * k], outline=TEXT + (220,), width=lw)
    d.line([(24 * k, 5 * k), (24 * k, 43 * k)], fill=TEXT + (220,), width=lw)
    d.line([(5 * k, 24 * k), (43 * k, 24 * k)], fill=TEXT + (220,), width=lw)
    d.arc([9 * k, -6 * k, 39 * k, 20 * k], 30, 150, fill=TEXT + (200,), width=lw)
    d.arc([9 * k, 28 * k, 39 * k, 54 * k], 210, 330, fill=TEXT + (200,), width=lw)
    return done(im)


def icon_text():
    im, d, s = canvas()
    k = s / 48
    d.polygon([(9 * k, 3 * k), (31 * k, 3 * k), (40 * k, 12 * k), (40 * k, 45 * k), (9 * k, 45 * k)],
              fill=(232, 231, 226, 255))
    d.polygon([(31 * k, 3 * k), (31 * k, 12 * k), (40 * k, 12 * k)], fill=(180, 186, 192, 255))
    for i, w in enumerate((22, 26, 19, 25, 15)):
        y = (18 + i * 5.5) * k
        d.line([(14 * k, y), ((14 + w * 0.92) * k, y)], fill=(60, 72, 88, 255), width=int(2 * k))
    d.rectangle([9 * k, 3 * k, 12 * k, 45 * k], fill=ACCENT + (255,))
    return done(im)


def icon_picture():
    im, d, s = canvas()
    k = s / 48
    d.rounded_rectangle([3 * k, 8 * k, 45 * k, 40 * k], radius=3 * k,
                        fill=(34, 52, 72, 255), outline=TEXT + (255,), width=int(2.2 * k))
    d.ellipse([31 * k, 12 * k, 39 * k, 20 * k], fill=ACCENT2 + (255,))
    d.polygon([(6 * k, 37 * k), (18 * k, 19 * k), (27 * k, 31 * k), (32 * k, 25 * k),
               (42 * k, 37 * k)], fill=ACCENT + (255,))
    return done(im)


def icon_window():
    im, d, s = canvas()
    k = s / 48
    d.rounded_rectangle([4 * k, 6 * k, 44 * k, 42 * k], radius=3 * k,
                        fill=(30, 42, 58, 255), outline=TEXT + (255,), width=int(2.2 * k))
    d.rectangle([4 * k, 6 * k, 44 * k, 14 * k], fill=TEXT + (255,))
    for i, c in enumerate((ACCENT, ACCENT2)):
        d.ellipse([(33 + i * 5) * k, 8 * k, (37 + i * 5) * k, 12 * k], fill=c + (255,))
    d.rectangle([9 * k, 19 * k, 22 * k, 36 * k], fill=ACCENT + (160,))
    d.rectangle([26 * k, 19 * k, 39 * k, 26 * k], fill=TEXT + (120,))
    d.rectangle([26 * k, 29 * k, 39 * k, 36 * k], fill=TEXT + (120,))
    return done(im)


ICONS = {
    "system.png": icon_system,
    "guide.png": icon_guide,
    "web.png": icon_web,
    "readme.png": icon_text,
    "picture.png": icon_picture,
    "window.png": icon_window,
}


def poster():
    """A 640x400 picture that the sample opens as a document."""
    w, h = 640, 400
    img = background().resize((w, h), Image.LANCZOS).convert("RGBA")
    mark = logo(150)
    img.alpha_composite(mark, ((w - 150) // 2, 70))
    d = ImageDraw.Draw(img)
    title = "Vorl Launcher"
    f = font(34, True)
    tw = d.textlength(title, font=f)
    d.text(((w - tw) / 2, 250), title, font=f, fill=TEXT)
    f2 = font(16)
    sub = "one window \u2022 five choices"
    d.text(((w - d.textlength(sub, font=f2)) / 2, 300), sub, font=f2, fill=ACCENT)
    return img.convert("RGB")


def window_icon():
    im = logo(32)
    assert im.mode == "RGBA" and im.size == (32, 32)
    return im


def main():
    save(background(), os.path.join(DATA, "images", "launcher_background.png"))
    save(divider(), os.path.join(DATA, "images", "horiz_div_line.png"))
    icons = {name: make() for name, make in ICONS.items()}
    pic = poster()
    for lang in LANGS:
        for name, im in icons.items():
            save(im, os.path.join(DATA, lang, "icons", name))
        save(pic, os.path.join(DATA, lang, "docs", "poster.png"))
    # RGBA, 8 bits per channel, not interlaced: PNG colour type 6
    save(window_icon(), os.path.join(ROOT, "launcher", "vorl_launcher.png"))


if __name__ == "__main__":
    main()
