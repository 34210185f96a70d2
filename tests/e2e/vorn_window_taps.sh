#!/usr/bin/env bash
# vorn in a real window, advanced by taps: press and release sent back to back with no time
# between them, as a touchpad's tap-to-click sends them. Each tap on a button advances
# exactly one picture.
# Usage: vorn_window_taps.sh VORN
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
VORN=$1
pictures="$(dirname "$VORN")/drive_c/VORN"
source "$(dirname "$0")/vorn_x11_common.sh"

tap_at() {
  point_at "$1" "$2"
  sleep 0.1
  xdotool click 1
}

start_display
start_vorn
expect_picture "$pictures/VORN.BMP" title
tap_at 492 408
expect_picture "$pictures/G.BMP" G
tap_at 446 425
expect_picture "$pictures/B.BMP" B
tap_at 355 357
expect_picture "$pictures/A.BMP" A
tap_at 337 412
expect_picture "$pictures/F.BMP" F
tap_at 451 364
sleep 0.5
kill -0 "$vorn_pid" 2>/dev/null || fail "vorn ended before the closing wait was over"
xdotool key space
wait_for_end 3
[ "$status" -eq 0 ] || fail "vorn ended with status $status"
echo "ok: five taps walked through the presentation; status 0"
echo "1 passed, 0 failed"
