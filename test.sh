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
# It says a few short lines per step and one per failing test (where its output went, and
# the lines of it that tell most); everything the builds and ctest said is in the logs it
# names (FOLDER/build.log, FOLDER/ctest.log, each failing test's output in FOLDER/failures/).
# On a terminal a progress line, no wider than the terminal, shows the latest build line or
# test; without one (a pipe, a file, CI) there is none, only whole lines.
#   ./test.sh            everything
#   ./test.sh STEP...    only the steps named (e.g. ./test.sh release tsan)
#   ./test.sh --help     this usage and the steps, on stdout
#   ./test.sh --steps    the steps as lines "name|folder|cmake options|ctest options"
#   ./test.sh --ctest FOLDER [CTEST OPTION...]   ctest in a build folder, said as a step says it
# VORN_JOBS sets the parallel jobs of builds and tests (default: the number of processors);
# FUZZ_SECONDS the time given to each fuzz target (default 20).
set -uo pipefail
shopt -s lastpipe  # a pipeline's last command, which follows a build or ctest, runs in this shell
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
usage="usage: ./test.sh [--steps | --ctest FOLDER [CTEST OPTION...] | STEP...]; steps: ${!titles[*]}"
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  echo "usage: ./test.sh [--steps | --ctest FOLDER [CTEST OPTION...] | STEP...]"
  echo "Builds and runs every test, or the steps named, each in a folder of its own:"
  for entry in "${steps[@]}"; do
    IFS='|' read -r name folder _ <<<"$entry"
    printf '  %-8s %-45s %s/\n' "$name" "${titles[$name]}" "$folder"
  done
  echo "VORN_JOBS=N sets the parallel jobs (default: every processor);"
  echo "FUZZ_SECONDS=N the seconds of fuzzing for each reader (default 20)."
  exit 0
fi
ctest_only=
if [ "${1:-}" = --ctest ]; then
  [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
  ctest_only=$(realpath "$2")
  shift 2
  ctest_only_options=("$@")
  wanted=()
else
  wanted=("$@")
fi
for name in "${wanted[@]}"; do
  [ -n "${titles[$name]:-}" ] || { echo "$usage" >&2; exit 2; }
done

cd "$root" || exit 1
jobs=${VORN_JOBS:-$(nproc)}

# The progress line: drawn over and over on a terminal (cut to its width, which is measured
# again when it changes), never without one. `say` prints a whole line, over the progress
# line, cut to the width on a terminal.
progress="" shown="" width=80
measure_width() {
  local size
  size=$(stty size </dev/tty 2>/dev/null) || size=
  size=${size#* }
  if [[ $size =~ ^[0-9]+$ ]] && [ "$size" -gt 0 ]; then width=$size; else width=80; fi
}
if [ -t 1 ] && [ "${TERM:-dumb}" != dumb ]; then
  progress=1
  measure_width
  trap measure_width WINCH
fi
show_progress() {
  [ -n "$progress" ] || return 0
  printf '\r\033[K%s' "${1:0:width-1}"
  shown=1
}
clear_progress() {
  if [ -n "$shown" ]; then printf '\r\033[K'; shown=; fi
}
say() {
  clear_progress
  if [ -n "$progress" ]; then printf '%s\n' "${1:0:width}"; else printf '%s\n' "$1"; fi
}
fuzz_seconds=${FUZZ_SECONDS:-20}
corpus="$root/../shared/corpus"

summary=()
total_passed=0 total_failed=0 total_skipped=0 corpus_skipped=0

# Adds one step's counts to the summary and the sums.
record() {
  local name=$1 passed=$2 failed=$3 skipped=$4 note=${5:-}
  summary+=("$(printf '%-45s %5d passed, %d failed, %d skipped%s' "${titles[$name]}" \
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

# The lines of a log that tell most why a build failed: its first errors, or else its end.
build_errors() {
  grep -m 10 -E '(error|Error)( [0-9]+)?:|undefined reference|CMake Error' "$1" ||
    grep -v '^[[:space:]]*$' "$1" | tail -n 10
}

# Runs a command (a configure or a build) with its output in `log`: on a terminal, its latest
# line is the progress line. On a failure, says what failed, the lines that tell why, and
# the log. Status: the command's.
logged() {
  local what=$1 log=$2 line status
  shift 2
  if [ -n "$progress" ]; then
    "$@" </dev/null 2>&1 | while IFS= read -r line; do
      printf '%s\n' "$line" >&3
      show_progress "$line"
    done 3>"$log"
    status=${PIPESTATUS[0]}
  else
    "$@" </dev/null >"$log" 2>&1
    status=$?
  fi
  if [ "$status" -ne 0 ]; then
    say "$what failed (status $status), see $log:"
    build_errors "$log" | while IFS= read -r line; do say "    $line"; done
  fi
  return "$status"
}

# The web page (emscripten), which the release step's browser tests load: built after the
# native build, whose slide pictures it packs.
web_build() {
  mkdir -p build-web
  local start
  start=$(date +%s)
  logged "configuring the web page" build-web/configure.log emcmake cmake -S . -B build-web \
    -DCMAKE_BUILD_TYPE=Release -DVORN_WERROR=ON -DVORN_DRIVE_C="$root/build-release/drive_c" ||
    return 1
  logged "building the web page" build-web/build.log cmake --build build-web -j "$jobs" ||
    return 1
  say "web page built in $(($(date +%s) - start)) s (build-web/build.log)"
}

# The lines of a failing test's output that tell most: from its first failure, error or
# sanitizer report on, or else its last lines; control characters (a carriage return, the
# escape of a colour) become blanks. The file's first line is the test's name and result.
test_excerpt() {
  local at
  at=$(tail -n +2 "$1" | grep -n -m 1 -E ': Failure$|FAIL|ERROR|[Ee]rror:|runtime error|Assertion' |
    cut -d: -f1)
  if [ -n "$at" ]; then
    tail -n +2 "$1" | tail -n +"$at" | grep -v '^[[:space:]]*$' | head -n 4
  else
    tail -n +2 "$1" | grep -v '^[[:space:]]*$' | tail -n 3
  fi | sed 's/[[:cntrl:]]/ /g'
}

# Follows ctest's output (with --output-on-failure) on its way into `log`: each failing
# test's output goes to a file of its own in `failures` (its number, then .log; the first
# line its name and result), and the test is said: its name, then its result and that file
# on a short line, then its excerpt. On a terminal, the progress line shows how many tests
# have ended and the last of them. The names come from the "Start" lines, as the names of
# parameterised tests hold blanks and dots.
follow_ctest() {
  local log=$1 failures=$2 line number ended total rest name result file=
  local -A names=()
  while IFS= read -r line; do
    printf '%s\n' "$line" >&3
    if [[ $line =~ ^\ *Start\ +([0-9]+):\ (.*)$ ]]; then
      names[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
    elif [[ $line =~ ^\ *([0-9]+)/([0-9]+)\ Test\ +#([0-9]+):\ (.*)$ ]]; then
      [ -z "$file" ] || said_failure "$file"
      file=
      ended=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]} number=${BASH_REMATCH[3]}
      rest=${BASH_REMATCH[4]}
      name=${names[$number]:-test $number}
      rest=${rest#"$name"}
      rest=${rest#"${rest%%[!. ]*}"}  # the dots that pad the name
      result=${rest#\*\*\*}
      result=${result% sec}
      if [[ $result =~ ^(.*[^ ])\ +([0-9.]+)$ ]]; then
        result="${BASH_REMATCH[1]} after ${BASH_REMATCH[2]} s"
      fi
      case $rest in
        Passed* | *Skipped* | *"(Disabled)"*) ;;
        *)
          mkdir -p "$failures"
          file=$failures/$number.log
          printf '# %s: %s\n' "$name" "$result" >"$file"
          failed_name=$name failed_result=$result
          ;;
      esac
      show_progress "$ended/$total $name"
    elif [[ $line =~ ^[0-9]+%\ tests\ passed ]]; then
      [ -z "$file" ] || said_failure "$file"
      file=
    elif [ -n "$file" ]; then
      printf '%s\n' "$line" >>"$file"
    fi
  done 3>"$log"
  [ -z "$file" ] || said_failure "$file"
  clear_progress
}
said_failure() {
  local line
  say "FAILED $failed_name"
  say "    $failed_result; output: ${1#"$root/"}"
  test_excerpt "$1" | while IFS= read -r line; do say "    $line"; done
}

# Runs ctest in `folder` with the options given (and the variables of `ctest_environment`),
# says each failing test and then the counts, and sets `passed`, `failures` and `skipped`
# (from its JUnit report); `ctest_note` says why it failed as a whole, if it did.
ctest_environment=()
run_ctest() {
  local folder=$1
  shift
  local junit="$folder/test-results.xml" log="$folder/ctest.log" start status line
  rm -rf "$junit" "$folder/failures"
  start=$(date +%s)
  # Its input is this script's: a test whose tool reads the terminal waits there, and fails
  # on its timeout, instead of passing only where the input is not a terminal.
  env "${ctest_environment[@]}" ctest --test-dir "$folder" --output-on-failure -j "$jobs" \
    --output-junit "$junit" "$@" 2>&1 |
    follow_ctest "$log" "$folder/failures"
  status=${PIPESTATUS[0]}
  passed=0 failures=1 skipped=0 ctest_note=
  if [ ! -s "$junit" ]; then
    ctest_note="ctest ran no test (status $status)"
    say "$ctest_note, see ${log#"$root/"}:"
    grep -v '^[[:space:]]*$' "$log" | tail -n 5 | while IFS= read -r line; do say "    $line"; done
    return
  fi
  local tests disabled
  tests=$(junit_count tests "$junit")
  failures=$(junit_count failures "$junit")
  skipped=$(junit_count skipped "$junit")
  disabled=$(junit_count disabled "$junit")
  skipped=$((skipped + disabled))
  passed=$((tests - failures - skipped))
  say "tests: $passed passed, $failures failed, $skipped skipped in $(($(date +%s) - start)) s (${log#"$root/"})"
  # A ctest that failed for a reason of its own (a timeout in discovery, no test) is a failure.
  if [ "$status" -ne 0 ] && [ "$failures" -eq 0 ]; then
    failures=1
    say "ctest ended with status $status, see ${log#"$root/"}"
  fi
}

ctest_step() {
  local name=$1 folder=$2 options=$3 ctest_options=$4 start
  mkdir -p "$folder"
  start=$(date +%s)
  # shellcheck disable=SC2086  # the options are words
  if ! logged configuring "$folder/configure.log" cmake -S . -B "$folder" $options; then
    record "$name" 0 1 0 "configure failed"
    return
  fi
  if ! logged building "$folder/build.log" cmake --build "$folder" -j "$jobs"; then
    record "$name" 0 1 0 "build failed"
    return
  fi
  say "built in $(($(date +%s) - start)) s ($folder/build.log)"
  if [ "$name" = release ] && ! web_build; then
    record "$name" 0 1 0 "web build failed"
    return
  fi
  local environment=()
  case $name in
    asan) environment=(ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1) ;;
    tsan) environment=(TSAN_OPTIONS=halt_on_error=1) ;;
  esac
  local passed failures skipped ctest_note
  ctest_environment=("${environment[@]}")
  # shellcheck disable=SC2086  # the options are words
  run_ctest "$root/$folder" $ctest_options
  ctest_environment=()
  record "$name" "$passed" "$failures" "$skipped" "$ctest_note"
  [ -n "$ctest_note" ] ||
    corpus_skipped=$((corpus_skipped + $(junit_corpus_skips "$folder/test-results.xml")))
}

fuzz_step() {
  mkdir -p build-fuzz
  local log=build-fuzz/summary.log
  FUZZ_BUILD_JOBS=$jobs VORN_WERROR=ON fuzz/run.sh "$fuzz_seconds" </dev/null 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  local passed failed
  passed=$(grep -c ': .* no finding$' "$log")
  failed=$(grep -c ': FINDING' "$log")
  if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
  record fuzz "$passed" "$failed" 0
}

if [ -n "$ctest_only" ]; then
  run_ctest "$ctest_only" "${ctest_only_options[@]}"
  [ "$failures" -eq 0 ]
  exit
fi

scripts/install-deps.sh test </dev/null || exit 1
for entry in "${steps[@]}"; do
  IFS='|' read -r name folder options ctest_options <<<"$entry"
  if [ ${#wanted[@]} -ne 0 ] && [[ " ${wanted[*]} " != *" $name "* ]]; then continue; fi
  say ""
  say "== ${titles[$name]} ($folder/)"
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
