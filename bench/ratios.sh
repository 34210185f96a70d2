#!/usr/bin/env bash
# Runs the benchmarks once and prints each ratio of ours to its peer beside its goal, then
# the time per pixel across sizes. Ratios within one run are what count on a machine shared
# with other work; the absolute times are shown only for orientation.
#
# Every goal is judged on a benchmark that takes turns (BM_Turns_*, bench::TakeTurns): ours
# and its floor (memset, memcpy, the bare conversion) or its peer library (SDL, SDL_image,
# giflib) by turns of about 20 ms in one benchmark, the median of their ratio over 10
# repetitions. The other benchmarks run in one more run, the median of 10 repetitions,
# randomly interleaved; the table of time per pixel comes from it.
#
#   bench/ratios.sh                 build in build-bench (Release) and run
#   REPETITIONS=5 bench/ratios.sh   fewer repetitions
#   bench/ratios.sh --from FILE     print the table of an earlier run's CSV (each run keeps
#                                   its own in build-bench/ratios.csv, the turns' beside it in
#                                   ratios.turns.csv, the logs in ratios.log)
#
# Exit status 0 when every goal is met, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

csv=build-bench/ratios.csv
if [ "${1:-}" = --from ]; then
  csv=$2
else
  scripts/install-deps.sh test
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVORN_BENCH=ON -DVORN_TESTS=OFF >/dev/null
  cmake --build build-bench -j 6 --target vorn_bench >/dev/null
  : >build-bench/ratios.log
  # The turns report counters of their own, which one CSV file can only hold for all of its
  # benchmarks: they run apart.
  for part in -BM_Turns BM_Turns; do
    out=$csv
    [ "$part" = BM_Turns ] && out=${csv%.csv}.turns.csv
    build-bench/vorn_bench --benchmark_filter="$part" --benchmark_repetitions="${REPETITIONS:-10}" \
      --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
      --benchmark_out="$out" --benchmark_out_format=csv >>build-bench/ratios.log 2>&1 ||
      { cat build-bench/ratios.log >&2; exit 1; }
  done
fi
turns_csv=${csv%.csv}.turns.csv
[ -f "$turns_csv" ] || turns_csv=/dev/null

# The goals: maximum ratio | what is compared | the benchmark that takes turns of both (a
# memory floor moves the same bytes with no file layer and no window). A goal with @ in it holds at every size of the scaling
# table: @ stands for the size (640/480 in benchmark names, 640x480 in what is compared). A
# line whose maximum is - is shown beside the goals, not judged.
goals='
1.1|ClearScreen @x32 / memset of the page|BM_Turns_ClearScreen_Memset/@
-|(no goal) our fill of @x32 in 64 KB pieces, no window / memset|BM_Turns_PieceFills_Memset/@
1.2|FillBox 640x480x32 / memset of the page|BM_Turns_FillBox_Memset/0/639
1.2|FillBox 600x480 on 640x480x32 / memset of the whole page|BM_Turns_FillBox_Memset/20/619
-|(no goal) memset of those 480 rows / memset of the whole page|BM_Turns_MemsetRows_Memset
-|(no goal) our fill of those rows, no window / memset of the page|BM_Turns_RowsFill_Memset
-|(no goal) FillBox 600x480 / our fill of its rows, no window|BM_Turns_FillBox_RowsFill
-|(no goal) our vector stores of the whole page in one run / memset of the page|BM_Turns_VectorFill_Memset
1.0|PutScanLine 640x32 / memcpy of the row|BM_Turns_PutScanLine_Memcpy
1.25|LoadImage BMP 24-bit @ onto x32 / its bare conversion|BM_Turns_LoadImage_Floor/@
-|(no goal) that conversion with the rows in screen order / in file order, @|BM_Turns_FloorOrder/@
-|(no goal) LoadImage BMP 8-bit 1024x768 onto x32 / its bare conversion|BM_Turns_LoadImage8_Floor/1024/768
0.3|LoadImage BMP 24-bit 640x480 onto x32 / SDL, from memory|BM_Turns_LoadImage_Sdl/640/480
0.3|LoadImage BMP 24-bit 640x480 onto x32 / SDL, host file|BM_Turns_LoadImage_Sdl_HostFile/640/480
0.35|LoadGif @ / giflib decode alone|BM_Turns_LoadGif_Giflib/@
0.2|LoadPcx 8-bit 640x480 / SDL_image|BM_Turns_LoadPcx8_SdlImage/640/480
0.2|LoadPcx 24-bit 640x480 / SDL_image|BM_Turns_LoadPcx24_SdlImage/640/480
1.1|scan-out of a @x32 page / memcpy of the page|BM_Turns_ScanOut_Memcpy/@
2.0|scan-out conversion of an 8-bit 640x480 page / of a 32-bit one|BM_Turns_ScanOut_Convert_640x480/8
1.5|scan-out conversion of a 16-bit 640x480 page / of a 32-bit one|BM_Turns_ScanOut_Convert_640x480/16
'
# The scaling table, for the reading of the goals above: what | our benchmark | what it is
# set beside, as name:benchmark pairs separated by commas. It shows the time per pixel of ours
# and of each benchmark beside it at every size, and ours over it: how much the caches alone
# make the time per pixel vary on this machine (memset, memcpy, the bare conversion), and
# that ours follows the floor. Streaming stores fill at main memory's speed at every size:
# flat, and slower at every size.
scaling='
LoadImage BMP 24-bit|BM_LoadImage_Bmp24|SDL:BM_Peer_SdlBmp24,bare conversion:BM_Floor_Bmp24
LoadGif|BM_LoadGif|giflib:BM_Peer_Giflib
ClearScreen|BM_ClearScreen|memset:BM_Peer_Memset,streaming stores:BM_Peer_StreamingFill
scan-out|BM_ScanOut|memcpy:BM_Peer_Memcpy_Page
'
sizes='320/200 640/480 1024/768 2048/1536'

awk -F, -v goals="$goals" -v scaling="$scaling" -v sizes="$sizes" -v turns="$turns_csv" '
  function unquote(s) { gsub(/"/, "", s); return s }
  function ns(v, unit) {
    return v * (unit == "us" ? 1e3 : unit == "ms" ? 1e6 : unit == "s" ? 1e9 : 1)
  }
  function shown(t) {
    return t >= 1e6 ? sprintf("%.2f ms", t / 1e6) : t >= 1e3 ? sprintf("%.1f us", t / 1e3) \
                    : sprintf("%.1f ns", t)
  }
  # The file of the turns: their counters, found by the names in its header.
  FILENAME == turns && /^"?name"?,/ {
    for (c = 1; c <= NF; ++c) column[unquote($c)] = c
    next
  }
  FILENAME == turns && $1 ~ /_median"?$/ {
    name = unquote($1); sub(/_median$/, "", name)
    turn_ours[name] = $column["ours_ns"]; turn_peer[name] = $column["peer_ns"]
    turn_ratio[name] = $column["ratio"]
    next
  }
  FILENAME != turns && $1 ~ /_median"?$/ {
    name = unquote($1); sub(/_median$/, "", name)
    time[name] = ns($4, unquote($5))  # CPU time
  }
  END {
    failed = 0
    ns_sizes = split(sizes, size, " ")
    printf "%-66s %10s %10s %6s %6s\n", "work (median CPU time)", "ours", "peer", "ratio", "goal"
    n = split(goals, lines, "\n")
    for (i = 1; i <= n; ++i) {
      if (lines[i] == "") continue
      split(lines[i], f, "|")
      each = index(lines[i], "@") > 0
      for (s = 1; s <= (each ? ns_sizes : 1); ++s) {
        what = f[2]; turns_of = f[3]
        if (each) {
          label = size[s]; sub("/", "x", label)
          gsub("@", label, what); gsub("@", size[s], turns_of)
        }
        if (!(turns_of in turn_ratio) || turn_ratio[turns_of] <= 0) {
          printf "%-66s %s\n", what, "not measured"
          if (f[1] != "-") failed = 1
          continue
        }
        ours_time = turn_ours[turns_of]; peer_time = turn_peer[turns_of]; r = turn_ratio[turns_of]
        if (f[1] == "-") {
          printf "%-66s %10s %10s %6.2f\n", what, shown(ours_time), shown(peer_time), r
          continue
        }
        met = r <= f[1] + 1e-9
        if (!met) failed = 1
        printf "%-66s %10s %10s %6.2f %6s %s\n", what, shown(ours_time), shown(peer_time), r,
               "<=" f[1], met ? "met" : "NOT MET"
      }
    }
    # Time per pixel across sizes: ours, then for each benchmark set beside it, its
    # own time per pixel and ours over it at each size. Where that is the memory floor, its own
    # line shows how much the caches alone make the time per pixel vary on this machine.
    printf "\n%-26s", "time per pixel"
    for (s = 1; s <= ns_sizes; ++s) { label = size[s]; sub("/", "x", label); printf " %10s", label }
    printf " %8s\n", "max/min"
    n = split(scaling, lines, "\n")
    for (i = 1; i <= n; ++i) {
      if (lines[i] == "") continue
      split(lines[i], f, "|")
      # Row 1 is ours; then two rows for each benchmark beside it: its own time per pixel
      # (even rows) and ours over it (odd rows).
      rows = 1 + 2 * split(f[3], beside, ",")
      for (pass = 1; pass <= rows; ++pass) {
        if (pass > 1) {
          split(beside[int(pass / 2)], pair, ":"); peer_name = pair[1]; peer_bench = pair[2]
        }
        lo = 0; hi = 0; missing = 0
        label = pass == 1 ? f[1] : pass % 2 == 0 ? "  " peer_name : "  ours / " peer_name
        printf "%-26s", label
        for (s = 1; s <= ns_sizes; ++s) {
          ours = f[2] "/" size[s]; peer = peer_bench "/" size[s]
          split(size[s], wh, "/"); pixels = wh[1] * wh[2]
          if ((pass % 2 == 1 && !(ours in time)) || (pass > 1 && !(peer in time))) {
            printf " %10s", "-"; missing = 1; continue
          }
          v = pass == 1 ? time[ours] / pixels : pass % 2 == 0 ? time[peer] / pixels \
                        : time[ours] / time[peer]
          printf (pass > 1 && pass % 2 == 1) ? " %10.2f" : " %7.3f ns", v
          if (lo == 0 || v < lo) lo = v
          if (v > hi) hi = v
        }
        if (missing || lo <= 0) {
          printf " %8s\n", "-"
          continue
        }
        printf " %8.2f\n", hi / lo
      }
    }
    exit failed
  }
' "$turns_csv" "$csv"
