#!/usr/bin/env bash
# vorn --drive-c DIR presents the pictures of another folder: DIR (a relative name, with a
# blank in it) becomes drive C:, its names matched case-insensitively as DOS matched them.
# Usage: vorn_window_drive_c.sh VORN
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
VORN=$1
pictures="$(dirname "$VORN")/drive_c/VORN"
source "$(dirname "$0")/vorn_x11_common.sh"

# The user's own slides: the title is the B picture, the first rating the A picture.
mkdir -p "$work/my slides/vorn"
cp "$pictures/B.BMP" "$work/my slides/vorn/Vorn.bmp"
cp "$pictures/A.BMP" "$work/my slides/vorn/g.bmp"
for name in B A F; do cp "$pictures/$name.BMP" "$work/my slides/vorn/$name.BMP"; done

start_display
vorn_args=(--drive-c "my slides")
start_vorn
expect_picture "$pictures/B.BMP" "title from the folder given"
click_at 492 408
expect_picture "$pictures/A.BMP" "G from the folder given"
kill -TERM "$vorn_pid"
wait_for_end 3
echo "ok: vorn --drive-c showed the pictures of the folder given"
echo "1 passed, 0 failed"
