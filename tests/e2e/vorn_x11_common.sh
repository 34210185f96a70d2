# Shared by the vorn window tests: a private X display, the vorn window, clicks in mode
# pixels, and screenshots of the window compared with the slide bitmaps.
# Needs: Xvfb, xdotool, xwd, ImageMagick (convert, compare).

SKIP=77
VORN=$(realpath "$VORN")
pictures=$(realpath "$pictures")
for tool in Xvfb xdotool xwd convert compare; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit $SKIP; }
done

work=$(mktemp -d)
vorn_args=()
xvfb_pid=
vorn_pid=
cleanup() {
  [ -n "$vorn_pid" ] && kill "$vorn_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
  if declare -F extra_cleanup >/dev/null; then extra_cleanup; fi
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

# A display of our own: Xvfb picks a free number and writes it to the pipe.
start_display() {
  local fifo="$work/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local number
  read -r -t 20 number <"$fifo" || fail "Xvfb did not start"
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
  # Xvfb has no GPU: SDL's renderer draws through Mesa's llvmpipe, whose worker threads
  # ThreadSanitizer reports races in (inside Mesa, on machines with few processors). Drawing
  # on the calling thread keeps the reports to the kit's own threads.
  export LP_NUM_THREADS=0
  # The server answers before the test goes on.
  for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "Xvfb on $DISPLAY does not answer"
}

# The vorn window as it is mapped now. SDL may replace the window it first creates (to match
# the renderer's visual), so only a visible one counts, and it is looked up again when a
# request finds it gone.
find_window() {
  window=$(xdotool search --onlyvisible --name '^VORN$' 2>/dev/null | tail -n 1)
}

# Starts vorn (in the work folder, so screenshots land there, with the arguments in
# `vorn_args`) and finds its window. A start
# that found no display although the display answers is tried once more, with what vorn said
# shown in the log (seen once under ThreadSanitizer; the no-display path has its own test).
start_vorn() {
  start_vorn_once && return 0
  if grep -q 'no display available' "$work/vorn.out" && xdotool getdisplaygeometry >/dev/null 2>&1; then
    echo "note: vorn saw no display on the first start, trying again; it wrote:"
    cat "$work/vorn.out"
    wait "$vorn_pid" 2>/dev/null
    start_vorn_once && return 0
  fi
  echo "vorn wrote:"; cat "$work/vorn.out"
  fail "the vorn window did not open"
}

start_vorn_once() {
  # Under AddressSanitizer the window process is not checked for leaks: the X11 and D-Bus
  # libraries SDL loads (and unloads) leave allocations of their own that cannot be told
  # apart. The program's own code is leak-checked in-process by the headless tests.
  (cd "$work" && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
     exec "$VORN" "${vorn_args[@]}" >"$work/vorn.out" 2>&1) &
  vorn_pid=$!
  window=
  # Up to 60 s: under ThreadSanitizer on a loaded machine SDL's start alone takes seconds.
  for _ in $(seq 600); do
    find_window
    [ -n "$window" ] && break
    kill -0 "$vorn_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$window" ] || return 1
  local width
  width=$(xdotool getwindowgeometry "$window" | awk '/Geometry:/ {split($2, g, "x"); print g[1]}')
  scale=$((width / 640))
  [ "$scale" -ge 1 ] || fail "window width $width"
}

# Moves the pointer to mode pixel (x, y): the middle of that pixel's square in the window.
point_at() {
  xdotool mousemove --window "$window" $(($1 * scale + scale / 2)) $(($2 * scale + scale / 2))
}

# A click as a person makes one: press, hold a moment, release.
click_at() {
  point_at "$1" "$2"
  sleep 0.1
  xdotool mousedown 1
  sleep 0.15
  xdotool mouseup 1
}

# The window as 640x480 mode pixels, in $work/$1.png.
window_shot() {
  rm -f "$work/$1.png"
  xwd -id "$window" -silent >"$work/shot.xwd" 2>/dev/null &&
    convert xwd:"$work/shot.xwd" -sample 640x480! "$work/$1.png"
}

# Pixels of the window that differ from a bitmap.
differing_pixels() {
  window_shot "$2"
  if [ ! -f "$work/$2.png" ]; then echo 307200; return; fi  # no picture: all pixels differ
  compare -metric AE "$work/$2.png" "$1" null: 2>&1 |
    awk '{ if ($1 ~ /^[0-9.e+]+$/) print int($1); else print 307200 }'
}

# Waits until the window shows the bitmap (up to the 16x16 software cursor).
expect_picture() {
  local bitmap=$1 name=$2 diff
  for _ in $(seq 50); do
    xdotool getwindowname "$window" >/dev/null 2>&1 || find_window
    diff=$(differing_pixels "$bitmap" "$name")
    [ "$diff" -le 256 ] && { echo "ok: $name shown ($diff pixels under the cursor differ)"; return 0; }
    sleep 0.1
  done
  fail "$name: the window differs from $(basename "$bitmap") in $diff pixels"
}

# Waits for vorn to end; sets $status.
wait_for_end() {
  local seconds=$1
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$vorn_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$vorn_pid" 2>/dev/null && fail "vorn still runs after ${seconds}s"
  wait "$vorn_pid"
  status=$?
  vorn_pid=
}
