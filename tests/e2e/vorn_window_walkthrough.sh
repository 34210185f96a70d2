#!/usr/bin/env bash
# vorn in a real window: the title picture opens; a click beside the button changes nothing;
# clicks on the five buttons walk through G, B, A and F into the closing wait; F12 saves the
# frame as a PNG in the folder vorn was started from and says its full path; a key ends the
# program with status 0. Every stage's window is compared
# with its bitmap.
# Usage: vorn_window_walkthrough.sh VORN
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
VORN=$1
pictures="$(dirname "$VORN")/drive_c/VORN"
source "$(dirname "$0")/vorn_x11_common.sh"

start_display
start_vorn
expect_picture "$pictures/VORN.BMP" title

# Beside the button (just left of stage 1's left limit, and far off) nothing happens.
click_at 382 408
click_at 100 100
sleep 0.5
expect_picture "$pictures/VORN.BMP" title-after-outside-clicks

# The middle of each button.
click_at 492 408
expect_picture "$pictures/G.BMP" G
click_at 446 425
expect_picture "$pictures/B.BMP" B
click_at 355 357
expect_picture "$pictures/A.BMP" A
click_at 337 412
expect_picture "$pictures/F.BMP" F
click_at 451 364

# The closing wait: the last picture stays; clicks do not end it.
sleep 1
kill -0 "$vorn_pid" 2>/dev/null || fail "vorn ended before the closing wait was over"
click_at 451 364
expect_picture "$pictures/F.BMP" closing-wait

# F12: a PNG of the visible frame in the current folder.
xdotool windowfocus "$window" 2>/dev/null
xdotool key F12
for _ in $(seq 30); do [ -f "$work/vorn-1.png" ] && break; sleep 0.1; done
[ -f "$work/vorn-1.png" ] || fail "F12 wrote no screenshot"
size=$(identify -format '%wx%h' "$work/vorn-1.png")
[ "$size" = 640x480 ] || fail "the screenshot is $size"
diff=$(compare -metric AE "$work/vorn-1.png" "$pictures/F.BMP" null: 2>&1 | awk '{print int($1)}')
[ "$diff" -le 256 ] || fail "the F12 screenshot differs from F.BMP in $diff pixels"
echo "ok: F12 screenshot ($diff pixels under the cursor differ)"
# In the folder vorn was started from, and its full path said on the terminal.
saved="Screenshot saved: $(cd "$work" && pwd -P)/vorn-1.png"
grep -qxF "$saved" "$work/vorn.out" || { cat "$work/vorn.out"; fail "vorn did not say '$saved'"; }
echo "ok: $saved"
kill -0 "$vorn_pid" 2>/dev/null || fail "vorn ended on F12"

# A key ends the wait at once.
xdotool key space
wait_for_end 3
[ "$status" -eq 0 ] || fail "vorn ended with status $status"
echo "ok: a key ended the closing wait; status 0"
echo "1 passed, 0 failed"
