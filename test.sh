#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, one step after another, each in a
# build folder of its own (never build/, which ./run.sh makes without tests):
#   release  Release build, every test; the benchmarks built, not run   build-release/
#            (with the web page built in build-web/ for its browser tests); a build for
#            /usr, as the Debian package made from it is
#   asan     Debug build under AddressSanitizer + UBSan      build-asan/
#   tsan     Debug build under ThreadSanitizer, the tests labelled `threads`   build-tsan/
#   fuzz     a short libFuzzer run of every image reader     build-fuzz/ (fuzz/run.sh)
# Warnings are errors in every step. Every step runs to its end, and a summary says per step
# how many tests passed, failed and were skipped; the last line gives the sums. Exit 0 only
# when no test failed and every build succeeded.
#   ./test.sh            everything
#   ./test.sh STEP...    only the steps named (e.g. ./test.sh release tsan)
#   ./test.sh --steps    the steps as lines "name|folder|cmake options|ctest options"
# VORN_JOBS sets the parallel jobs of builds and tests (default: the number of processors);
# FUZZ_SECONDS the time given to each fuzz target (default 20).
set -uo pipefail
root=$(cd "$(dirname "$0")" && pwd)

# name|folder|cmake options|ctest options (ctest options empty: not a CTest step)
steps=(
  "release|build-release|-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DVORN_TESTS=ON -DVORN_BENCH=ON -DVORN_WERROR=ON|--no-tests=error"
  "asan|build-asan|-DCMAKE_BUILD_TYPE=Debug -DVORN_TESTS=ON -DVORN_WERROR=ON -DVORN_SANITIZE=address,undefined|--no-tests=error"
  "tsan|build-tsan|-DCMAKE_BUILD_TYPE=Debug -DVORN_TESTS=ON -DVORN_WERROR=ON -DVORN_SANITIZE=thread|--no-tests=error -L threads"
  "fuzz|build-fuzz||"
)
declare -A titles=(
  [release]="Release build, every test"
  [asan]="AddressSanitizer + UndefinedBehaviorSanitizer"
  [tsan]="ThreadSanitizer (threaded tests)"
  [fuzz]="fuzzing every reader"
)

if [ "${1:-}" = --steps ]; then
  printf '%s\n' "${steps[@]}"
  exit 0
fi
wanted=("$@")
for name in "${wanted[@]}"; do
  [ -n "${titles[$name]:-}" ] || { echo "usage: ./test.sh [--steps | STEP...]; steps: ${!titles[*]}" >&2; exit 2; }
done

cd "$root"
scripts/install-deps.sh test || exit 1
jobs=${VORN_JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-20}
corpus="$root/../shared/corpus"

summary=()
total_passed=0 total_failed=0 total_skipped=0 corpus_skipped=0

# Adds one step's counts to the summary and the sums.
record() {
  local name=$1 passed=$2 failed=$3 skipped=$4 note=${5:-}
  summary+=("$(printf '%-48s %5d passed, %d failed, %d skipped%s' "${titles[$name]}" \
    "$passed" "$failed" "$skipped" "${note:+  ($note)}")")
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  total_skipped=$((total_skipped + skipped))
}

# The value of attribute $1 on the <testsuite> line block of a CTest JUnit report.
junit_count() { sed -n "s/^[[:space:]]*$1=\"\\([0-9]*\\)\".*/\\1/p" "$2" | head -1; }

# Tests of a JUnit report that were skipped for want of the corpus of public test images.
junit_corpus_skips() {
  awk '/<testcase /{ skipped = /status="notrun"/; corpus = 0 }
       /no corpus at/{ corpus = 1 }
       /<\/testcase>/{ if (skipped && corpus) n++ }
       END { print n + 0 }' "$1"
}

# The web page (emscripten), which the release step's browser tests load: built after the
# native build, whose slide pictures it packs.
web_build() {
  mkdir -p build-web
  if ! emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DVORN_WERROR=ON \
         -DVORN_DRIVE_C="$root/build-release/drive_c" >build-web/configure.log 2>&1; then
    cat build-web/configure.log
    return 1
  fi
  local start
  start=$(date +%s)
  cmake --build build-web -j "$jobs" || return 1
  echo "web page built in $(($(date +%s) - start)) s"
}

ctest_step() {
  local name=$1 folder=$2 options=$3 ctest_options=$4
  local junit="$root/$folder/test-results.xml"
  mkdir -p "$folder"
  # shellcheck disable=SC2086  # the options are words
  if ! cmake -S . -B "$folder" $options >"$folder/configure.log" 2>&1; then
    cat "$folder/configure.log"
    record "$name" 0 1 0 "configure failed"
    return
  fi
  if ! cmake --build "$folder" -j "$jobs"; then
    record "$name" 0 1 0 "build failed"
    return
  fi
  if [ "$name" = release ] && ! web_build; then
    record "$name" 0 1 0 "web build failed"
    return
  fi
  rm -f "$junit"
  local environment=()
  case $name in
    asan) environment=(ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1) ;;
    tsan) environment=(TSAN_OPTIONS=halt_on_error=1) ;;
  esac
  # shellcheck disable=SC2086
  env "${environment[@]}" ctest --test-dir "$folder" --output-on-failure -j "$jobs" \
    --output-junit "$junit" $ctest_options
  local status=$?
  if [ ! -s "$junit" ]; then
    record "$name" 0 1 0 "ctest ran no test (status $status)"
    return
  fi
  local tests failures skipped disabled
  tests=$(junit_count tests "$junit")
  failures=$(junit_count failures "$junit")
  skipped=$(junit_count skipped "$junit")
  disabled=$(junit_count disabled "$junit")
  skipped=$((skipped + disabled))
  local passed=$((tests - failures - skipped))
  # A ctest that failed for a reason of its own (a timeout in discovery, no test) is a failure.
  if [ "$status" -ne 0 ] && [ "$failures" -eq 0 ]; then failures=1; fi
  record "$name" "$passed" "$failures" "$skipped"
  corpus_skipped=$((corpus_skipped + $(junit_corpus_skips "$junit")))
}

fuzz_step() {
  mkdir -p build-fuzz
  local log=build-fuzz/summary.log
  FUZZ_BUILD_JOBS=$jobs VORN_WERROR=ON fuzz/run.sh "$fuzz_seconds" 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  local passed failed
  passed=$(grep -c ': .* no finding$' "$log")
  failed=$(grep -c ': FINDING' "$log")
  if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
  record fuzz "$passed" "$failed" 0
}

for entry in "${steps[@]}"; do
  IFS='|' read -r name folder options ctest_options <<<"$entry"
  if [ ${#wanted[@]} -ne 0 ] && [[ " ${wanted[*]} " != *" $name "* ]]; then continue; fi
  printf '\n== %s (%s)\n' "${titles[$name]}" "$folder/"
  if [ "$name" = fuzz ]; then
    fuzz_step
  else
    ctest_step "$name" "$folder" "$options" "$ctest_options"
  fi
done

printf '\n== summary\n'
printf '%s\n' "${summary[@]}"
if [ "$corpus_skipped" -ne 0 ]; then
  echo "$corpus_skipped of the skipped tests need the public test images, and $(realpath -m "$corpus") is absent."
fi
echo "$total_passed passed, $total_failed failed, $total_skipped skipped"
[ "$total_failed" -eq 0 ]
