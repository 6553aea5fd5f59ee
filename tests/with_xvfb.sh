#!/usr/bin/env bash
# Runs a command with a private X server of its own (no window manager).
#
# Xvfb picks a free display and writes its number, then a newline, to the
# -displayfd file; the two writes may arrive apart, so the number is taken only
# once the whole line is there. If the server ends first, this fails at once
# with its log.
set -u
work=$(mktemp -d)
log="$work/xvfb.log" number="$work/display"
: >"$number"
# -r: no key repeat, so that a test stalled between a key's press and release
# does not type it twice.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -r 3>"$number" >"$log" 2>&1 &
xpid=$!

fail() {
  echo "with_xvfb.sh: $1" >&2
  cat "$log" >&2
  kill "$xpid" 2>/dev/null
  wait "$xpid" 2>/dev/null
  rm -rf "$work"
  exit 1
}

# The deadline is far beyond any start seen (under 0.1 s idle, a few seconds on a
# crowded machine); a started server ends the wait at once.
deadline=$((SECONDS + ${VORL_XVFB_START_TIMEOUT:-120}))
display=""
while :; do
  # $(...) drops a trailing newline: an empty last byte means the line is whole
  if [ -s "$number" ] && [ -z "$(tail -c 1 "$number")" ]; then
    read -r display <"$number"
    break
  fi
  kill -0 "$xpid" 2>/dev/null || fail "Xvfb exited before it named its display"
  [ "$SECONDS" -lt "$deadline" ] || fail "Xvfb named no display within the deadline"
  sleep 0.05
done
case "$display" in
  '' | *[!0-9]*) fail "Xvfb wrote an unexpected display number: '$display'" ;;
esac

export DISPLAY=":$display" GDK_BACKEND=x11 NO_AT_BRIDGE=1
"$@"
status=$?
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
rm -rf "$work"
exit $status
