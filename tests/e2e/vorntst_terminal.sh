#!/usr/bin/env bash
# vorntst end to end in a real terminal: a shell in a tmux pane (80x25, also 60x20 and
# resized while the program runs) starts the program, the keys are typed into the pane, and
# the pane's screen is read back.
#   usage: vorntst_terminal.sh path/to/vorntst
set -uo pipefail
exec </dev/null  # no tool this test runs reads the terminal it was started from

VORNTST=$(realpath "${1:?usage: vorntst_terminal.sh path/to/vorntst}")
PANE=e2e
# shellcheck source=tmux_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/tmux_common.sh"

# Row n of the pane (from 1), trailing blanks cut as tmux does.
row() { screen | sed -n "${1}p"; }

# The running vorntst's process id (a child of the pane's shell), empty when none.
vorntst_pid() {
  local shell stat pid comm state ppid rest
  shell=$(tm display -p -t "$PANE" '#{pane_pid}')
  for stat in /proc/[0-9]*/stat; do
    read -r pid comm state ppid rest 2>/dev/null <"$stat" || continue
    if [ "$ppid" = "$shell" ] && [ "$comm" = "(vorntst)" ]; then echo "$pid"; fi
  done
}

# Waits until vorntst has ended (10 seconds at most).
wait_ended() {
  for _ in $(seq 100); do
    if [ -z "$(vorntst_pid)" ]; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Types into the pane: tmux key names, or bytes in hex with `keys_hex`.
keys() { tm send-keys -t "$PANE" "$@"; }
keys_hex() { tm send-keys -t "$PANE" -H "$@"; }

# Starts vorntst from the shell, noting the terminal's settings before and after; waits for
# its first screen.
start() {
  rm -f "$WORK/status" "$WORK/stty.before" "$WORK/stty.after"
  keys "stty -g >$WORK/stty.before; $VORNTST; echo status=\$?; stty -g >$WORK/stty.after" Enter
  wait_for "^Is there fighting in your game?$" || fail "the first question did not appear"
}

# After vorntst ended: the status the shell printed, and whether the terminal is as before.
expect_end() {
  local status=$1 what=$2
  wait_ended || { fail "$what: vorntst did not end"; return; }
  wait_for "^status=" || { fail "$what: the shell printed no status"; return; }
  for _ in $(seq 50); do [ -s "$WORK/stty.after" ] && break; sleep 0.1; done
  local shown
  shown=$(screen | grep '^status=' | tail -1)
  [ "$shown" = "status=$status" ] && pass "$what: exit status $status" ||
    fail "$what: expected status=$status, got $shown"
  if cmp -s "$WORK/stty.before" "$WORK/stty.after"; then
    pass "$what: terminal settings restored"
  else
    fail "$what: terminal settings differ: $(cat "$WORK/stty.before") / $(cat "$WORK/stty.after")"
  fi
}

expect_rows() {
  local what=$1
  shift
  local n=1 ok=1
  for expected in "$@"; do
    local got
    got=$(row "$n")
    if [ "$got" != "$expected" ]; then
      fail "$what: row $n is '$got', expected '$expected'"
      ok=0
    fi
    n=$((n + 1))
  done
  [ $ok = 1 ] && pass "$what"
}

TITLE="                               VORN RATING TEST"
Q1="Is there fighting in your game?"
Q2="Is there blood or in your game?"
Q3="Is there an odd, strange or whimsical storyline in your game?"
Q4="Is there profane language in your game?"
Q5="Is there 'mature content' in your game?"
PROMPT="PRESS ANY KEY TO CONTINUE..."

tmux -S "$SOCKET" -f /dev/null new-session -d -s "$PANE" -x 80 -y 25 -e PS1='$ ' "bash --norc --noprofile" ||
  { echo "cannot start tmux" >&2; exit 1; }
sleep 0.3

# ---- A whole run: the first screen, the marks, ignored keys, typeahead, the closing wait.
start
expect_rows "first screen" "$TITLE" "$Q1" "(X) Yes" "( ) No" "" ""
cursor=$(tm display -p -t "$PANE" '#{cursor_y},#{cursor_x},#{alternate_on}')
[ "$cursor" = "4,0,0" ] && pass "cursor on row 5, column 1; normal screen, not the alternate" ||
  fail "cursor/alternate screen: $cursor (expected 4,0,0)"

keys 8
wait_for "^(X) No$" || fail "8 did not mark No"
expect_rows "8 marks No" "$TITLE" "$Q1" "( ) Yes" "(X) No"
keys 2
wait_for "^(X) Yes$" || fail "2 did not mark Yes"
expect_rows "2 marks Yes" "$TITLE" "$Q1" "(X) Yes" "( ) No"
keys 8
wait_for "^(X) No$" || fail "8 did not mark No again"

# Arrows, Insert, Delete, Home, End, Page Up/Down, F2 as tmux sends them, then Insert and
# F2 byte by byte in both encodings: none moves the mark (their five "2"s would). A last "8"
# shows when all of them have been taken: it must move the mark back to Yes.
keys Up Down Left Right IC DC Home End PPage NPage F2 F1 F12
keys_hex 1b 5b 32 7e            # ESC [ 2 ~   Insert
keys_hex 1b 4f 51               # ESC O Q     F2
keys_hex 1b 5b 31 32 7e         # ESC [ 1 2 ~ F2
keys_hex 1b 5b 32 3b 35 7e      # ESC [ 2 ; 5 ~ Ctrl-Insert
keys x 9 8
wait_for "^(X) Yes$" || fail "the last 8 did not mark Yes"
expect_rows "arrows, Insert, F2 and other keys change nothing" "$TITLE" "$Q1" "(X) Yes" "( ) No"
keys 8
wait_for "^(X) No$" || fail "8 did not mark No"

keys Enter                      # question 1: No
wait_for "^$Q2$" || fail "question 2 did not appear"
expect_rows "question 2 after Enter" "$TITLE" "$Q2" "(X) Yes" "( ) No" ""
keys Enter Enter                # two Enters at once: questions 2 and 3 Yes
wait_for "^$Q4$" || fail "two Enters did not reach question 4"
expect_rows "two Enters at once answer two questions" "$TITLE" "$Q4" "(X) Yes" "( ) No"
keys 8 Enter                    # question 4: No
wait_for "^$Q5$" || fail "question 5 did not appear"
keys Enter x                    # question 5: Yes, and a key typed before the prompt appears
wait_for "^$PROMPT$" || fail "the result did not appear"
expect_rows "result screen: 3 Yes" "$TITLE" "GAME IS RATED: A FOR AWESOME" "$PROMPT" ""
sleep 1
[ -n "$(vorntst_pid)" ] && pass "a key typed before the prompt does not end the wait" ||
  fail "the key typed before the prompt ended the wait"
keys y
expect_end 0 "normal end"
expect_rows "the result screen stays after the end" "$TITLE" "GAME IS RATED: A FOR AWESOME" "$PROMPT" "status=0"

# ---- Terminals of another size, and resizes. The screen is drawn at its own places, cut at
# the terminal's edge and never wrapped, and drawn again whole when the terminal is resized.
resize() {
  tm resize-window -t "$PANE" -x "$1" -y "$2"
  for _ in $(seq 50); do
    [ "$(tm display -p -t "$PANE" '#{pane_width}x#{pane_height}')" = "$1x$2" ] && return 0
    sleep 0.1
  done
  fail "the pane did not become $1x$2"
}
Q3_60=${Q3:0:60}

resize 60 20
start
expect_rows "first screen at 60x20" "$TITLE" "$Q1" "(X) Yes" "( ) No" ""
keys Enter Enter                # question 3 is one column wider than the terminal
wait_for "^$Q3_60$" || fail "question 3 did not appear at 60 columns"
expect_rows "question 3 at 60x20: cut at column 60, not wrapped" "$TITLE" "$Q3_60" "(X) Yes" "( ) No" ""
keys 2
wait_for "^(X) No$" || fail "2 did not mark No at 60 columns"
expect_rows "2 at 60x20: the mark stands on No" "$TITLE" "$Q3_60" "( ) Yes" "(X) No" ""
cursor=$(tm display -p -t "$PANE" '#{cursor_y},#{cursor_x}')
[ "$cursor" = "4,0" ] && pass "cursor on row 5, column 1 at 60x20" || fail "cursor at $cursor (expected 4,0)"

# Across resizes, at the same question: bigger, then only three rows, then back.
resize 80 25
wait_for "^$Q3$" || fail "the resize to 80x25 did not redraw question 3 whole"
expect_rows "resized to 80x25: the whole screen drawn again" "$TITLE" "$Q3" "( ) Yes" "(X) No" ""
resize 40 3
wait_for "^Is there an odd, strange or whimsical st$" || fail "the resize to 40x3 did not redraw"
expect_rows "resized to 40x3: what fits, nothing scrolled" "${TITLE:0:40}" "${Q3:0:40}" "( ) Yes"
keys 8                          # the mark moves on row 3, and on row 4 that is not shown
wait_for "^(X) Yes$" || fail "8 did not mark Yes at 40x3"
resize 80 25
wait_for "^( ) No$" || fail "the resize back to 80x25 did not redraw"
expect_rows "back at 80x25: the marks as the keys left them" "$TITLE" "$Q3" "(X) Yes" "( ) No" ""
keys Enter Enter Enter
wait_for "^$PROMPT$" || fail "no result after the resizes"
expect_rows "result after the resizes: 5 Yes" "$TITLE" "GAME IS RATED: F FOR FRICKEN AWESOME" "$PROMPT" ""
keys Space
expect_end 0 "after the resizes"

# ---- Every total, answers typed ahead all at once (Enter is Yes, "2" Enter is No).
ratings=("GAME IS RATED: G FOR GAY" "GAME IS RATED: G FOR GAY" "GAME IS RATED: B FOR BLAND"
  "GAME IS RATED: A FOR AWESOME" "GAME IS RATED: F FOR FRICKEN AWESOME"
  "GAME IS RATED: F FOR FRICKEN AWESOME")
for total in 0 1 2 3 4 5; do
  start
  answers=()
  for q in 1 2 3 4 5; do
    if [ "$q" -le "$total" ]; then answers+=(Enter); else answers+=(2 Enter); fi
  done
  keys "${answers[@]}"
  wait_for "^$PROMPT$" || fail "total $total: no result"
  expect_rows "total $total" "$TITLE" "${ratings[$total]}" "$PROMPT" ""
  keys Space
  expect_end 0 "total $total"
done

# ---- Enter as line feed (Ctrl-J) counts too.
start
keys C-j
wait_for "^$Q2$" && pass "line feed answers a question" || fail "line feed did not answer"
keys C-c
expect_end 130 "Ctrl-C"

# ---- Waiting at a question uses no processor time.
start
pid=$(vorntst_pid)
read -r u0 s0 < <(cut -d' ' -f14,15 "/proc/$pid/stat")
sleep 5
read -r u1 s1 < <(cut -d' ' -f14,15 "/proc/$pid/stat")
ticks=$(((u1 + s1) - (u0 + s0)))
hz=$(getconf CLK_TCK)
percent=$(awk -v t="$ticks" -v hz="$hz" 'BEGIN { printf "%.2f", 100 * t / (5 * hz) }')
echo "CPU while waiting at a question: $ticks ticks of 1/$hz s in 5 s = $percent% of a core"
awk -v p="$percent" 'BEGIN { exit !(p < 2) }' && pass "waiting costs under 2% of a core" ||
  fail "waiting costs $percent% of a core"

# ---- SIGTERM ends it with the terminal restored.
kill -TERM "$pid"
expect_end 143 "SIGTERM"

# ---- Without a terminal on one side: line mode.
# The output on the terminal, the input from /dev/null: the first screen as plain lines, then
# the message, status 1, and the terminal's settings untouched.
keys clear Enter
stty_before=$(tm display -p -t "$PANE" '#{pane_tty}' | xargs -I{} stty -g -F {})
keys "$VORNTST </dev/null; echo nullinput=\$?" Enter
wait_for "^nullinput=" || fail "input from /dev/null: no status"
got=$(screen | grep -x -A6 -- "$TITLE")
expected=$(printf '%s\n' "$TITLE" "$Q1" "(X) Yes" "( ) No" "" \
  "vorntst: the input ended before the last answer, at question 1 of 5." "nullinput=1")
[ "$got" = "$expected" ] && pass "input from /dev/null: the first screen as lines, the message, status 1" ||
  fail "input from /dev/null: the terminal shows '$got'"
[ "$(tm display -p -t "$PANE" '#{pane_tty}' | xargs -I{} stty -g -F {})" = "$stty_before" ] &&
  pass "input from /dev/null: terminal settings untouched" || fail "input from /dev/null: terminal settings changed"

# The input from the terminal, the output into a file: the terminal sends a line at a time,
# so "8" and Enter mark No and answer. The file holds the screens as plain lines.
keys clear Enter
keys "$VORNTST >$WORK/lines 2>$WORK/lines.err; echo redirected=\$?" Enter
for _ in $(seq 100); do [ -n "$(vorntst_pid)" ] && break; sleep 0.1; done
[ -n "$(vorntst_pid)" ] || fail "output into a file: vorntst did not start"
keys 8 Enter Enter Enter Enter Enter x Enter
wait_for "^redirected=" || fail "output into a file: no status"
[ "$(screen | grep '^redirected=')" = "redirected=0" ] && [ ! -s "$WORK/lines.err" ] &&
  pass "output into a file: status 0, nothing on stderr" ||
  fail "output into a file: $(screen | grep '^redirected='), stderr '$(cat "$WORK/lines.err")'"
question() { printf '%s\n' "$TITLE" "$1" "$2" "$3" ""; }
{
  question "$Q1" "(X) Yes" "( ) No"
  question "$Q1" "( ) Yes" "(X) No"
  question "$Q2" "(X) Yes" "( ) No"
  question "$Q3" "(X) Yes" "( ) No"
  question "$Q4" "(X) Yes" "( ) No"
  question "$Q5" "(X) Yes" "( ) No"
  printf '%s\n' "$TITLE" "GAME IS RATED: F FOR FRICKEN AWESOME" "$PROMPT" ""
} >"$WORK/lines.expected"
cmp -s "$WORK/lines" "$WORK/lines.expected" && pass "output into a file: each screen once, as plain lines" ||
  fail "output into a file: the file differs: $(diff "$WORK/lines.expected" "$WORK/lines" | head -10)"
LC_ALL=C grep -q $'\x1b' "$WORK/lines" && fail "output into a file: it holds an escape byte" ||
  pass "output into a file: no escape byte"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all vorntst terminal checks passed"
