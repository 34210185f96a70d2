#!/usr/bin/env bash
# vorn's window carries the kit's own icon: the 64x64 picture vorn-slides drew at build time
# (ICON-SOURCE, the source it wrote), pixel for pixel in the window's _NET_WM_ICON.
# Usage: vorn_window_icon.sh VORN ICON-SOURCE
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
VORN=$1
ICON=$2
pictures="$(dirname "$VORN")/drive_c/VORN"
source "$(dirname "$0")/vorn_x11_common.sh"
command -v xprop >/dev/null || { echo "SKIP: xprop is not installed"; exit $SKIP; }

# The drawn icon: its 0xAARRGGBB words as decimal numbers, one a line.
grep -o '0x[0-9A-F]\{8\}' "$ICON" | while read -r word; do echo $((word)); done >"$work/drawn"
[ "$(wc -l <"$work/drawn")" -eq 4096 ] || fail "the icon source holds $(wc -l <"$work/drawn") pixels"
# A picture, not a blank square: see-through corners, an opaque middle, several colours.
[ "$(sed -n 1p "$work/drawn")" = 0 ] || fail "the icon's corner is not transparent"
[ $(($(sed -n "$((32 * 64 + 32))p" "$work/drawn") >> 24)) -eq 255 ] || fail "the icon's middle is not opaque"
colours=$(sort -u "$work/drawn" | wc -l)
[ "$colours" -ge 6 ] || fail "the icon has only $colours colours"

start_display
start_vorn
expect_picture "$pictures/VORN.BMP" title
xprop -id "$window" -notype -f _NET_WM_ICON 32c '=$0+\n' _NET_WM_ICON >"$work/property"
sed 's/^_NET_WM_ICON=//' "$work/property" | tr ',' '\n' | tr -d ' ' | sed '/^$/d' >"$work/shown"
[ "$(sed -n 1,2p "$work/shown" | tr '\n' ' ')" = "64 64 " ] ||
  fail "the window's icon is not 64x64: $(head -c 200 "$work/property")"
tail -n +3 "$work/shown" >"$work/shown-pixels"
cmp -s "$work/drawn" "$work/shown-pixels" || fail "the window's icon differs from the one drawn"
echo "ok: the window's icon is the 64x64 picture vorn-slides drew ($colours colours)"
echo "1 passed, 0 failed"
