#!/usr/bin/env bash
# vorntst in line mode: answers piped into the real program, its output redirected to a file
# and read back as text.
#   usage: vorntst_lines.sh path/to/vorntst
set -uo pipefail
exec </dev/null  # no tool this test runs reads the terminal it was started from

VORNTST=$(realpath "${1:?usage: vorntst_lines.sh path/to/vorntst}")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

TITLE="                               VORN RATING TEST"
QUESTIONS=("Is there fighting in your game?" "Is there blood or in your game?"
  "Is there an odd, strange or whimsical storyline in your game?"
  "Is there profane language in your game?" "Is there 'mature content' in your game?")
RATINGS=("GAME IS RATED: G FOR GAY" "GAME IS RATED: G FOR GAY" "GAME IS RATED: B FOR BLAND"
  "GAME IS RATED: A FOR AWESOME" "GAME IS RATED: F FOR FRICKEN AWESOME"
  "GAME IS RATED: F FOR FRICKEN AWESOME")
PROMPT="PRESS ANY KEY TO CONTINUE..."

# The text of screens, each followed by its empty line: "3N" is question 3 with the mark on
# No, "3Y" on Yes; "R4" the result screen for 4 Yes answers.
screens() {
  local screen
  for screen in "$@"; do
    case $screen in
      [1-5]Y) printf '%s\n%s\n(X) Yes\n( ) No\n\n' "$TITLE" "${QUESTIONS[${screen:0:1} - 1]}" ;;
      [1-5]N) printf '%s\n%s\n( ) Yes\n(X) No\n\n' "$TITLE" "${QUESTIONS[${screen:0:1} - 1]}" ;;
      R[0-5]) printf '%s\n%s\n%s\n\n' "$TITLE" "${RATINGS[${screen:1}]}" "$PROMPT" ;;
      *) echo "bad screen name $screen" >&2; exit 2 ;;
    esac
  done
}

# The output holds printable ASCII and line feeds only: no escape byte, no other control.
plain_text() {
  ! LC_ALL=C grep -q $'\x1b' "$1" && [ "$(LC_ALL=C tr -d '\n -~' <"$1" | wc -c)" -eq 0 ]
}

# Runs vorntst on the bytes (a printf format) and checks its status, its stdout against the
# screens, and its stderr.
check() {
  local what=$1 input=$2 status=$3 expected_screens=$4 message=$5
  # shellcheck disable=SC2059
  printf "$input" | "$VORNTST" >"$WORK/out" 2>"$WORK/err"
  local got=$?
  read -ra names <<<"$expected_screens"
  screens "${names[@]}" >"$WORK/expected"
  printf '%s' "$message" >"$WORK/expected-err"
  local ok=1
  [ "$got" = "$status" ] || { fail "$what: status $got, expected $status"; ok=0; }
  if ! cmp -s "$WORK/out" "$WORK/expected"; then
    fail "$what: the screens differ (expected, then got):"
    diff "$WORK/expected" "$WORK/out" | head -20 >&2
    ok=0
  fi
  cmp -s "$WORK/err" "$WORK/expected-err" ||
    { fail "$what: stderr is '$(cat "$WORK/err")', expected '$message'"; ok=0; }
  plain_text "$WORK/out" || { fail "$what: the output holds an escape or control byte"; ok=0; }
  [ $ok = 1 ] && pass "$what: status $status, ${#names[@]} screens${6:+, $6}"
}

# ---- Answer sets: what is typed | the screens shown | the rating line.
#   name | input bytes (printf) | screens
answer_sets=(
  "Enter on every question and as the key|\r\r\r\r\r\r|1Y 2Y 3Y 4Y 5Y R5"
  "8 and Enter everywhere: five No|8\r8\r8\r8\r8\rx|1Y 1N 2Y 2N 3Y 3N 4Y 4N 5Y 5N R0"
  "one Yes, No by 2|\r2\r2\r2\r2\r |1Y 2Y 2N 3Y 3N 4Y 4N 5Y 5N R1"
  "two Yes, LF as Enter|\n\n2\n2\n2\nq|1Y 2Y 3Y 3N 4Y 4N 5Y 5N R2"
  "three Yes, 8 and 2 mixed: an even number of presses leaves Yes|82\r28\r8\r\r88 8\r.|1Y 1N 1Y 2Y 2N 2Y 3Y 3N 4Y 5Y 5N 5Y 5N R3"
  "four Yes, ignored bytes show no screen again, byte 3 as the key|x\r\r\x1bO\r9\r8\r\x03|1Y 2Y 3Y 4Y 5Y 5N R4"
  "CR LF is two Enters: three lines answer five and end|\r\n\r\n\r\n|1Y 2Y 3Y 4Y 5Y R5"
  "an escape sequence is its bytes: the 2 of Insert moves the mark|\x1b[2~\r\r\r\r\r\r|1Y 1N 2Y 3Y 4Y 5Y R4"
  "the input ends after the last answer: that ends the closing wait|\r\r8\r\r\r|1Y 2Y 3Y 3N 4Y 5Y R4"
)
for entry in "${answer_sets[@]}"; do
  IFS='|' read -r what input expected_screens <<<"$entry"
  total=${expected_screens##*R}
  check "$what" "$input" 0 "$expected_screens" "" "rating line '${RATINGS[$total]}'"
done

# ---- Input that ends before the last answer: the screens up to there, a message, status 1.
early_ends=(
  "no input at all||1Y|1"
  "the input ends at question 2|8\r8|1Y 1N 2Y 2N|2"
  "the input ends at question 5|\r\r\r\r8|1Y 2Y 3Y 4Y 5Y 5N|5"
)
for entry in "${early_ends[@]}"; do
  IFS='|' read -r what input expected_screens question <<<"$entry"
  check "$what" "$input" 1 "$expected_screens" \
    "vorntst: the input ended before the last answer, at question $question of 5."$'\n'
done
"$VORNTST" </dev/null >"$WORK/out" 2>"$WORK/err"
status=$?
[ $status = 1 ] && grep -qx "vorntst: the input ended before the last answer, at question 1 of 5." "$WORK/err" &&
  pass "input from /dev/null: status 1 and the message" ||
  fail "input from /dev/null: status $status, stderr '$(cat "$WORK/err")'"

# ---- The output a pipe rather than a file: the same text.
printf '8\r8\r8\r8\r8\rx' | "$VORNTST" 2>"$WORK/err" | cat >"$WORK/out"
screens 1Y 1N 2Y 2N 3Y 3N 4Y 4N 5Y 5N R0 >"$WORK/expected"
cmp -s "$WORK/out" "$WORK/expected" && [ ! -s "$WORK/err" ] &&
  pass "output into a pipe: the same screens" || fail "output into a pipe: the screens differ"

# ---- Only the bytes the program takes are read: what follows stays for the next reader.
printf '\r\r8\r\r\r\rleft for the next' >"$WORK/input"
{ "$VORNTST" >"$WORK/out"; cat >"$WORK/rest"; } <"$WORK/input"
[ "$(cat "$WORK/rest")" = "left for the next" ] &&
  pass "the input is read no further than the closing key" ||
  fail "the next reader got '$(cat "$WORK/rest")'"

# ---- An output that cannot be written: a message and status 1.
printf '\r\r\r\r\r\r' | "$VORNTST" >/dev/full 2>"$WORK/err"
status=$?
[ $status = 1 ] && grep -qx "vorntst: cannot write its output: No space left on device." "$WORK/err" &&
  pass "output to a full device: status 1 and the message" ||
  fail "output to a full device: status $status, stderr '$(cat "$WORK/err")'"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all vorntst line mode checks passed"
