#!/usr/bin/env bash
# vorn's window keeps the picture's aspect ratio when resized or made full screen (black bars
# beside or above it), and clicks still land where the picture shows the button: the pointer
# is mapped back to mode pixels through the same scale.
# Usage: vorn_window_letterbox.sh VORN
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
VORN=$1
pictures="$(dirname "$VORN")/drive_c/VORN"
source "$(dirname "$0")/vorn_x11_common.sh"
# Full screen is the window manager's business on X11: a small one runs on the display.
command -v openbox >/dev/null || { echo "SKIP: openbox is not installed"; exit $SKIP; }
wm_pid=
extra_cleanup() { [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null; }

# The window's size in window pixels.
window_size() {
  xdotool getwindowgeometry "$window" | awk '/Geometry:/ {split($2, g, "x"); print g[1], g[2]}'
}

# Sets the frame's place in a window of w x h: the largest 4:3 rectangle, centred.
letterbox() {
  local w=$1 h=$2
  if [ $((w * 480)) -le $((h * 640)) ]; then vw=$w; vh=$((w * 480 / 640)); else vh=$h; vw=$((h * 640 / 480)); fi
  vx=$(((w - vw) / 2)); vy=$(((h - vh) / 2))
}

# A click at mode pixel (x, y) through the letterbox.
click_boxed() {
  xdotool mousemove --window "$window" $((vx + (2 * $1 + 1) * vw / 1280)) $((vy + (2 * $2 + 1) * vh / 960))
  sleep 0.1; xdotool mousedown 1; sleep 0.15; xdotool mouseup 1
}

# Waits until the letterboxed picture looks like the bitmap (compared at a quarter of its
# size, as the window's scale need not be whole) and the bars are black.
expect_boxed() {
  local bitmap=$1 name=$2 rmse w h
  read -r w h < <(window_size)
  for _ in $(seq 50); do
    xwd -id "$window" -silent | convert xwd:- "$work/$name-window.png"
    convert "$work/$name-window.png" -crop "${vw}x${vh}+${vx}+${vy}" +repage -resize 160x120! "$work/$name.png"
    convert "$bitmap" -resize 160x120! "$work/$name-ref.png"
    rmse=$(compare -metric RMSE "$work/$name.png" "$work/$name-ref.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
    if awk -v r="$rmse" 'BEGIN { exit !(r < 0.04) }'; then
      # The bars: one pixel left of (or above) the picture is black.
      if [ "$vx" -gt 0 ]; then bar=$(convert "$work/$name-window.png" -format '%[hex:p{0,'$((h / 2))'}]' info:);
      elif [ "$vy" -gt 0 ]; then bar=$(convert "$work/$name-window.png" -format '%[hex:p{'$((w / 2))',0}]' info:);
      else bar=000000; fi
      [ "${bar:0:6}" = 000000 ] || fail "$name: the bar beside the picture is $bar, not black"
      echo "ok: $name shown in ${w}x${h} at ${vw}x${vh}+${vx}+${vy} (RMSE $rmse)"
      return 0
    fi
    sleep 0.1
  done
  fail "$name: the letterboxed window differs from $(basename "$bitmap") (RMSE $rmse)"
}

start_display
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 0.5
start_vorn
read -r w h < <(window_size)
[ "$w $h" = "1280 960" ] || fail "the window opened at ${w}x${h}, not 1280x960 (scale 2 of 1280x1024)"
letterbox "$w" "$h"
expect_boxed "$pictures/VORN.BMP" title

# Wider than 4:3: bars left and right, scale 1.25.
xdotool windowsize "$window" 1000 600
for _ in $(seq 30); do read -r w h < <(window_size); [ "$w $h" = "1000 600" ] && break; sleep 0.1; done
letterbox "$w" "$h"
expect_boxed "$pictures/VORN.BMP" title-1000x600
click_boxed 492 408
expect_boxed "$pictures/G.BMP" G-1000x600

# Taller than 4:3: bars above and below.
xdotool windowsize "$window" 700 900
for _ in $(seq 30); do read -r w h < <(window_size); [ "$w $h" = "700 900" ] && break; sleep 0.1; done
letterbox "$w" "$h"
expect_boxed "$pictures/G.BMP" G-700x900
click_boxed 446 425
expect_boxed "$pictures/B.BMP" B-700x900

# Alt+Enter: full screen on the whole display, and back.
xdotool windowfocus "$window" 2>/dev/null
xdotool key alt+Return
for _ in $(seq 30); do read -r w h < <(window_size); [ "$w $h" = "1280 1024" ] && break; sleep 0.1; done
[ "$w $h" = "1280 1024" ] || fail "Alt+Enter left the window at ${w}x${h}"
letterbox "$w" "$h"
expect_boxed "$pictures/B.BMP" B-full-screen
click_boxed 355 357
expect_boxed "$pictures/A.BMP" A-full-screen
xdotool key alt+Return
for _ in $(seq 30); do read -r w h < <(window_size); [ "$w $h" != "1280 1024" ] && break; sleep 0.1; done
[ "$w $h" != "1280 1024" ] || fail "a second Alt+Enter did not leave full screen"
echo "ok: a second Alt+Enter left full screen (${w}x${h})"
kill -0 "$vorn_pid" 2>/dev/null || fail "vorn ended"
echo "1 passed, 0 failed"
