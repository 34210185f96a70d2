#!/usr/bin/env bash
# Without a display vorn says so, in one line of its own, and ends with status 1: with no
# runtime folder (where SDL's Wayland driver would make libwayland complain first) and with
# one that holds no compositor.
# Usage: vorn_no_display.sh VORN
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
failures=0
for folder in "" "$runtime"; do
  environment=(-u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR)
  [ -n "$folder" ] && environment+=(XDG_RUNTIME_DIR="$folder")
  out=$(env "${environment[@]}" "$1" 2>&1)
  status=$?
  echo "XDG_RUNTIME_DIR='$folder': $out"
  expected="vorn: cannot open a window: no display available (no X11 or Wayland display to open a window on)"
  if [ "$status" -ne 1 ]; then
    echo "FAIL: status $status"; failures=$((failures + 1))
  elif [ "$out" != "$expected" ]; then
    echo "FAIL: said something else than '$expected'"; failures=$((failures + 1))
  fi
done
echo "$((2 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
