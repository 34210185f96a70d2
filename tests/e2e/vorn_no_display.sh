#!/usr/bin/env bash
# Without a display vorn says so and ends with status 1.
# Usage: vorn_no_display.sh VORN
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$1" 2>&1)
status=$?
echo "$out"
[ "$status" -eq 1 ] || { echo "FAIL: status $status"; exit 1; }
case "$out" in
  *"no display available"*) ;;
  *) echo "FAIL: no message about the display"; exit 1 ;;
esac
echo "1 passed, 0 failed"
