#!/usr/bin/env bash
# vorn-render over a folder, in a real terminal (a tmux pane): while it runs, one line shows
# the files done of the total, the rate and the time left; at the end that line is gone and
# the summary stands. Through a pipe nothing but the messages and the summary comes out.
# A fifo first in the folder keeps one of the two workers until its time is up (4 s), so the
# line can be read while the other worker draws the rest.
#   usage: vorn_render_progress.sh path/to/vorn-render
set -uo pipefail
exec </dev/null  # no tool this test runs reads the terminal it was started from

RENDER=$(realpath "${1:?usage: vorn_render_progress.sh path/to/vorn-render}")
PANE=progress
WAIT_GREP=-E WAIT_SECONDS=20  # its patterns are extended regexps; the fifo holds a worker 4 s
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
mkfifo "$WORK/pics/A_WAIT.GIF"
for i in $(seq -w 1 20); do bitmap >"$WORK/pics/P$i.BMP"; done

tm -f /dev/null new-session -d -s "$PANE" -x 100 -y 20 -e PS1='$ ' "bash --norc --noprofile" ||
  { echo "cannot start tmux" >&2; exit 1; }
sleep 0.3

# ---- On the terminal: the progress line while it runs, wiped at the end.
tm send-keys -t "$PANE" "cd $WORK && clear && '$RENDER' -j 2 --timeout 4 --out out pics; echo status=\$?" Enter
progress='^vorn-render: [0-9]+ of 21 files, [0-9]+\.[0-9] files/s, [0-9]+:[0-9]{2} left$'
if wait_for "$progress"; then
  pass "the progress line shows files done of the total, the rate and the time left"
else
  fail "no progress line matching '$progress'"
fi
wait_for '^status=' || fail "vorn-render did not end"
summary='21 files: 20 drawn, 0 nothing drawn, 1 refused (1 hung)'
screen | grep -qxF "$summary" && pass "the summary stands at the end" ||
  fail "no summary line '$summary'"
screen | grep -qxF "vorn-render: pics/A_WAIT.GIF: did not end within 4 s and was stopped" &&
  pass "the hung file is told" || fail "the hung file is not told"
screen | grep -q ' of 21 files' && fail "the progress line was not wiped" ||
  pass "the progress line is wiped at the end"
screen | grep -qx 'status=1' && pass "status 1" || fail "the status is not 1"

# ---- Through a pipe: no progress line, no carriage return, only the messages and summary.
tm send-keys -t "$PANE" "clear && '$RENDER' -j 2 --timeout 1 --out out2 pics 2>&1 | cat -A >piped.txt; echo piped" Enter
wait_for '^piped$' || fail "the piped run did not end"
expected="vorn-render: pics/A_WAIT.GIF: did not end within 1 s and was stopped\$
$summary\$"
if [ "$(cat "$WORK/piped.txt")" = "$expected" ]; then
  pass "through a pipe only the message and the summary"
else
  fail "through a pipe: $(cat "$WORK/piped.txt")"
fi

[ "$failures" = 0 ] && echo "all passed" || echo "$failures failed"
[ "$failures" = 0 ]
