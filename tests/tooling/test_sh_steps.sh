#!/usr/bin/env bash
# ./test.sh's steps cannot pass by running nothing: each builds in a folder of its own (never
# build/, which ./run.sh configures without tests) with the tests on and warnings as errors,
# every ctest call refuses to run no test, the tests each step selects exist in this build, and
# every test has a timeout.
# Usage: test_sh_steps.sh path/to/test.sh BUILD-DIR CTEST
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
TEST_SH=$1
BUILD=$2
CTEST=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

lines=$(bash "$TEST_SH" --steps) || { echo "FAIL: test.sh --steps"; exit 1; }
[ -n "$lines" ] || { echo "FAIL: test.sh lists no step"; exit 1; }

declare -A folders=()
ctest_steps=0 unfiltered=0
while IFS='|' read -r name folder options ctest_options; do
  [ -n "$name" ] || continue
  case $folder in
    "" | build | build/ | ./build) fail "$name: builds in '$folder', the folder ./run.sh makes" ;;
  esac
  [ -z "${folders[$folder]:-}" ] || fail "$name: shares $folder with ${folders[$folder]}"
  folders[$folder]=$name
  [ -n "$ctest_options" ] || continue  # not a CTest step (the fuzz run)

  ctest_steps=$((ctest_steps + 1))
  [[ " $options " == *" -DVORN_TESTS=ON "* ]] || fail "$name: does not turn the tests on ($options)"
  [[ " $options " == *" -DVORN_WERROR=ON "* ]] || fail "$name: warnings are not errors ($options)"
  [[ " $ctest_options " == *" --no-tests=error "* ]] || fail "$name: ctest may run no test ($ctest_options)"
  selection=()
  for word in $ctest_options; do [ "$word" = --no-tests=error ] || selection+=("$word"); done
  [ ${#selection[@]} -eq 0 ] && unfiltered=$((unfiltered + 1))
  count=$("$CTEST" --test-dir "$BUILD" -N "${selection[@]}" | sed -n 's/^Total Tests: //p')
  if [ "${count:-0}" -gt 0 ]; then
    echo "ok: $name selects $count tests of this build (${selection[*]:-all})"
  else
    fail "$name: its selection (${selection[*]:-all}) finds no test in this build"
  fi
done <<<"$lines"

# No test can hang a step: ctest gives every test that sets no TIMEOUT of its own the build
# folder's default, which must be a limit (0 or none is no limit).
limit=$(sed -n 's/^TimeOut: *//p' "$BUILD/DartConfiguration.tcl" 2>/dev/null)
if [[ "$limit" =~ ^[0-9]+$ ]] && [ "$limit" -gt 0 ]; then
  echo "ok: a test with no timeout of its own ends after $limit s"
else
  fail "ctest's default timeout in $BUILD is '${limit:-none}', not a limit"
fi

[ "$ctest_steps" -gt 0 ] || fail "no step runs ctest"
[ "$unfiltered" -gt 0 ] || fail "no step runs every test"
grep -q '^release|[^|]*|[^|]*-DCMAKE_BUILD_TYPE=Release ' <<<"$lines" ||
  fail "the plain step does not build Release"

# --help answers on stdout with status 0 and names every step; it runs nothing.
if help=$(bash "$TEST_SH" --help 2>/dev/null); then
  while IFS='|' read -r name _; do
    [ -z "$name" ] || grep -q "^  $name " <<<"$help" || fail "--help does not name the step $name"
  done <<<"$lines"
else
  fail "test.sh --help ends with status $?"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "ok: every step of test.sh runs tests of its own build folder"
