#!/usr/bin/env bash
# The web build's LoadImage of a bitmap against the native one, interleaved in one run:
# ROUNDS times (default 11) the native vorn-load-image-time and the WebAssembly one under node,
# each timing RUNS loads (default 300) and as many bare conversions of the bitmap's pixels
# (their floor); prints the median of each side's medians and their ratio (web / native).
# Natively, where the web build's 128-bit lanes are built too (SIMDe), the conversion is also
# timed in those lanes by turns with the native ones: the median of the rounds' ratios is the
# floor the web build's lanes set, what the same code costs natively.
# Both sides run on one processor, CORE (default the last one): on a shared machine each
# processor has its own quiet and busy spells, and one side on a quiet processor against the
# other on a busy one would measure the processors.
#   bench/web_load_ratio.sh [BITMAP] [ROUNDS] [RUNS]
# Needs build/vorn-load-image-time (cmake -B build -DVORN_BENCH=ON, target vorn-load-image-time)
# and build-web/page-bench/load_image_time.js (the web build's target load_image_time); WEB=DIR
# names another web build folder, NATIVE=FILE another native vorn-load-image-time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bitmap="${1:-$root/build/drive_c/VORN/VORN.BMP}"
rounds="${2:-11}"
runs="${3:-300}"
native="${NATIVE:-$root/build/vorn-load-image-time}"
web="${WEB:-$root/build-web}/page-bench/load_image_time.js"
for tool in "$native" "$web"; do
  [ -f "$tool" ] || { echo "missing $tool (see the top of $0)" >&2; exit 2; }
done
core="${CORE:-$(($(nproc) - 1))}"
pin=()
command -v taskset >/dev/null && pin=(taskset -c "$core")
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for ((i = 0; i < rounds; ++i)); do
  "${pin[@]}" "$native" "$bitmap" "$runs" >>"$out/native"
  "${pin[@]}" node "$web" "$bitmap" "$runs" >>"$out/web"
done
# The medians of the lines starting with $2 in file $1, a line each, and their median.
values() { { grep "^$2" "$1" || true; } | sed -E 's/.*median ([0-9.]+) ms.*/\1/'; }
medians() { values "$1" "$2" | median; }
echo "$(basename "$bitmap"), median of $rounds medians of $runs runs each${pin:+, on processor $core}:"
for what in LoadImage "bare conversion"; do
  n=$(medians "$out/native" "$what")
  w=$(medians "$out/web" "$what")
  [ -n "$n" ] && [ -n "$w" ] || continue
  printf '  %-16s native %s ms, web %s ms, web / native %s\n' "$what" "$n" "$w" \
    "$(awk -v w="$w" -v n="$n" 'BEGIN { printf "%.2f", w / n }')"
done
# The floor: each native round's conversion in the web lanes over its conversion in its own.
floor=$(paste <(values "$out/native" "bare conversion") \
  <(values "$out/native" "conversion in the web lanes") | awk 'NF == 2 { print $2 / $1 }' | median)
[ -n "$floor" ] && printf '  floor            the web lanes natively / the native lanes %.2f (median of the rounds)\n' "$floor"
exit 0
