#!/usr/bin/env bash
# bench/render_vs_imagemagick.sh runs and judges: on a folder of four small pictures, one
# round against ImageMagick gives its five rows (four times, the PNGs' bytes) with a verdict
# each, and ends with 0 (every goal met) or 1 (one missed), never with a failure of its own.
#
#   render_vs_imagemagick_runs.sh BENCH_SCRIPT VORN_RENDER WORK_FOLDER
set -uo pipefail
bench=$1 render=$2 work=$3
rm -rf "$work"
mkdir -p "$work/pictures/sub"
convert=$(command -v convert-im6.q16 || command -v convert)
"$convert" -size 40x30 gradient:red-blue -compress none BMP3:"$work/pictures/A.BMP" </dev/null
"$convert" -size 33x17 plasma:fractal -colors 16 "$work/pictures/B.GIF" </dev/null
"$convert" -size 20x20 xc:green -colors 8 -type Palette PCX:"$work/pictures/sub/C.PCX" </dev/null
"$convert" -size 16x16 xc:navy -colors 4 -type Palette "$work/pictures/sub/D.ICO" </dev/null

output=$(RENDER=$render SETS=suites CORPUS="$work/pictures" WORK="$work/bench" ROUNDS=1 JOBS=2 \
  bash "$bench" </dev/null 2>&1)
status=$?
echo "$output"
failed=0
rows=$(grep -cE '^suites +(wall s|PNG bytes), .* <= [0-9.]+ +(met|NOT MET)$' <<<"$output")
[ "$rows" = 5 ] || { echo "FAIL: $rows rows judged, not 5"; failed=1; }
case $status in
  0 | 1) ;;
  *) echo "FAIL: exit status $status"; failed=1 ;;
esac
if [ "$status" = 1 ] && ! grep -q 'NOT MET$' <<<"$output"; then
  echo "FAIL: exit status 1 with every goal met"; failed=1
fi
if [ "$status" = 0 ] && grep -q 'NOT MET$' <<<"$output"; then
  echo "FAIL: exit status 0 with a goal missed"; failed=1
fi
rm -rf "$work"
exit $failed
