#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every target on a copy of its seed corpus and its regressions, for SECONDS seconds or
# for a campaign of RUNS inputs (spread over WORKERS processes that share the corpus).
# Exits non-zero when any target finds a crash, a leak, a hang or an untidy end; what it
# found is left in build-fuzz/findings/<target>/ and the run's log in build-fuzz/logs/. The
# grown corpus stays in build-fuzz/corpus/<target>/, outside the repository.
#   fuzz/run.sh [SECONDS]                      (default 60)
#   fuzz/run.sh --runs RUNS [--workers W] [READER...]
# Each line of the summary gives the runs, the runs a second and the peak memory.
# VORN_WERROR=ON makes warnings errors (as ./test.sh does); FUZZ_BUILD_JOBS the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=60
runs_wanted=
workers=1
readers=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs_wanted=$2; shift 2 ;;
    --workers) workers=$2; shift 2 ;;
    bmp|ico|pcx|gif) readers+=("$1"); shift ;;
    *[!0-9]*|"") echo "usage: fuzz/run.sh [SECONDS] | --runs RUNS [--workers W] [READER...]" >&2; exit 2 ;;
    *) seconds=$1; shift ;;
  esac
done
[ ${#readers[@]} -eq 0 ] && readers=(bmp ico pcx gif)
root=$PWD
build=$root/build-fuzz
jobs=${FUZZ_BUILD_JOBS:-4}

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORN_FUZZ=ON -DVORN_TESTS=OFF -DVORN_SANITIZE=address,undefined \
  -DVORN_WERROR="${VORN_WERROR:-OFF}" >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -j "$jobs" --target vorn_fuzz >"$build/build.log" 2>&1 ||
  { cat "$build/build.log" >&2; echo "the fuzz targets did not build" >&2; exit 1; }

failed=()
for target in "${readers[@]}"; do
  work="$build/corpus/$target"
  findings="$build/findings/$target"
  log="$build/logs/$target.log"
  rm -rf "$work" "$findings"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  for seeds in fuzz/corpus/$target fuzz/regressions/$target; do
    if [ -d "$seeds" ]; then find "$seeds" -type f -exec cp {} "$work"/ \;; fi
  done
  if [ -n "$runs_wanted" ]; then
    length=(-runs=$(( (runs_wanted + workers - 1) / workers )))
    [ "$workers" -gt 1 ] && length+=(-jobs="$workers" -workers="$workers")
  else
    length=(-max_total_time="$seconds")
  fi
  cd "$(dirname "$log")"
  status=0
  started=$(date +%s.%N)
  # A small quarantine keeps the peak memory low; freed blocks are still held back long
  # enough to catch a use after free within one load.
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0:quarantine_size_mb=16 \
  UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/${target}_fuzzer" "$work" "${length[@]}" -timeout=10 \
    -rss_limit_mb=2048 -max_len=65536 -artifact_prefix="$findings/" -print_final_stats=1 \
    >"$log" 2>&1 || status=$?
  ended=$(date +%s.%N)
  # Workers write their logs (fuzz-N.log) into the folder they run in, the logs folder; the
  # main log already holds each one as its worker ends.
  rm -f "$(dirname "$log")"/fuzz-*.log
  cd "$root"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | awk '{s += $1} END {print s}')
  peak=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | sort -n | tail -1)
  rate=$(awk -v r="${runs:-0}" -v a="$started" -v b="$ended" 'BEGIN {printf "%.0f", r / (b - a)}')
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$findings")" ]; then
    echo "$target: FINDING after ${runs:-?} runs (exit $status), see $log and $findings/" >&2
    grep -m1 -E 'ERROR|SUMMARY|runtime error' "$log" >&2 || true
    failed+=("$target")
  else
    echo "$target: ${runs:-?} runs in $(awk -v a="$started" -v b="$ended" 'BEGIN {printf "%.0f", b - a}') s ($rate a second, peak ${peak:-?} MB), no finding"
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found problems in: ${failed[*]}" >&2
  exit 1
fi
