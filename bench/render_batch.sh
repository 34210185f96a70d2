#!/usr/bin/env bash
# vorn-render over a folder of generated pictures: the same batch with one worker and with
# one per processor, in one run, and the speed-up between them beside its goal (at least 0.6
# times the processors). The runs of each -j alternate, ROUNDS times, and each -j counts its
# fastest run, so that every side saw the same machine; on a machine shared with other work
# the load average before and after is printed with the table.
#
# The pictures are those of bench/render_pictures.sh, in build-bench/render_batch/.
#
#   bench/render_batch.sh                          2,000 files, -j 1 against -j <processors>
#   FILES=500 JOBS="1 4 8" ROUNDS=1 bench/render_batch.sh
#
# Exit status 0 when the goal is met, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

processors=$(nproc)
files=${FILES:-2000}
jobs_list=${JOBS:-"1 $processors"}
rounds=${ROUNDS:-2}
work=build-bench/render_batch

scripts/install-deps.sh test
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVORN_BENCH=ON -DVORN_TESTS=OFF >/dev/null
cmake --build build-bench -j "${VORN_JOBS:-4}" --target vorn-render >/dev/null
render=build-bench/vorn-render

bench/render_pictures.sh "$work" "$files" convert "$render"

# The value of an arithmetic expression, in the format given (default %.6f).
calc() { awk "BEGIN { printf \"${2:-%.6f}\", ($1) }"; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A best
for ((round = 1; round <= rounds; ++round)); do
  for jobs in $jobs_list; do
    rm -rf "$work/out"
    start=$(date +%s.%N)
    summary=$("$render" -j "$jobs" --out "$work/out" "$work/in")
    end=$(date +%s.%N)
    [ "$summary" = "$files files: $files drawn, 0 nothing drawn, 0 refused" ] ||
      { echo "-j $jobs: $summary" >&2; exit 1; }
    seconds=$(calc "$end - $start")
    echo "round $round: -j $jobs $(printf '%.2f' "$seconds") s"
    if [ -z "${best[$jobs]:-}" ] || [ "$(calc "$seconds < ${best[$jobs]}" %d)" = 1 ]; then
      best[$jobs]=$seconds
    fi
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$work/out"

one=${best[1]:-}
met=1
printf '%7s %5s %9s %9s %11s\n' files -j seconds speed-up processors
for jobs in $jobs_list; do
  speedup=-
  [ -n "$one" ] && speedup=$(calc "$one / ${best[$jobs]}" %.2f)
  printf '%7d %5d %9.2f %9s %11d\n' "$files" "$jobs" "${best[$jobs]}" "$speedup" "$processors"
done
goal=$(calc "0.6 * $processors")
top=${best[$processors]:-}
if [ -z "$one" ] || [ -z "$top" ]; then
  echo "goal: not measured (JOBS must hold 1 and $processors)"
  exit 1
fi
speedup=$(calc "$one / $top")
if [ "$(calc "$speedup >= $goal" %d)" = 1 ]; then
  printf 'goal: speed-up at -j %d >= %.1f: met (%.2f)\n' "$processors" "$goal" "$speedup"
else
  printf 'goal: speed-up at -j %d >= %.1f: NOT MET (%.2f)\n' "$processors" "$goal" "$speedup"
  met=0
fi
[ "$met" = 1 ]
