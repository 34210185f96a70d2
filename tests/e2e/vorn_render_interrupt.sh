#!/usr/bin/env bash
# vorn-render interrupted in a real terminal (a tmux pane), over a batch of 1,000 files: Ctrl-C
# and SIGTERM each wipe the progress line, print the summary of what was done, write the
# report with the rest "not done" and end with 130 and 143; --resume then draws only the rest.
# Once some files are done the one worker (-j 1) is stopped (SIGSTOP), so the line holds the
# count the summary must give when the signal comes.
#   usage: vorn_render_interrupt.sh path/to/vorn-render
set -uo pipefail
exec </dev/null  # no tool this test runs reads the terminal it was started from

RENDER=$(realpath "${1:?usage: vorn_render_interrupt.sh path/to/vorn-render}")
PANE=interrupt
WAIT_GREP=-E WAIT_SECONDS=60
# shellcheck source=tmux_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/tmux_common.sh"

# shellcheck source=tiny_bitmap.sh
source "$(dirname "${BASH_SOURCE[0]}")/tiny_bitmap.sh"

# The largest screen, so that each file takes a while (about 10 ms here) and the batch is
# still running when its worker is stopped.
MODE="--mode 2048x1536x32"
mkdir -p "$WORK/pics"
tiny_bitmap >"$WORK/one.bmp"
for i in $(seq -w 1 1000); do cp "$WORK/one.bmp" "$WORK/pics/P$i.BMP"; done
rm "$WORK/one.bmp"

tm -f /dev/null new-session -d -s "$PANE" -x 120 -y 20 -e PS1='$ ' "bash --norc --noprofile" ||
  { echo "cannot start tmux" >&2; exit 1; }
sleep 0.3

# run NAME: starts the batch into NAME/ (its pid in NAME.pid), and once it has drawn some files
# stops its worker; `drawn` is then the count its progress line shows.
drawn=0
run() {
  local name=$1
  tm send-keys -t "$PANE" "cd $WORK && clear && sh -c 'echo \$\$ >$name.pid; exec \"\$0\" \"\$@\"' '$RENDER' -j 1 $MODE --timeout 100 --report $name.csv --out $name pics; echo status=\$?" Enter
  if ! wait_for '^vorn-render: [1-9][0-9]* of 1000 files, '; then
    fail "$name: no progress line with files done"
    return 1
  fi
  kill -STOP $(pgrep -P "$(cat "$WORK/$name.pid")")
  sleep 1
  drawn=$(screen | sed -nE 's/^vorn-render: ([0-9]+) of 1000 files, .*/\1/p' | head -n 1)
  [ -n "$drawn" ] && [ "$drawn" -lt 1000 ] || { fail "$name: the line shows no count below 1000"; return 1; }
}

# check SIGNAL STATUS NAME: the screen and the report after the interrupted run.
check() {
  local signal=$1 status=$2 out=$3 rest=$((1000 - drawn))
  local summary="1000 files: $drawn drawn, 0 nothing drawn, 0 refused, $rest not done"
  wait_for '^status=' || { fail "$signal: vorn-render did not end"; return; }
  screen | grep -qxF "$summary" && pass "$signal: the summary of what was done" ||
    fail "$signal: no summary line '$summary'"
  screen | grep -qxF "vorn-render: interrupted ($signal)" && pass "$signal: the interruption is told" ||
    fail "$signal: the interruption is not told"
  screen | grep -q ' of 1000 files' && fail "$signal: the progress line was not wiped" ||
    pass "$signal: the progress line is wiped"
  screen | grep -qx "status=$status" && pass "$signal: status $status" ||
    fail "$signal: the status is not $status"
  local report="$WORK/$out.csv"
  [ "$(head -n 1 "$report")" = "input,status,reason,output" ] && [ "$(wc -l <"$report")" = 1001 ] &&
    pass "$signal: the report has every file" || fail "$signal: the report has not every file"
  [ "$(grep -c ',drawn,,' "$report")" = "$drawn" ] &&
    [ "$(grep -c ",not done,the batch was interrupted ($signal),\$" "$report")" = "$rest" ] &&
    pass "$signal: $drawn drawn and $rest not done in the report" ||
    fail "$signal: the report's rows: $(cut -d, -f2 "$report" | sort | uniq -c | tr '\n' ' ')"
  [ "$(find "$WORK/$out" -name '*.png' | wc -l)" = "$drawn" ] && pass "$signal: $drawn PNGs" ||
    fail "$signal: $(find "$WORK/$out" -name '*.png' | wc -l) PNGs"
}

# ---- Ctrl-C in the pane.
if run int; then
  tm send-keys -t "$PANE" C-c
  check SIGINT 130 int
fi
int_drawn=$drawn

# ---- SIGTERM to the program, in the same pane.
if run term; then
  kill -TERM "$(cat "$WORK/term.pid")"
  check SIGTERM 143 term
fi

# ---- --resume after the interrupted batch draws only the rest; the PNGs already made stay as
# they were.
stamps() { find "$WORK/int" -name '*.png' -printf '%P %i %T@\n' | sort; }
before=$(stamps)
(cd "$WORK" && "$RENDER" -j 4 $MODE --resume --report resumed.csv --out int pics </dev/null >resumed.txt 2>&1)
resumed="1000 files: $((1000 - int_drawn)) drawn, 0 nothing drawn, 0 refused, $int_drawn skipped"
[ "$(cat "$WORK/resumed.txt")" = "$resumed" ] && pass "--resume: $resumed" ||
  fail "--resume: $(cat "$WORK/resumed.txt")"
[ "$(grep ',skipped,' "$WORK/resumed.csv" | cut -d, -f1 | sort)" = \
  "$(grep ',drawn,' "$WORK/int.csv" | cut -d, -f1 | sort)" ] &&
  pass "--resume: the files drawn before are those skipped" || fail "--resume: other files skipped"
after=$(stamps)
[ "$(comm -23 <(echo "$before") <(echo "$after"))" = "" ] && [ "$(echo "$after" | wc -l)" = 1000 ] &&
  pass "--resume: the PNGs made before are untouched" || fail "--resume: an earlier PNG was rewritten"

[ "$failures" = 0 ] && echo "all passed" || echo "$failures failed"
[ "$failures" = 0 ]
