#!/usr/bin/env bash
# Alt+Enter on a display without a window manager: the window itself covers the display with
# the picture centred in it (nobody else would make it full screen), and a second Alt+Enter
# puts it back where it was, the picture still centred and the buttons where they show.
# Usage: vorn_window_fullscreen_no_wm.sh VORN
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
VORN=$1
pictures="$(dirname "$VORN")/drive_c/VORN"
source "$(dirname "$0")/vorn_x11_common.sh"

# The window's place on the screen: "X Y WIDTH HEIGHT".
placement() {
  xwininfo -id "$window" 2>/dev/null | awk '/Absolute upper-left X/ {x = $NF}
    /Absolute upper-left Y/ {y = $NF} /Width:/ {w = $NF} /Height:/ {h = $NF}
    END {print x, y, w, h}'
}

# Waits until the window stands at "X Y WIDTH HEIGHT".
expect_placement() {
  local want=$1 what=$2 got
  for _ in $(seq 50); do
    got=$(placement)
    [ "$got" = "$want" ] && { echo "ok: $what: the window at $got"; return 0; }
    sleep 0.1
  done
  fail "$what: the window stands at '$got', not '$want'"
}

# Waits until the screen shows the bitmap at twice its size with its top-left corner at
# (0, Y) (up to the software cursor), and black above it.
expect_on_screen() {
  local bitmap=$1 y=$2 what=$3 diff
  convert "$bitmap" -sample 1280x960! "$work/ref.png"
  for _ in $(seq 50); do
    xwd -root -silent 2>/dev/null | convert xwd:- "$work/screen.png"
    convert "$work/screen.png" -crop "1280x960+0+$y" +repage "$work/crop.png"
    diff=$(compare -metric AE "$work/crop.png" "$work/ref.png" null: 2>&1 | awk '{print int($1)}')
    if [ "$diff" -le 1024 ]; then
      if [ "$y" -gt 0 ]; then
        bar=$(convert "$work/screen.png" -format '%[hex:p{640,'$((y / 2))'}]' info:)
        [ "${bar:0:6}" = 000000 ] || fail "$what: above the picture the screen is $bar, not black"
      fi
      echo "ok: $what: the picture at (0, $y), centred ($diff pixels under the cursor differ)"
      return 0
    fi
    sleep 0.1
  done
  fail "$what: the screen at (0, $y) differs from $(basename "$bitmap") in $diff pixels"
}

start_display
start_vorn
expect_picture "$pictures/VORN.BMP" title
expect_placement "0 32 1280 960" "opened"
expect_on_screen "$pictures/VORN.BMP" 32 "opened"

xdotool mousemove 640 512
xdotool key alt+Return
expect_placement "0 0 1280 1024" "Alt+Enter"
expect_on_screen "$pictures/VORN.BMP" 32 "full screen"
xdotool key alt+Return
expect_placement "0 32 1280 960" "a second Alt+Enter"
expect_on_screen "$pictures/VORN.BMP" 32 "back in the window"
find_window
click_at 492 408
expect_picture "$pictures/G.BMP" "G after full screen"
echo "1 passed, 0 failed"
