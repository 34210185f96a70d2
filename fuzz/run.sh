#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every target for SECONDS seconds on a copy of its seed corpus and its regressions.
# Exits non-zero when any target finds a crash, a leak, a hang or an untidy end; what it
# found is left in build-fuzz/findings/<target>/ and the run's log in build-fuzz/logs/.
#   fuzz/run.sh [SECONDS]      (default 60)
# VORN_WERROR=ON makes warnings errors (as ./test.sh does); FUZZ_BUILD_JOBS the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz
jobs=${FUZZ_BUILD_JOBS:-4}

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORN_FUZZ=ON -DVORN_TESTS=OFF -DVORN_SANITIZE=address,undefined \
  -DVORN_WERROR="${VORN_WERROR:-OFF}" >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -j "$jobs" --target vorn_fuzz >"$build/build.log" 2>&1 ||
  { cat "$build/build.log" >&2; echo "the fuzz targets did not build" >&2; exit 1; }

failed=()
for target in bmp ico pcx gif; do
  work="$build/corpus/$target"
  findings="$build/findings/$target"
  log="$build/logs/$target.log"
  rm -rf "$work" "$findings"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  for seeds in fuzz/corpus/$target fuzz/regressions/$target; do
    if [ -d "$seeds" ]; then find "$seeds" -type f -exec cp {} "$work"/ \;; fi
  done
  status=0
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/${target}_fuzzer" "$work" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=65536 -artifact_prefix="$findings/" -print_final_stats=1 \
    >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$findings")" ]; then
    echo "$target: FINDING after ${runs:-?} runs (exit $status), see $log and $findings/" >&2
    grep -m1 -E 'ERROR|SUMMARY|runtime error' "$log" >&2 || true
    failed+=("$target")
  else
    echo "$target: ${seconds} s, ${runs:-?} runs, no finding"
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found problems in: ${failed[*]}" >&2
  exit 1
fi
