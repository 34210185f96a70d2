#!/usr/bin/env bash
# vorn's exit statuses in a real window: SIGTERM, SIGHUP and SIGINT end it with 128 + the
# signal, its window closed; closing the window while a failure message waits for its key
# keeps status 1; and the terminal line of a missing picture names the host folder it was
# looked for in.
# Usage: vorn_window_statuses.sh VORN CLOSE-HELPER
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
VORN=$1
CLOSE=$2
pictures="$(dirname "$VORN")/drive_c/VORN"
source "$(dirname "$0")/vorn_x11_common.sh"

start_display

for entry in TERM:143 HUP:129 INT:130; do
  signal=${entry%%:*}
  expected=${entry##*:}
  start_vorn
  expect_picture "$pictures/VORN.BMP" "title before SIG$signal"
  kill -"$signal" "$vorn_pid"
  wait_for_end 5
  [ "$status" -eq "$expected" ] || fail "SIG$signal: status $status, expected $expected"
  for _ in $(seq 20); do
    [ -z "$(xdotool search --name '^VORN$' 2>/dev/null)" ] && break
    sleep 0.1
  done
  [ -z "$(xdotool search --name '^VORN$' 2>/dev/null)" ] || fail "SIG$signal: the window stayed"
  echo "ok: SIG$signal ended vorn with status $status and closed its window"
done

# A folder whose title picture is there but not G.BMP: the first click shows "Unknown type."
# and waits for a key. Closing the window then still ends with the failure's status.
mkdir -p "$work/slides/VORN"
cp "$pictures/VORN.BMP" "$work/slides/VORN/"
vorn_args=(--drive-c "$work/slides")
start_vorn
expect_picture "$pictures/VORN.BMP" "title of the folder without G.BMP"
click_at 492 408
for _ in $(seq 50); do grep -q '^Unknown type\.$' "$work/vorn.out" && break; sleep 0.1; done
grep -q '^Unknown type\.$' "$work/vorn.out" || { cat "$work/vorn.out"; fail "no \"Unknown type.\""; }
line="C:\\VORN\\G.BMP: no such file in $work/slides/VORN"
grep -qxF "$line" "$work/vorn.out" || { cat "$work/vorn.out"; fail "no line '$line'"; }
echo "ok: the terminal says: $line"
sleep 0.5
kill -0 "$vorn_pid" 2>/dev/null || fail "vorn did not wait for a key after \"Unknown type.\""
"$CLOSE" "$window" || fail "could not ask the window to close"
wait_for_end 5
[ "$status" -eq 1 ] || fail "closing the window over \"Unknown type.\" gave status $status, not 1"
echo "ok: closing the window over \"Unknown type.\" keeps status 1"
echo "1 passed, 0 failed"
