#!/usr/bin/env bash
# Proves the README's two commands on a fresh, minimal Debian 12 system, as a
# new user meets them: makes one with mmdebstrap (variant apt: the essential
# packages and apt, nothing else) from this machine's own apt sources, copies
# the checkout's tracked files into it, and there
#   1. runs `bash scripts/run.sh` on an X display of the host (a private Xvfb
#      with openbox; its socket is bound into the fresh system), waits for the
#      launcher's window and its drawn masthead, closes it as a user does and
#      checks that the launcher ended with 0. Only the run set is installed then;
#   2. runs `bash scripts/test.sh`, which installs the test set and must pass.
# Needs root (mmdebstrap, mounts). The fresh system lies in a folder under
# ${TMPDIR:-/var/tmp}; its mounts live only in a private mount namespace of each
# command run there, and it is removed on success and on failure. The logs stay
# in build-fresh/.
#   bash scripts/fresh-system.sh
# Deadlines (seconds, wide: a first run downloads and builds everything):
# VORL_FRESH_RUN_TIMEOUT (run.sh to the drawn window, 1800) and
# VORL_FRESH_TEST_TIMEOUT (test.sh, 3600).
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$PWD

fail() {
  echo "fresh-system: FAILED: $1" >&2
  exit 1
}

# Runs a command in the fresh system $ROOT as root, with a clean environment,
# in a mount namespace of its own: the root bound onto itself (so that unshare
# works inside), /proc, a /dev/shm and, when DISPLAY is set, the host's X
# socket. The mounts end with the namespace's last process.
in_root() {
  unshare --mount --propagation private -- /bin/sh -ec '
    root=$1; shift
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
    if [ -n "${DISPLAY:-}" ]; then
      sock=/tmp/.X11-unix/X${DISPLAY#:}
      mkdir -p "$root/tmp/.X11-unix"
      chmod 1777 "$root/tmp/.X11-unix"
      : >"$root$sock"
      mount --bind "$sock" "$root$sock"
    fi
    exec chroot "$root" "$@"' sh "$ROOT" \
    env -i HOME=/root LANG=C.UTF-8 TERM=dumb ${DISPLAY:+DISPLAY=$DISPLAY} \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/sh -c 'cd /root/vorl && exec "$@"' sh "$@"
}

# Ends every process whose root is the fresh system (a launcher or a test left
# behind by a failed step).
kill_in_root() {
  local p r
  for p in /proc/[0-9]*; do
    r=$(readlink "$p/root" 2>/dev/null) || continue
    case "$r" in "$ROOT" | "$ROOT"/*) kill -9 "${p#/proc/}" 2>/dev/null || true ;; esac
  done
}

# ---- step 1, on the host's private X server (run through tests/with_xvfb.sh)
if [ "${1:-}" = --show ]; then
  ROOT=$2 LOG=$3
  work=$(mktemp -d) wm="" run=""
  stop() {
    kill_in_root
    [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
    rm -rf "$work" "$ROOT/tmp/.X11-unix/X${DISPLAY#:}"
  }
  trap stop EXIT
  openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
  wm=$!
  deadline=$((SECONDS + 120))
  until [ -e "$work/wm-ready" ]; do
    kill -0 "$wm" 2>/dev/null || fail "openbox ended before it managed the screen: $(cat "$work/openbox.log")"
    [ "$SECONDS" -lt "$deadline" ] || fail "openbox did not manage the screen within 120 s"
    sleep 0.2
  done

  in_root bash scripts/run.sh >"$LOG" 2>&1 &
  run=$!
  ended() {
    if ! kill -0 "$run" 2>/dev/null; then
      local status=0
      wait "$run" || status=$?
      tail -n 40 "$LOG" >&2
      fail "\`bash scripts/run.sh\` ended with $status before $1 (above: the end of its output; all of it in $LOG)"
    fi
  }

  # The window: named by the sample data's English title, 947 by 643.
  deadline=$((SECONDS + ${VORL_FRESH_RUN_TIMEOUT:-1800}))
  wid=""
  while [ -z "$wid" ]; do
    ended "its window showed"
    [ "$SECONDS" -lt "$deadline" ] || fail "\`bash scripts/run.sh\` showed no window within the deadline (output in $LOG)"
    wid=$(xdotool search --onlyvisible --name '^Vorl Launcher$' 2>/dev/null | head -n 1) || true
    [ -n "$wid" ] || sleep 1
  done
  size=$(xwininfo -id "$wid" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }') ||
    fail "xwininfo could not read the launcher's window"
  [ "$size" = 947x643 ] || fail "the launcher's window is $size, not 947x643"

  # Drawn: the masthead's text colour (220, 219, 217), fully covered pixels, in
  # the box around it; text drawn without fonts or not at all has none of them.
  deadline=$((SECONDS + 120))
  ink=0
  while [ "$ink" -lt 300 ]; do
    ended "its masthead was drawn"
    [ "$SECONDS" -lt "$deadline" ] || fail "the launcher's window shows no masthead text ($ink pixels of its colour)"
    sleep 0.5
    ink=$(import -window "$wid" -depth 8 ppm:- 2>/dev/null |
      convert ppm:- -crop 500x40+140+25 +repage -fill black +opaque 'rgb(220,219,217)' \
        -fill white -opaque 'rgb(220,219,217)' -format '%[fx:round(mean*w*h)]' info: 2>/dev/null) || ink=0
    case "$ink" in '' | *[!0-9]*) ink=0 ;; esac
  done
  echo "fresh-system: the launcher's window showed (947x643, $ink masthead pixels); closing it"

  # Closed as a user does: the window manager asks the window to close.
  wmctrl -i -c "$wid"
  deadline=$((SECONDS + 120))
  while kill -0 "$run" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the launcher did not end within 120 s of its window being closed"
    sleep 0.2
  done
  status=0
  wait "$run" || status=$?
  [ "$status" = 0 ] || fail "the launcher ended with $status after its window was closed, not 0 (output in $LOG)"
  exit 0
fi

# ---- the whole check
[ "$(id -u)" -eq 0 ] || fail "needs root (mmdebstrap makes the system, and commands run there in mount namespaces)"
bash scripts/install-deps.sh fresh
LOGS=$SRC/build-fresh
rm -rf "$LOGS"
mkdir -p "$LOGS"
WORK=$(mktemp -d "${TMPDIR:-/var/tmp}/vorl-fresh.XXXXXX")
ROOT=$WORK/root

cleanup() {
  local status=$?
  kill_in_root
  # The mounts were made in private namespaces only. A mount seen here under
  # the fresh system means one leaked: rm --one-file-system would not cross it,
  # but the folder is left as it is, for a person to look at.
  if grep -qF " $WORK" /proc/self/mountinfo; then
    echo "fresh-system: $WORK still holds mounts; not removed" >&2
    exit 1
  fi
  rm -rf --one-file-system "$WORK"
  exit "$status"
}
trap cleanup EXIT

# This machine's own apt sources (the Debian 12 ones) and its Acquire settings
# (proxy, mirror checks): a fresh system here reaches the registry as the
# machine does.
sources=() aptopts=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && grep -q bookworm "$f" && sources+=("$f")
done
[ "${#sources[@]}" -gt 0 ] || fail "no Debian 12 (bookworm) apt source on this machine"
for f in /etc/apt/apt.conf /etc/apt/apt.conf.d/*; do
  [ -f "$f" ] && grep -q 'Acquire::' "$f" && aptopts+=(--aptopt="$f")
done

started=$SECONDS
echo "fresh-system: making a minimal Debian 12 system in $ROOT"
mmdebstrap --mode=root --variant=apt "${aptopts[@]}" bookworm "$ROOT" "${sources[@]}" \
  >"$LOGS/mmdebstrap.log" 2>&1 || {
  tail -n 40 "$LOGS/mmdebstrap.log" >&2
  fail "mmdebstrap could not make the system (log: $LOGS/mmdebstrap.log)"
}
mkdir -p "$ROOT/root/vorl"
git ls-files -z | tar -c --null -T - | tar -x -C "$ROOT/root/vorl"
made=$SECONDS
echo "fresh-system: made in $((made - started)) s"

echo "fresh-system: bash scripts/run.sh, with only the run set installed"
tests/with_xvfb.sh bash "$SRC/scripts/fresh-system.sh" --show "$ROOT" "$LOGS/run.log"
shown=$SECONDS
echo "fresh-system: bash scripts/run.sh passed in $((shown - made)) s"

echo "fresh-system: bash scripts/test.sh"
status=0
in_root timeout --kill-after=60 "${VORL_FRESH_TEST_TIMEOUT:-3600}" bash scripts/test.sh \
  >"$LOGS/test.log" 2>&1 || status=$?
if [ "$status" != 0 ]; then
  tail -n 80 "$LOGS/test.log" >&2
  [ "$status" = 124 ] && fail "\`bash scripts/test.sh\` did not end within ${VORL_FRESH_TEST_TIMEOUT:-3600} s (above: the end of its output; all of it in $LOGS/test.log)"
  fail "\`bash scripts/test.sh\` ended with $status (above: the end of its output; all of it in $LOGS/test.log)"
fi
grep -E '^[0-9]+% tests passed|^Total Test time' "$LOGS/test.log" | sed 's/^/fresh-system: test.sh: /'
echo "fresh-system: bash scripts/test.sh passed in $((SECONDS - shown)) s"
echo "fresh-system: both commands passed on a fresh Debian 12 system in $((SECONDS - started)) s"
