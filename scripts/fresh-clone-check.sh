#!/usr/bin/env bash
# What a new user does first, on a fresh clone: `./run.sh </dev/null` (builds, shows the
# build's progress on stderr, then vorntst runs in line mode: its first screen on stdout, and
# as the input ends there, a message and status 1), then
# `./test.sh`, whose every step must have run tests and whose closing line must show no
# failure. Takes as long as ./test.sh. Run by hand; the clone is removed when all is well.
#   scripts/fresh-clone-check.sh [REPOSITORY [BRANCH]]   (default: this checkout's HEAD)
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
repository=${1:-$here}
branch=${2:-$(git -C "$here" rev-parse --abbrev-ref HEAD)}
clone=$(mktemp -d /tmp/vorn-fresh-clone.XXXXXX)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

git clone -q --branch "$branch" "$repository" "$clone/vorn" || { echo "FAIL: git clone"; exit 1; }
cd "$clone/vorn" || exit 1
echo "fresh clone of $repository ($branch, $(git rev-parse --short HEAD)) in $clone/vorn"

start=$(date +%s)
./run.sh </dev/null >"$clone/run.out" 2>"$clone/run.err"
status=$?
echo "./run.sh </dev/null: status $status after $(($(date +%s) - start)) s"
[ "$status" -eq 1 ] || fail "./run.sh with no input ended with $status, not 1"
printf '%s\n' "                               VORN RATING TEST" "Is there fighting in your game?" \
  "(X) Yes" "( ) No" "" | cmp -s - "$clone/run.out" || fail "stdout is not vorntst's first screen alone"
grep -q 'vorntst: the input ended before the last answer' "$clone/run.err" ||
  fail "vorntst did not say that its input ended"
grep -q 'Built target vorntst' "$clone/run.err" || fail "./run.sh showed no progress of its build"
for program in vorntst vorn vorn-render; do
  [ -x "build/$program" ] || fail "./run.sh did not build build/$program"
done

start=$(date +%s)
./test.sh >"$clone/test.out" 2>&1
status=$?
echo "./test.sh: status $status after $(($(date +%s) - start)) s; its summary:"
sed -n '/^== summary$/,$p' "$clone/test.out"
[ "$status" -eq 0 ] || fail "./test.sh ended with status $status"
steps=$(bash ./test.sh --steps | wc -l)
shown=$(sed -n '/^== summary$/,$p' "$clone/test.out" | grep -cE ' [0-9]+ passed, [0-9]+ failed, [0-9]+ skipped')
[ "$shown" -eq "$steps" ] || fail "the summary shows $shown steps of $steps"
if sed -n '/^== summary$/,$p' "$clone/test.out" | grep -E ' 0 passed, [0-9]+ failed, [0-9]+ skipped'; then
  fail "a step ran no test"
fi
tail -n 1 "$clone/test.out" | grep -qE '^[0-9]+ passed, 0 failed, [0-9]+ skipped$' ||
  fail "the closing line is '$(tail -n 1 "$clone/test.out")'"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; the outputs are in $clone (run.out, run.err, test.out)"
  exit 1
fi
rm -rf "$clone"
echo "ok: ./run.sh and then ./test.sh on a fresh clone"
