#!/usr/bin/env bash
# Closing vorn's window (the window manager's close button) ends the program cleanly and at
# once: status 0, nothing left running, no error.
# Usage: vorn_window_close.sh VORN CLOSE-HELPER
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
VORN=$1
CLOSE=$2
pictures="$(dirname "$VORN")/drive_c/VORN"
source "$(dirname "$0")/vorn_x11_common.sh"

start_display
start_vorn
expect_picture "$pictures/VORN.BMP" title
"$CLOSE" "$window" || fail "could not ask the window to close"
wait_for_end 3
[ "$status" -eq 0 ] || fail "vorn ended with status $status after its window was closed"
if [ -s "$work/vorn.out" ]; then
  echo "vorn wrote:"; cat "$work/vorn.out"
  fail "vorn said something as its window closed"
fi
echo "ok: closing the window ended vorn with status 0"

# The same while the program is in the middle of the presentation.
start_vorn
expect_picture "$pictures/VORN.BMP" title
click_at 492 408
expect_picture "$pictures/G.BMP" G
"$CLOSE" "$window" || fail "could not ask the window to close"
wait_for_end 3
[ "$status" -eq 0 ] || fail "vorn ended with status $status after its window was closed at G"
echo "ok: closing the window at the second picture ended vorn with status 0"
echo "1 passed, 0 failed"
