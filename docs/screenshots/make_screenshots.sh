#!/usr/bin/env bash
# Makes the pictures of the README and docs/ from a build: the five slides as vorn shows them (each bitmap
# loaded by the kit's own loader through vorn-render), vorn's window on the title picture
# (under a private Xvfb display), the questionnaire's first screen (vorntst in tmux), the
# web page on the title picture and both programs on a phone (taken by the browser tests, from
# build-web/).
# Usage: docs/screenshots/make_screenshots.sh [BUILD-DIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../../build}")

for slide in VORN G B A F; do
  "$build/vorn-render" "C:\\VORN\\$slide.BMP" "$here/slide_$slide.png"
done
echo "slides: $(ls "$here"/slide_*.png | wc -l) pictures"

# The questionnaire's first screen, as the terminal shows it.
session="vorn-shot-$$"
tmux new-session -d -s "$session" -x 80 -y 25 "$build/vorntst"
sleep 1
tmux capture-pane -p -t "$session" >"$here/vorntst_first_screen.txt"
tmux kill-session -t "$session" 2>/dev/null || true
convert -size 660x420 xc:black -font DejaVu-Sans-Mono -pointsize 13 -fill '#c0c0c0' \
  -annotate +10+18 "$(sed 's/ /\xc2\xa0/g' "$here/vorntst_first_screen.txt")" \
  "$here/vorntst_first_screen.png"  # no-break spaces: the title keeps its indent
echo "questionnaire: vorntst_first_screen.png"

# vorn's window on the title picture.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  set +e +o pipefail  # the window helpers test their own results
  VORN="$build/vorn"
  pictures="$build/drive_c/VORN"
  source "$here/../../tests/e2e/vorn_x11_common.sh"
  start_display
  start_vorn
  expect_picture "$pictures/VORN.BMP" title
  point_at 470 400
  sleep 0.5
  xwd -id "$window" -silent | convert xwd:- "$here/window_title.png"
  echo "window: window_title.png"
fi

# The web page on the title picture, as the browser test sees it (needs the web build).
page="$here/../../build-web/page"
if [ -f "$page/vorn.wasm" ] && command -v node >/dev/null; then
  VORN_SCREENSHOTS="$here" node "$here/../../tests/web/page_test.js" "$page" >/dev/null &&
    echo "web page: web_page.png"
  VORN_SCREENSHOTS="$here" node "$here/../../tests/web/phone_test.js" "$page" >/dev/null &&
    echo "phone: phone_vorntst.png, phone_vorn.png"
fi
