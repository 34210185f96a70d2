#!/usr/bin/env bash
# bench/ratios.sh judges a run's CSV: every goal met gives status 0; a ratio over its goal (at
# any one size, for the goals that hold at every size), or a benchmark or a size the run lacks
# gives 1 and says which. Times in other units than ns count by their unit.
# Usage: ratios_judge.sh RATIOS_SH WORK_FOLDER
set -uo pipefail
ratios=$1
work=$2
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A CSV as Google Benchmark writes it, of "name cpu_time unit" lines given on stdin: each
# becomes the median line of that benchmark.
csv() {
  printf 'name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,label,error_occurred,error_message\n'
  while read -r name time unit; do
    [ -n "$name" ] && printf '"%s_mean",10,%s,%s,%s,,,,,\n"%s_median",10,%s,%s,%s,,,,,\n' \
      "$name" "$time" "$time" "$unit" "$name" "$time" "$time" "$unit"
  done
}

# Every benchmark the table reads: ours at a tenth of its peer, and the same time per pixel
# (1 ns, 2 ns for the peers) at every size.
sizes='320/200 640/480 1024/768 2048/1536'
all_met() {
  echo "BM_ClearScreen/640/480 307.2 us"
  echo "BM_FillBox/640/480 1000 ns"
  echo "BM_FillBox_600x480 1000 ns"
  for bits in 8 16 32; do echo "BM_ScanOut_Convert_640x480/$bits 1 ms"; done
  echo "BM_PutScanLine_640x32 1 ns"
  echo "BM_Peer_Memcpy_2560 10 ns"
  echo "BM_LoadImage_Bmp24_HostFile/640/480 1 us"
  echo "BM_Peer_SdlBmp24_HostFile/640/480 10 us"
  for work in LoadPcx8 LoadPcx24; do
    echo "BM_$work/640/480 1 ms"
    echo "BM_Peer_Sdl${work#Load}/640/480 10 ms"
  done
  for size in $sizes; do
    pixels=$((${size%/*} * ${size#*/}))
    for bench in BM_LoadImage_Bmp24 BM_LoadGif BM_ClearScreen BM_ScanOut; do
      [ "$bench/$size" = BM_ClearScreen/640/480 ] || echo "$bench/$size $pixels ns"
    done
    for bench in BM_Peer_SdlBmp24 BM_Floor_Bmp24 BM_Peer_Giflib BM_Peer_Memset BM_Peer_StreamingFill \
                 BM_Peer_Memcpy_Page; do
      echo "$bench/$size $((pixels * 10)) ns"
    done
  done
}

judge() {  # judge NAME: runs the table on $work/NAME.csv; its output in $work/NAME.out
  bash "$ratios" --from "$work/$1.csv" >"$work/$1.out" 2>&1
}

all_met | csv >"$work/met.csv"
judge met
status=$?
[ $status -eq 0 ] || fail "every goal met: status $status"
grep -q 'NOT MET\|not measured' "$work/met.out" && fail "every goal met, yet: $(grep 'NOT\|not' "$work/met.out")"
# 307.2 us against 10 ns a pixel times 307,200 pixels.
grep -q '^ClearScreen 640x480x32 / memset of the page .* 0\.10  <=1\.1 met' "$work/met.out" ||
  fail "ClearScreen's ratio, from us beside ns: $(grep '^ClearScreen 640' "$work/met.out")"
[ "$(grep -c ' met$' "$work/met.out")" -eq 25 ] || fail "not 25 goals judged met: $(cat "$work/met.out")"

# Each fault, alone, fails the table and is named. name | sed on the fixture | line expected
while IFS='|' read -r name edit expected; do
  [ -n "$name" ] || continue
  all_met | sed "$edit" | csv >"$work/$name.csv"
  judge "$name"
  status=$?
  [ $status -eq 1 ] || fail "$name: status $status, not 1"
  grep -q "$expected" "$work/$name.out" || fail "$name: no line matching '$expected' in: $(cat "$work/$name.out")"
  [ "$(grep -c 'NOT MET\|not measured' "$work/$name.out")" -eq 1 ] ||
    fail "$name: more than the one fault shown: $(grep 'NOT\|not' "$work/$name.out")"
done <<'EOF'
ratio over its goal|s/^BM_PutScanLine_640x32 1 ns/BM_PutScanLine_640x32 10.5 ns/|^PutScanLine 640x32 .* 1\.05  <=1\.0 NOT MET
ratio a little over its goal|s/^BM_LoadPcx8\/640\/480 1 ms/BM_LoadPcx8\/640\/480 2.01 ms/|^LoadPcx 8-bit .* NOT MET
one size over its goal|s/^BM_LoadGif\/2048\/1536 .*/BM_LoadGif\/2048\/1536 11324620.8 ns/|^LoadGif 2048x1536 .* 0\.36 <=0\.35 NOT MET
a floor's ratio at one size|s/^BM_Floor_Bmp24\/320\/200 .*/BM_Floor_Bmp24\/320\/200 51000 ns/|^LoadImage BMP 24-bit 320x200 .* 1\.25 <=1\.25 NOT MET
a benchmark missing|/^BM_Peer_SdlBmp24_HostFile/d|host file  *not measured
a size missing|/^BM_ScanOut\/320\/200 /d|^scan-out of a 320x200x32 page .* not measured
a depth missing|/^BM_ScanOut_Convert_640x480\/8 /d|^scan-out conversion of an 8-bit .* not measured
EOF

# A ratio of exactly its goal is within it.
all_met | sed 's/^BM_Floor_Bmp24\/2048\/1536 .*/BM_Floor_Bmp24\/2048\/1536 2516582.4 ns/' | csv >"$work/edge.csv"
judge edge || fail "a ratio of 1.25 judged over its goal: $(grep '^LoadImage .* 2048x1536' "$work/edge.out")"

[ $failures -eq 0 ] && echo "ratios table: every case as expected"
exit $((failures != 0))
