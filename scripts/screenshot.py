#!/usr/bin/python3
"""Takes the picture for the docs: the launcher on the sample data folder, on a
private X server, with the pointer over the second option; saves the client
area as a PNG.

    /usr/bin/python3 scripts/screenshot.py [BINARY] [-o docs/screenshot.png]

BINARY defaults to $VORL_LAUNCHER_BIN. The sample data is the launcher_data
beside the binary (as the build puts it there), else the repo's own."""
import argparse
import os
import sys
import xml.etree.ElementTree as ET

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LABEL_H = 19  # 12pt DejaVu Sans as the program measures a label


def option_rects(data_dir, lang="en"):
    """(top, height) of each shown option by the layout rule: tops from 100,
    height max(icon, label) + 20, 20 px between options."""
    from PIL import Image
    lang_dir = os.path.join(data_dir, lang)
    root = ET.parse(os.path.join(lang_dir, "strings.xml")).getroot()
    rects, top = [], 100
    for opt in root.iter("option"):
        if opt.get("os", "").lower() == "windows":
            continue
        height = LABEL_H
        icon = opt.findtext("icon")
        if icon and os.path.isfile(os.path.join(lang_dir, icon)):
            with Image.open(os.path.join(lang_dir, icon)) as img:
                height = max(height, img.height)
        rects.append((top, height + 20))
        top += height + 40
        if len(rects) == 5:
            break
    return rects


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", nargs="?", default=os.environ.get("VORL_LAUNCHER_BIN"))
    parser.add_argument("-o", "--output", default=os.path.join(REPO, "docs", "screenshot.png"))
    args = parser.parse_args()
    if not args.binary:
        parser.error("give the built program's path or set VORL_LAUNCHER_BIN")
    args.binary = os.path.abspath(args.binary)
    os.environ["VORL_LAUNCHER_BIN"] = args.binary
    sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
    import harness

    with harness.XServer(wm=True) as xserver:
        stage = harness.Stage(binary=args.binary)
        try:
            app = stage.start(xserver)
            app.wait_window()
            rects = option_rects(stage.data_dir)
            if len(rects) < 2:
                raise SystemExit("the sample data has fewer than two options")
            top, height = rects[1]
            before = app.screenshot()
            app.move(45, top + height // 2)
            app.wait_change(before, rect=(30, top, 532, top + height))
            img = app.wait_stable()
            if app.dialogs():
                raise SystemExit("a message box is open: %s" % (app.dialogs(),))
            os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
            img.save(args.output, "PNG", optimize=True)
            print("saved %s (%dx%d)" % (args.output, img.width, img.height))
            app.close()
        finally:
            stage.cleanup()


if __name__ == "__main__":
    main()
