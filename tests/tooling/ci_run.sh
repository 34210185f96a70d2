#!/usr/bin/env bash
# .ci/run hands ./test.sh exactly the steps it was given (none: every step) and a terminal as
# its input that stays open: a read of it waits instead of meeting the end of the input.
# Runs a copy of .ci/run beside a stand-in test.sh that tells what it got.
#   usage: ci_run.sh path/to/.ci/run
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
CI_RUN=$(realpath "${1:?usage: ci_run.sh path/to/.ci/run}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$work/.ci"
cp "$CI_RUN" "$work/.ci/run"
cat >"$work/test.sh" <<'STAND_IN'
#!/usr/bin/env bash
echo "arguments: $#${*:+ $*}"
[ -t 0 ] && echo "input: a terminal" || echo "input: not a terminal"
read -r -t 1 _ ; echo "read status: $?"  # over 128: it timed out, the input is still open
exit 7
STAND_IN
chmod +x "$work/test.sh"

check() {  # check WHAT EXPECTED-ARGUMENTS-LINE [ARGUMENT...]
  local what=$1 expected=$2 out status
  shift 2
  out=$(timeout 20 bash "$work/.ci/run" "$@" </dev/null 2>&1)
  status=$?
  grep -qxF "$expected" <<<"$out" || fail "$what: not '$expected': $out"
  grep -qx 'input: a terminal' <<<"$out" || fail "$what: test.sh's input is no terminal: $out"
  local read_status
  read_status=$(sed -n 's/^read status: //p' <<<"$out")
  [ "${read_status:-0}" -gt 128 ] || fail "$what: a read of the input ended ($read_status), it must wait"
  [ "$status" -eq 7 ] || fail "$what: status $status, not test.sh's 7"
  [ "$failures" -eq 0 ] && echo "ok: $what"
}
check "no arguments: every step" "arguments: 0"
check "two steps" "arguments: 2 release tsan" release tsan
check "a word with a blank stays one word" "arguments: 1 a b" "a b"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "ok: .ci/run passes its steps on and gives test.sh an open terminal"
