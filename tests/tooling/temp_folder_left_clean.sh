#!/usr/bin/env bash
# The tests that make folders under the temporary folder leave none behind: each test program
# runs with a temporary folder of its own, which must be empty when it ends.
# Usage: temp_folder_left_clean.sh BUILD-DIR "PROGRAM [GTEST-FILTER]" ...
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
BUILD=$1
shift
failures=0
for run in "$@"; do
  read -r program filter <<<"$run"
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorn-temp-check-XXXXXX") || exit 1
  if ! TMPDIR=$tmp "$BUILD/$program" ${filter:+--gtest_filter=$filter} >"$tmp.log" 2>&1; then
    echo "FAIL: $program $filter did not pass:"
    tail -20 "$tmp.log"
    failures=$((failures + 1))
  fi
  left=$(ls -A "$tmp")
  if [ -n "$left" ]; then
    echo "FAIL: $program $filter left in the temporary folder:"
    echo "$left"
    failures=$((failures + 1))
  fi
  rm -rf "$tmp" "$tmp.log"
done
[ "$failures" -eq 0 ] && echo "every run left the temporary folder empty"
exit $((failures > 0))
