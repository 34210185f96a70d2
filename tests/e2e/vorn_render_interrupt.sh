#!/usr/bin/env bash
# vorn-render interrupted in a real terminal (a tmux pane), over a batch of 1,000 files: Ctrl-C
# and SIGTERM each wipe the progress line, print the summary of what was done, write the
# report with the rest "not done" and end with 130 and 143; --resume then draws only the rest.
# A fifo after the 500th file holds the one worker (-j 1), so the interruption always finds
# 500 files drawn.
#   usage: vorn_render_interrupt.sh path/to/vorn-render
set -uo pipefail

RENDER=$(realpath "${1:?usage: vorn_render_interrupt.sh path/to/vorn-render}")
PANE=interrupt
WAIT_GREP=-E WAIT_SECONDS=60
# shellcheck source=tmux_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/tmux_common.sh"

# A 2 x 1 bitmap of 24 bits: a red and a blue pixel.
bitmap() {
  printf 'BM\x3e\0\0\0\0\0\0\0\x36\0\0\0'                          # file header, 62 bytes
  printf '\x28\0\0\0\x02\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x08\0\0\0' # info header
  printf '\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
  printf '\0\0\xff\xff\0\0\0\0'                                    # red, blue, padding
}

mkdir -p "$WORK/pics"
bitmap >"$WORK/one.bmp"
for i in $(seq -w 1 999); do cp "$WORK/one.bmp" "$WORK/pics/P$i.BMP"; done
rm "$WORK/one.bmp"
mkfifo "$WORK/pics/P500W.GIF"  # sorted after P500.BMP: the 501st file

tm -f /dev/null new-session -d -s "$PANE" -x 120 -y 20 -e PS1='$ ' "bash --norc --noprofile" ||
  { echo "cannot start tmux" >&2; exit 1; }
sleep 0.3

summary='1000 files: 500 drawn, 0 nothing drawn, 0 refused, 500 not done'
# check SIGNAL STATUS OUT: the screen and the report after the interrupted run.
check() {
  local signal=$1 status=$2 out=$3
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
  [ "$(grep -c ',drawn,,' "$report")" = 500 ] &&
    [ "$(grep -c ",not done,the batch was interrupted ($signal),\$" "$report")" = 500 ] &&
    grep -qxF "pics/P500W.GIF,not done,the batch was interrupted ($signal)," "$report" &&
    pass "$signal: 500 drawn and 500 not done in the report" ||
    fail "$signal: the report's rows: $(cut -d, -f2 "$report" | sort | uniq -c | tr '\n' ' ')"
  [ "$(find "$WORK/$out" -name '*.png' | wc -l)" = 500 ] && pass "$signal: 500 PNGs" ||
    fail "$signal: $(find "$WORK/$out" -name '*.png' | wc -l) PNGs"
}

# ---- Ctrl-C in the pane.
tm send-keys -t "$PANE" "cd $WORK && clear && '$RENDER' -j 1 --timeout 100 --report int.csv --out int pics; echo status=\$?" Enter
if wait_for '^vorn-render: 500 of 1000 files, '; then
  tm send-keys -t "$PANE" C-c
  check SIGINT 130 int
else
  fail "no progress line reaching 500 of 1000 files"
fi

# ---- SIGTERM to the program, in the same pane.
tm send-keys -t "$PANE" "clear && sh -c 'echo \$\$ >render.pid; exec \"\$0\" \"\$@\"' '$RENDER' -j 1 --timeout 100 --report term.csv --out term pics; echo status=\$?" Enter
if wait_for '^vorn-render: 500 of 1000 files, '; then
  kill -TERM "$(cat "$WORK/render.pid")"
  check SIGTERM 143 term
else
  fail "no progress line reaching 500 of 1000 files"
fi

# ---- --resume after the interrupted batch draws only the rest (the fifo now a picture); the
# PNGs already made stay as they were.
stamps() { find "$WORK/int" -name '*.png' -printf '%P %i %T@\n' | sort; }
before=$(stamps)
rm "$WORK/pics/P500W.GIF"
printf 'GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;' \
  >"$WORK/pics/P500W.GIF"
(cd "$WORK" && "$RENDER" -j 2 --resume --report resumed.csv --out int pics </dev/null >resumed.txt 2>&1)
[ "$(cat "$WORK/resumed.txt")" = "1000 files: 500 drawn, 0 nothing drawn, 0 refused, 500 skipped" ] &&
  pass "--resume: 500 drawn, 500 skipped" || fail "--resume: $(cat "$WORK/resumed.txt")"
[ "$(grep -c ',skipped,' "$WORK/resumed.csv")" = 500 ] && grep -q '^pics/P500W.GIF,drawn,,' "$WORK/resumed.csv" &&
  ! grep -q '^pics/P0[0-9][0-9]\.BMP,drawn\|^pics/P[1-4][0-9][0-9]\.BMP,drawn\|^pics/P500\.BMP,drawn' "$WORK/resumed.csv" &&
  pass "--resume: the first 500 skipped, the rest drawn" || fail "--resume: the report is not so"
after=$(stamps)
[ "$(comm -23 <(echo "$before") <(echo "$after"))" = "" ] && [ "$(echo "$after" | wc -l)" = 1000 ] &&
  pass "--resume: the PNGs made before are untouched" || fail "--resume: an earlier PNG was rewritten"

[ "$failures" = 0 ] && echo "all passed" || echo "$failures failed"
[ "$failures" = 0 ]
