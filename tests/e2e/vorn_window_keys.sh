#!/usr/bin/env bash
# vorn --keys: Space, Enter, Right and Page Down press the button of the picture shown, one
# picture per key press, a key held down included; the closing wait then ends on the next key.
# Without --keys the same keys change nothing and the pictures take clicks.
# Usage: vorn_window_keys.sh VORN
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
VORN=$1
pictures="$(dirname "$VORN")/drive_c/VORN"
source "$(dirname "$0")/vorn_x11_common.sh"

# Presses a key (xdotool's name) in the window, held for $2 seconds.
press() {
  xdotool mousemove --window "$window" 20 20
  xdotool keydown "$1"
  sleep "${2:-0.05}"
  xdotool keyup "$1"
}

# The picture stays what it is for a moment: the press advanced one picture, not more.
stays() {
  sleep 0.7
  expect_picture "$1" "$2"
}

start_display

vorn_args=(--keys)
start_vorn
expect_picture "$pictures/VORN.BMP" title
press space 1.0                   # held for a second: the keyboard repeats it meanwhile
expect_picture "$pictures/G.BMP" "G after Space held down"
stays "$pictures/G.BMP" "still G: a key held down is one press"
press Return
expect_picture "$pictures/B.BMP" "B after Enter"
stays "$pictures/B.BMP" "still B"
press Right
expect_picture "$pictures/A.BMP" "A after Right"
stays "$pictures/A.BMP" "still A"
press Next                        # Page Down
expect_picture "$pictures/F.BMP" "F after Page Down"
press space                       # the last picture's button: the closing wait begins
sleep 1
kill -0 "$vorn_pid" 2>/dev/null || fail "the key that left the last picture ended the closing wait"
expect_picture "$pictures/F.BMP" "F during the closing wait"
press x
wait_for_end 3
[ "$status" -eq 0 ] || fail "vorn --keys ended with status $status"
echo "ok: a key after the last picture ended the closing wait; status 0"

vorn_args=()
start_vorn
expect_picture "$pictures/VORN.BMP" "title without --keys"
for key in space Return Right Next; do press "$key"; done
stays "$pictures/VORN.BMP" "still the title: without --keys the keys change nothing"
click_at 492 408
expect_picture "$pictures/G.BMP" "G after a click without --keys"
kill -TERM "$vorn_pid"
wait_for_end 3
echo "1 passed, 0 failed"
