#!/usr/bin/env bash
# The web build's LoadImage of a bitmap against the native one, interleaved in one run:
# ROUNDS times (default 11) the native vorn-load-image-time and the WebAssembly one under node,
# each timing RUNS loads (default 300); prints the median of each side's medians and their
# ratio (web / native).
#   bench/web_load_ratio.sh [BITMAP] [ROUNDS] [RUNS]
# Needs build/vorn-load-image-time (cmake -B build -DVORN_BENCH=ON, target vorn-load-image-time)
# and build-web/page-bench/load_image_time.js (the web build's target load_image_time); WEB=DIR
# names another web build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bitmap="${1:-$root/build/drive_c/VORN/VORN.BMP}"
rounds="${2:-11}"
runs="${3:-300}"
native="$root/build/vorn-load-image-time"
web="${WEB:-$root/build-web}/page-bench/load_image_time.js"
for tool in "$native" "$web"; do
  [ -f "$tool" ] || { echo "missing $tool (see the top of $0)" >&2; exit 2; }
done
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
native_ms=() web_ms=()
for ((i = 0; i < rounds; ++i)); do
  native_ms+=("$("$native" "$bitmap" "$runs" | sed -E 's/.*median ([0-9.]+) ms.*/\1/')")
  web_ms+=("$(node "$web" "$bitmap" "$runs" | sed -E 's/.*median ([0-9.]+) ms.*/\1/')")
done
n=$(printf '%s\n' "${native_ms[@]}" | median)
w=$(printf '%s\n' "${web_ms[@]}" | median)
echo "LoadImage $(basename "$bitmap"), median of $rounds medians of $runs loads:"
echo "  native $n ms, web $w ms, web / native $(awk -v w="$w" -v n="$n" 'BEGIN { printf "%.2f", w / n }')"
