#!/usr/bin/env bash
# Measures the CPU that vorn uses while a slide waits for its click: user + system time from
# /proc/<pid>/stat over 10 seconds, as a share of one core, under a private Xvfb display.
# A measurement, run by hand: tests/e2e/vorn_idle_cpu.sh build/vorn
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
VORN=$1
pictures="$(dirname "$VORN")/drive_c/VORN"
source "$(dirname "$0")/vorn_x11_common.sh"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$vorn_pid/stat"; }

start_display
start_vorn
expect_picture "$pictures/VORN.BMP" title
point_at 100 100
sleep 1
hz=$(getconf CLK_TCK)
for stage in title G; do
  before=$(cpu_ticks)
  sleep 10
  after=$(cpu_ticks)
  awk -v t=$((after - before)) -v hz="$hz" -v s="$stage" \
    'BEGIN { printf "%s waiting: %d ticks in 10 s = %.2f%% of one core\n", s, t, 100 * t / (10 * hz) }'
  if [ "$stage" = title ]; then
    click_at 492 408
    expect_picture "$pictures/G.BMP" G
    point_at 100 100
    sleep 1
  fi
done
