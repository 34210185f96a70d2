#!/usr/bin/env bash
# vorn in a real window, three quick clicks on the title's button, sent at once: the first
# shows G, and the two made while G was still being drawn count for it no more than for the
# title: G stays (the button's middle lies in G's button too). The next click shows B.
# Usage: vorn_window_quick_clicks.sh VORN VORN_QUICK_CLICKS
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
VORN=$1
QUICK_CLICKS=$2
pictures="$(dirname "$VORN")/drive_c/VORN"
source "$(dirname "$0")/vorn_x11_common.sh"

start_display
start_vorn
expect_picture "$pictures/VORN.BMP" title
point_at 492 408
sleep 0.1
# Six button events in one flush: the window takes them in one batch, and drawing G takes
# milliseconds.
"$QUICK_CLICKS" "$window" $((492 * scale + scale / 2)) $((408 * scale + scale / 2)) 3 ||
  fail "the clicks were not sent"
expect_picture "$pictures/G.BMP" G
sleep 0.5
expect_picture "$pictures/G.BMP" G-a-moment-later
click_at 446 425
expect_picture "$pictures/B.BMP" B
echo "ok: quick clicks while G was drawn left G on screen; the next click showed B"
echo "1 passed, 0 failed"
