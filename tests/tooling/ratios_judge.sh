#!/usr/bin/env bash
# bench/ratios.sh judges a run's CSVs: every goal met gives status 0; a ratio over its goal (at
# any one size, for the goals that hold at every size), or a benchmark or a size the run lacks
# gives 1 and says which. Times in other units than ns count by their unit in the table of
# time per pixel.
# Usage: ratios_judge.sh RATIOS_SH WORK_FOLDER
set -uo pipefail
exec </dev/null  # no tool this test runs reads the terminal it was started from
ratios=$1
work=$2
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A CSV as Google Benchmark writes it, of the "name cpu_time unit" lines given on stdin: each
# becomes the median line of that benchmark. Lines starting with "turns" are left out.
csv() {
  printf 'name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,label,error_occurred,error_message\n'
  while read -r name time unit; do
    [ -n "$name" ] && [ "$name" != turns ] &&
      printf '"%s_mean",10,%s,%s,%s,,,,,\n"%s_median",10,%s,%s,%s,,,,,\n' \
        "$name" "$time" "$time" "$unit" "$name" "$time" "$time" "$unit"
  done
}

# The CSV of the benchmarks that take turns, of the "turns name ours_ns peer_ns ratio" lines on
# stdin, with their counters after the usual columns.
turns_csv() {
  printf 'name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,label,error_occurred,error_message,"ours_ns","peer_ns","ratio"\n'
  while read -r kind name ours peer ratio; do
    [ "$kind" = turns ] &&
      printf '"%s_mean",10,1,1,ms,,,,,,%s,%s,%s\n"%s_median",10,1,1,ms,,,,,,%s,%s,%s\n' \
        "$name" "$ours" "$peer" "$ratio" "$name" "$ours" "$peer" "$ratio"
  done
}

# Every benchmark the table reads: the turns at a ratio of 0.1; for the time per pixel, ours
# at 1 ns and what is set beside it at 10 ns at every size.
sizes='320/200 640/480 1024/768 2048/1536'
all_met() {
  for size in $sizes; do
    pixels=$((${size%/*} * ${size#*/}))
    for bench in BM_LoadImage_Bmp24 BM_LoadGif BM_ClearScreen BM_ScanOut; do
      echo "$bench/$size $pixels ns"
    done
    for bench in BM_Peer_SdlBmp24 BM_Floor_Bmp24 BM_Peer_Giflib BM_Peer_Memset BM_Peer_StreamingFill \
                 BM_Peer_Memcpy_Page; do
      echo "$bench/$size $((pixels * 10)) ns"
    done
    for bench in ClearScreen_Memset PieceFills_Memset LoadImage_Floor FloorOrder LoadGif_Giflib \
                 ScanOut_Memcpy; do
      echo "turns BM_Turns_$bench/$size 100 1000 0.1"
    done
  done
  for bench in FillBox_Memset/0/639 FillBox_Memset/20/619 MemsetRows_Memset RowsFill_Memset FillBox_RowsFill \
               VectorFill_Memset PutScanLine_Memcpy LoadImage8_Floor/1024/768 \
               ScanOut_Convert_640x480/8 ScanOut_Convert_640x480/16 LoadImage_Sdl/640/480 \
               LoadImage_Sdl_HostFile/640/480 LoadPcx8_SdlImage/640/480 \
               LoadPcx24_SdlImage/640/480; do
    echo "turns BM_Turns_$bench 100 1000 0.1"
  done
}

# The fixture's two files, NAME.csv and NAME.turns.csv, of the lines on stdin.
fixture() {
  local lines
  lines=$(cat)
  csv <<<"$lines" >"$work/$1.csv"
  turns_csv <<<"$lines" >"$work/$1.turns.csv"
}

judge() {  # judge NAME: runs the table on $work/NAME.csv; its output in $work/NAME.out
  bash "$ratios" --from "$work/$1.csv" >"$work/$1.out" 2>&1
}

all_met | fixture met
judge met
status=$?
[ $status -eq 0 ] || fail "every goal met: status $status"
grep -q 'NOT MET\|not measured' "$work/met.out" && fail "every goal met, yet: $(grep 'NOT\|not' "$work/met.out")"
# A goal on turns: their own ratio, the times from their counters.
grep -q '^ClearScreen 640x480x32 / memset of the page  *100\.0 ns  *1\.0 us   0\.10  <=1\.1 met' "$work/met.out" ||
  fail "ClearScreen's ratio from its turns: $(grep '^ClearScreen 640' "$work/met.out")"
[ "$(grep -c ' met$' "$work/met.out")" -eq 25 ] || fail "not 25 goals judged met: $(cat "$work/met.out")"
grep -q '^(no goal) memset of those 480 rows .* 0\.10$' "$work/met.out" ||
  fail "the line without a goal: $(grep 'no goal' "$work/met.out")"

# Each fault, alone, fails the table and is named. name | sed on the fixture | line expected
while IFS='|' read -r name edit expected; do
  [ -n "$name" ] || continue
  all_met | sed "$edit" | fixture "$name"
  judge "$name"
  status=$?
  [ $status -eq 1 ] || fail "$name: status $status, not 1"
  grep -q "$expected" "$work/$name.out" || fail "$name: no line matching '$expected' in: $(cat "$work/$name.out")"
  [ "$(grep -c 'NOT MET\|not measured' "$work/$name.out")" -eq 1 ] ||
    fail "$name: more than the one fault shown: $(grep 'NOT\|not' "$work/$name.out")"
done <<'CASES'
ratio over its goal|s/^turns BM_Turns_PutScanLine_Memcpy .*/turns BM_Turns_PutScanLine_Memcpy 105 100 1.05/|^PutScanLine 640x32 .* 1\.05  <=1\.0 NOT MET
ratio a little over its goal|s/^turns BM_Turns_LoadPcx8_SdlImage\/640\/480 .*/turns BM_Turns_LoadPcx8_SdlImage\/640\/480 201 1000 0.201/|^LoadPcx 8-bit .* NOT MET
one size over its goal|s/^turns BM_Turns_LoadGif_Giflib\/2048\/1536 .*/turns BM_Turns_LoadGif_Giflib\/2048\/1536 360 1000 0.36/|^LoadGif 2048x1536 .* 0\.36 <=0\.35 NOT MET
a floor's ratio at one size|s/^turns BM_Turns_LoadImage_Floor\/320\/200 .*/turns BM_Turns_LoadImage_Floor\/320\/200 100 80 1.2501/|^LoadImage BMP 24-bit 320x200 .* 1\.25 <=1\.25 NOT MET
a benchmark missing|/^turns BM_Turns_LoadImage_Sdl_HostFile/d|host file  *not measured
a size missing|/^turns BM_Turns_ScanOut_Memcpy\/320\/200 /d|^scan-out of a 320x200x32 page .* not measured
a depth missing|/^turns BM_Turns_ScanOut_Convert_640x480\/8 /d|^scan-out conversion of an 8-bit .* not measured
CASES

# A ratio of exactly its goal is within it.
all_met | sed 's/^turns BM_Turns_LoadImage_Floor\/2048\/1536 .*/turns BM_Turns_LoadImage_Floor\/2048\/1536 125 100 1.25/' |
  fixture edge
judge edge || fail "a ratio of 1.25 judged over its goal: $(grep '^LoadImage .* 2048x1536' "$work/edge.out")"

# A line without a goal that was not measured is shown so and fails nothing.
all_met | sed '/^turns BM_Turns_MemsetRows_Memset /d' | fixture no_evidence
judge no_evidence || fail "a line without a goal unmeasured failed the table: $(cat "$work/no_evidence.out")"
grep -q '^(no goal) memset of those 480 rows .* not measured' "$work/no_evidence.out" ||
  fail "the unmeasured line without a goal: $(grep 'no goal' "$work/no_evidence.out")"

# A time in us counts as a thousand ns: 307.2 us for 640x480 pixels is 1 ns a pixel, and ours
# over the 10 ns of what is beside it 0.10.
all_met | sed 's#^BM_LoadImage_Bmp24/640/480 .*#BM_LoadImage_Bmp24/640/480 307.2 us#' | fixture units
judge units || fail "a time in us failed the table: $(cat "$work/units.out")"
grep -q '^LoadImage BMP 24-bit  *1\.000 ns  *1\.000 ns ' "$work/units.out" &&
  grep -q '^  ours / bare conversion  *0\.10  *0\.10 ' "$work/units.out" ||
  fail "307.2 us for 640x480 pixels is not 1 ns a pixel: $(grep -A5 '^LoadImage BMP 24-bit  ' "$work/units.out")"

# Without the turns' file, every goal is unmeasured.
all_met | fixture no_turns
rm "$work/no_turns.turns.csv"
judge no_turns
status=$?
[ $status -eq 1 ] || fail "no turns: status $status, not 1"
[ "$(grep -c 'not measured' "$work/no_turns.out")" -eq 38 ] ||
  fail "no turns: not the 25 goals and the thirteen lines without one unmeasured: $(cat "$work/no_turns.out")"

[ $failures -eq 0 ] && echo "ratios table: every case as expected"
exit $((failures != 0))
