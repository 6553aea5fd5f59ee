#!/usr/bin/env bash
# Runs a command with a private X server of its own (no window manager).
set -u
fifo_dir=$(mktemp -d)
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$fifo_dir/xvfb.log" 2>&1 &
xpid=$!
display=""
for _ in $(seq 1 300); do  # up to 30 s on a loaded machine
  if read -r -t 0.1 display <&3 && [ -n "$display" ]; then break; fi
done
if [ -z "$display" ]; then
  echo "Xvfb did not start" >&2; cat "$fifo_dir/xvfb.log" >&2; kill "$xpid" 2>/dev/null; exit 1
fi
export DISPLAY=":$display" GDK_BACKEND=x11 NO_AT_BRIDGE=1
"$@"
status=$?
kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null
rm -rf "$fifo_dir"
exit $status
