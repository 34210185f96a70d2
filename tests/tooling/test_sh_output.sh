#!/usr/bin/env bash
# What ./test.sh says of a ctest run, on a small project of tests that pass, fail (one with a
# long name holding blanks and dots, as parameterised tests have), time out and skip:
# without a terminal, whole lines and no carriage return, each failing test by its full name
# with its result, the file that holds its output and the lines that tell most; on a
# terminal, no line wider than the terminal; and ctest's own output kept in the log.
# Usage: test_sh_output.sh path/to/test.sh CMAKE CTEST
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
TEST_SH=$1
CMAKE=$2
PATH=$(dirname "$3"):$PATH  # test.sh runs the ctest of this build
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-test-sh-output.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

long='Suite/Case.ANameLongerThanAnyTerminalIsWide/1  # GetParam() = 8-byte object <08-00 0F-00>'
cat >"$work/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.21)
project(fixture NONE)
enable_testing()
add_test(NAME passes COMMAND true)
add_test(NAME "$long" COMMAND sh -c "echo said first; echo 'case.cpp:3: Failure'; echo 'Expected equality'; echo '[  FAILED  ] Suite.Case'; exit 1")
add_test(NAME hangs COMMAND sh -c "echo waiting; exec sleep 30")
set_tests_properties(hangs PROPERTIES TIMEOUT 1)
add_test(NAME skips COMMAND sh -c "exit 77")
set_tests_properties(skips PROPERTIES SKIP_RETURN_CODE 77)
EOF
"$CMAKE" -S "$work" -B "$work/build" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
build=$work/build

# Without a terminal.
bash "$TEST_SH" --ctest "$build" >"$work/out" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "status $status with failing tests, not 1"
if grep -q $'\r' "$work/out"; then fail "a carriage return without a terminal"; fi
expect_line() { grep -qxF -- "$1" "$work/out" || fail "no line '$1'"; }
# The number ctest gave the test named $1.
number_of() { grep -F ": $1" "$build/ctest.log" | sed -n 's/^ *Start *\([0-9]*\): .*/\1/p'; }
long_number=$(number_of "$long") hangs_number=$(number_of hangs)
expect_line "FAILED $long"
grep -qxE "    Failed after [0-9.]+ s; output: $build/failures/$long_number.log" "$work/out" ||
  fail "no result and output file for the long name (test ${long_number:-?})"
expect_line "    case.cpp:3: Failure"
expect_line "    Expected equality"
expect_line "FAILED hangs"
grep -qxE "    Timeout after 1\.[0-9]+ s; output: $build/failures/$hangs_number.log" "$work/out" ||
  fail "no timeout and output file for hangs (test ${hangs_number:-?})"
expect_line "    waiting"
grep -qxE "tests: 1 passed, 2 failed, 1 skipped in [0-9]+ s \($build/ctest.log\)" "$work/out" ||
  fail "no line of the counts"
if grep -qE 'passes|skips' "$work/out"; then fail "a test that did not fail is said"; fi
[ "$(wc -l <"$work/out")" -eq 9 ] || fail "$(wc -l <"$work/out") lines, not 9"
grep -q 'said first' "$build/failures/$long_number.log" 2>/dev/null ||
  fail "the failing test's output is not in its file"
grep -q 'tests passed, 2 tests failed out of 4' "$build/ctest.log" ||
  fail "ctest's own output is not in its log"

# On a terminal 50 columns wide, the progress line among them.
TERM=xterm script -qec "stty cols 50 rows 20; bash '$TEST_SH' --ctest '$build'" /dev/null \
  >"$work/tty" 2>&1
tr '\r' '\n' <"$work/tty" | sed 's/\x1b\[K//g' >"$work/tty.lines"
widest=$(awk '{ if (length > n) n = length } END { print n + 0 }' "$work/tty.lines")
[ "$widest" -le 50 ] || fail "a line $widest wide on a terminal 50 wide"
grep -qE '^4/4 ' "$work/tty.lines" || fail "no progress line on a terminal"
grep -q '^FAILED hangs$' "$work/tty.lines" || fail "the terminal is not told of hangs"

if [ "$failures" -ne 0 ]; then
  echo "--- without a terminal:"
  cat "$work/out"
  echo "$failures check(s) failed"
  exit 1
fi
echo "ok: test.sh says each failure in a few short lines, and keeps the rest in its logs"
