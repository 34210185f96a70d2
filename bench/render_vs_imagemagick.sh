#!/usr/bin/env bash
# vorn-render against ImageMagick, by turns on the same folders: the public test suites (every
# .bmp, .ico, .cur, .pcx and .gif file of ../shared/corpus) and the generated pictures of
# bench/render_pictures.sh (2,000 files). ImageMagick's side is what a user would run instead:
# `convert F OUT/F.png` once per file, one after another and JOBS at once (xargs -P); the
# vorn-render side is one batch, `-j 1` and `-j JOBS`, with --fit and with the whole screen.
# Each round runs every side once, in turn, and each side counts its fastest round.
#
# Goals, judged per folder:
#   wall time with --fit               <= 0.2 x ImageMagick's, serial and with JOBS at once
#   wall time with the whole screen    <= 1.0 x ImageMagick's, serial and with JOBS at once
#   the PNGs' bytes with --fit         <= 1.0 x ImageMagick's for the same pixels (each of
#                                         vorn-render's PNGs written again by convert)
#
#   bench/render_vs_imagemagick.sh
#   ROUNDS=1 FILES=500 SETS=generated bench/render_vs_imagemagick.sh
#   RENDER=build/vorn-render SETS=suites CORPUS=some/folder bench/render_vs_imagemagick.sh
#
# RENDER names a vorn-render to use instead of building build-bench/vorn-render; WORK the
# folder of the pictures and outputs (default build-bench/render_vs_imagemagick); IMAGEMAGICK
# the convert to run (default: Debian's convert-im6.q16, else convert on the PATH); JOBS the
# processes at once (default: the processors). Exit status 0 when every goal is met, 1 when
# one is missed, 2 when the benchmark cannot run.
set -euo pipefail
cd "$(dirname "$0")/.."

processors=$(nproc)
jobs=${JOBS:-$processors}
files=${FILES:-2000}
rounds=${ROUNDS:-3}
sets=${SETS:-"suites generated"}
corpus=${CORPUS:-../shared/corpus}
work=${WORK:-$PWD/build-bench/render_vs_imagemagick}
convert=${IMAGEMAGICK:-$(command -v convert-im6.q16 || command -v convert || true)}
[ -n "$convert" ] && "$convert" -version 2>/dev/null | grep -q ImageMagick ||
  { echo "no ImageMagick convert (set IMAGEMAGICK)" >&2; exit 2; }

if [ -n "${RENDER:-}" ]; then
  render=$RENDER
else
  scripts/install-deps.sh test
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVORN_BENCH=ON -DVORN_TESTS=OFF >/dev/null
  cmake --build build-bench -j "${VORN_JOBS:-4}" --target vorn-render >/dev/null
  render=build-bench/vorn-render
fi
mkdir -p "$work"

# The value of an arithmetic expression, in the format given (default %.6f).
calc() { awk "BEGIN { printf \"${2:-%.6f}\", ($1) }"; }
now() { date +%s.%N; }
# The bytes of the PNGs below a folder.
png_bytes() { find "$1" -type f -name '*.png' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'; }

# The pictures of a set, listed relative to its folder one a line (the suites' names and ours
# hold no line break), into $work/SET.list.
list_set() {
  local set=$1 root=$2
  (cd "$root" && find . -type f \( -iname '*.bmp' -o -iname '*.ico' -o -iname '*.cur' \
    -o -iname '*.pcx' -o -iname '*.gif' \) -printf '%P\n') >"$work/$set.list"
}

# For every file F of list $1 (below folder $2): the lines $2/F and $3/F$4, and the folders
# of $3 made. What xargs -n 2 hands to convert.
pairs() {
  (mkdir -p "$3" && cd "$3" && sed -n 's|/[^/]*$||p' "$1" | sort -u | xargs -r -d '\n' mkdir -p)
  awk -v from="$2" -v to="$3" -v suffix="$4" '{ print from "/" $0; print to "/" $0 suffix }' "$1"
}

# ImageMagick over a set: convert ROOT/F OUT/F.png for every F, $1 at once. Prints seconds.
imagemagick() {
  local at_once=$1 set=$2 root=$3 out=$work/$2.im
  rm -rf "$out"
  pairs "$work/$set.list" "$root" "$out" .png >"$work/$set.pairs"
  local start end
  start=$(now)
  xargs -d '\n' -n 2 -P "$at_once" -a "$work/$set.pairs" "$convert" </dev/null >/dev/null 2>&1 ||
    true
  end=$(now)
  calc "$end - $start"
}

# vorn-render over a set: one batch with $1 workers and the options after. Prints seconds.
vorn() {
  local at_once=$1 set=$2 root=$3 out=$work/$2.vorn
  shift 3
  rm -rf "$out"
  local start end summary
  start=$(now)
  summary=$("$render" -j "$at_once" "$@" --out "$out" "$root" </dev/null 2>/dev/null) || true
  end=$(now)
  local count
  count=$(wc -l <"$work/$set.list")
  case "$summary" in
    "$count files:"*) ;;
    *) echo "vorn-render over $set took not its $count files: '$summary'" >&2; exit 2 ;;
  esac
  calc "$end - $start"
}

declare -A best
measure() {  # measure NAME COMMAND...: the command's seconds, the fastest kept under NAME
  local seconds
  seconds=$("${@:2}")
  if [ -z "${best[$1]:-}" ] || [ "$(calc "$seconds < ${best[$1]}" %d)" = 1 ]; then
    best[$1]=$seconds
  fi
}

echo "ImageMagick: $convert ($("$convert" -version | head -1 | cut -d' ' -f2-3)); vorn-render: $render; $jobs at once"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A roots
for set in $sets; do
  case $set in
    suites) roots[$set]=$corpus ;;
    generated)
      bench/render_pictures.sh "$work/generated" "$files" "$convert" "$render"
      roots[$set]=$work/generated/in ;;
    *) echo "no such set: $set (suites, generated)" >&2; exit 2 ;;
  esac
  [ -d "${roots[$set]}" ] || { echo "$set: no folder ${roots[$set]}" >&2; exit 2; }
  list_set "$set" "${roots[$set]}"
done
for ((round = 1; round <= rounds; ++round)); do
  for set in $sets; do
    root=${roots[$set]}
    measure "$set im 1" imagemagick 1 "$set" "$root"
    measure "$set vorn 1 fit" vorn 1 "$set" "$root" --fit
    measure "$set vorn 1 screen" vorn 1 "$set" "$root"
    measure "$set im $jobs" imagemagick "$jobs" "$set" "$root"
    measure "$set vorn $jobs screen" vorn "$jobs" "$set" "$root"
    measure "$set vorn $jobs fit" vorn "$jobs" "$set" "$root" --fit
    echo "round $round, $set: done"
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

met=1
printf '%-10s %-34s %12s %12s %7s %6s  %s\n' set measure vorn-render ImageMagick ratio goal verdict
row() {  # row SET MEASURE VORN IM GOAL UNIT
  local ratio verdict=met
  [ "$(calc "$4 > 0" %d)" = 1 ] || { echo "$1: $2: nothing measured for ImageMagick" >&2; exit 2; }
  ratio=$(calc "$3 / $4" %.3f)
  if [ "$(calc "$ratio <= $5" %d)" != 1 ]; then verdict="NOT MET"; met=0; fi
  printf '%-10s %-34s %12s %12s %7s %6s  %s\n' "$1" "$2" "$(printf "$6" "$3")" \
    "$(printf "$6" "$4")" "$ratio" "<= $5" "$verdict"
}
for set in $sets; do
  row "$set" "wall s, --fit, serial" "${best[$set vorn 1 fit]}" "${best[$set im 1]}" 0.2 %.3f
  row "$set" "wall s, --fit, $jobs at once" "${best[$set vorn $jobs fit]}" "${best[$set im $jobs]}" 0.2 %.3f
  row "$set" "wall s, whole screen, serial" "${best[$set vorn 1 screen]}" "${best[$set im 1]}" 1.0 %.3f
  row "$set" "wall s, whole screen, $jobs at once" "${best[$set vorn $jobs screen]}" \
    "${best[$set im $jobs]}" 1.0 %.3f
  # The last run was --fit: its PNGs, each written again by ImageMagick from the same pixels.
  out=$work/$set.vorn same=$work/$set.same
  rm -rf "$same"
  (cd "$out" && find . -type f -name '*.png' -printf '%P\n') >"$work/$set.pngs"
  pairs "$work/$set.pngs" "$out" "$same" "" >"$work/$set.same-pairs"
  xargs -d '\n' -n 2 -P "$jobs" -a "$work/$set.same-pairs" "$convert" </dev/null >/dev/null 2>&1 ||
    true
  row "$set" "PNG bytes, --fit, same pixels" "$(png_bytes "$out")" "$(png_bytes "$same")" 1.0 %d
done
[ "$met" = 1 ] || exit 1
