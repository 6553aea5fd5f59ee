#!/usr/bin/env bash
# Runs one scripted session of the real program under valgrind's memcheck on a
# private X server: start, focus changes by pointer and keys, one launch, close.
# Fails on any invalid read or write, use of uninitialised memory, bad free or
# definitely lost block with a frame in the launcher's own code (launcher/).
# The toolkit's own leaks are suppressed by tests/valgrind.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh ci
BUILD_DIR=${BUILD_DIR:-build-valgrind}
root=$(pwd)

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORL_SANITIZE=OFF \
  -DVORL_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" -j"$(nproc)" --target vorl_launcher launcher_data

build=$(cd "$BUILD_DIR" && pwd)
out="$build/valgrind"
rm -rf "$out" && mkdir -p "$out"
export VORL_LAUNCHER_BIN="$build/vorl_launcher" VORL_SOURCE_DIR="$root"
export VALGRIND_XML="$out/memcheck.xml" VALGRIND_SUPP="$root/tests/valgrind.supp"

timeout 600 /usr/bin/python3 - <<'PY'
import os, sys, time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.environ["VORL_SOURCE_DIR"], "tests", "e2e"))
import harness

xml_path, supp = os.environ["VALGRIND_XML"], os.environ["VALGRIND_SUPP"]
memcheck = ["valgrind", "--tool=memcheck", "--leak-check=full",
            "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite",
            "--track-origins=yes", "--num-callers=40", "--suppressions=" + supp,
            "--xml=yes", "--xml-file=" + xml_path, "--child-silent-after-fork=yes"]

with harness.XServer() as x:
    st = harness.Stage()
    app = None
    try:
        tool = st.recorder("tool")
        strings = os.path.join(st.data_dir, "en", "strings.xml")
        with open(strings, encoding="utf-8") as f:
            text = f.read()
        # the first option runs the recording stand-in instead of the sample script
        text = text.replace("<data>tools/system_summary.sh</data>", "<data>%s</data>" % tool, 1)
        with open(strings, "w", encoding="utf-8") as f:
            f.write(text)
        began = time.monotonic()
        app = st.start(x, prefix=memcheck)
        app.wait_window(timeout=180)
        app.wait_stable(timeout=120)
        print("valgrind session: window after %.1f s" % (time.monotonic() - began))
        if app.dialogs():
            raise SystemExit("unexpected message box at start: %s" % app.dialogs())
        for y in (130, 220, 310, 400, 130):      # the pointer over the options
            app.move(120, y)
            time.sleep(0.5)
        app.move(900, 620)
        app.key("Down", "Down", "Tab", "Up", "Escape", "Down")
        time.sleep(1.0)
        app.key("Return")                        # launches the first option
        st.wait_calls("tool", 1, timeout=60)
        time.sleep(1.0)
        if app.dialogs():
            raise SystemExit("unexpected message box: %s" % app.dialogs())
        status = app.close(timeout=180)
        print("valgrind session: closed with status %s after %.1f s"
              % (status, time.monotonic() - began))
        if status != 0:
            raise SystemExit("the program exited with %s:\n%s" % (status, app.stderr()[-4000:]))
    except Exception:
        print("valgrind session failed; program status %s, stderr:\n%s"
              % (app.returncode, app.stderr()[-6000:]))
        raise
    finally:
        st.cleanup()

OURS = "/launcher"
BAD = ("Invalid", "Uninit", "Mismatched", "Overlap", "Leak_DefinitelyLost", "SyscallParam",
       "ClientCheck", "FishyValue")
found, total = [], 0
for error in ET.parse(xml_path).getroot().iter("error"):
    total += 1
    kind = error.findtext("kind")
    frames = [(fr.findtext("dir") or "", fr.findtext("file") or "", fr.findtext("line") or "",
               fr.findtext("fn") or fr.findtext("obj") or "?")
              for stack in error.findall("stack") for fr in stack.iter("frame")]
    if kind.startswith(BAD) and any(d.endswith(OURS) or OURS + "/" in d for d, _, _, _ in frames):
        what = error.findtext("what") or error.findtext("xwhat/text") or ""
        found.append("%s: %s\n%s" % (kind, what, "\n".join(
            "    %s (%s/%s:%s)" % (fn, d, f, l) for d, f, l, fn in frames[:20])))
print("valgrind: %d error record(s) after suppressions, %d in the launcher's code"
      % (total, len(found)))
for item in found:
    print(item)
sys.exit(1 if found else 0)
PY
