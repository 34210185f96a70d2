#!/usr/bin/env bash
# vorn-render over a folder, in a real terminal (a tmux pane): while it runs, one line shows
# the files done of the total, the rate and the time left; at the end that line is gone and
# the summary stands. Through a pipe nothing but the messages and the summary comes out.
# One of the two workers is stopped (SIGSTOP) once files are done, so its file hangs until
# its time is up (4 s) and the line can be read while the other worker draws the rest; the
# largest screen makes each file take a while, so the batch still runs when that happens.
#   usage: vorn_render_progress.sh path/to/vorn-render
set -uo pipefail
exec </dev/null  # no tool this test runs reads the terminal it was started from

RENDER=$(realpath "${1:?usage: vorn_render_progress.sh path/to/vorn-render}")
PANE=progress
WAIT_GREP=-E WAIT_SECONDS=30  # its patterns are extended regexps; a worker is held 4 s
# shellcheck source=tmux_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/tmux_common.sh"

# shellcheck source=tiny_bitmap.sh
source "$(dirname "${BASH_SOURCE[0]}")/tiny_bitmap.sh"

mkdir -p "$WORK/many" "$WORK/pics"
tiny_bitmap >"$WORK/many/P0001.BMP"
for i in $(seq -w 2 1000); do cp "$WORK/many/P0001.BMP" "$WORK/many/P$i.BMP"; done
for i in $(seq -w 1 20); do cp "$WORK/many/P0001.BMP" "$WORK/pics/P$i.BMP"; done
printf 'XX\0\0\0\0\0\0\0\0\0\0\0\0' >"$WORK/pics/BAD.BMP"

tm -f /dev/null new-session -d -s "$PANE" -x 100 -y 20 -e PS1='$ ' "bash --norc --noprofile" ||
  { echo "cannot start tmux" >&2; exit 1; }
sleep 0.3

# ---- On the terminal: the progress line while it runs, wiped at the end.
tm send-keys -t "$PANE" "cd $WORK && clear && sh -c 'echo \$\$ >render.pid; exec \"\$0\" \"\$@\"' '$RENDER' -j 2 --mode 2048x1536x32 --timeout 4 --out out many; echo status=\$?" Enter
progress='^vorn-render: [0-9]+ of 1000 files, [0-9]+\.[0-9] files/s, [0-9]+:[0-9]{2} left$'
if wait_for "$progress"; then
  kill -STOP "$(pgrep -P "$(cat "$WORK/render.pid")" | head -n 1)"
  pass "the progress line shows files done of the total, the rate and the time left"
else
  fail "no progress line matching '$progress'"
fi
# The whole batch takes about 10 s in a Release build and four times that under the sanitizers.
WAIT_SECONDS=150 wait_for '^status=' || fail "vorn-render did not end"
summary='1000 files: 999 drawn, 0 nothing drawn, 1 refused (1 hung)'
screen | grep -qxF "$summary" && pass "the summary stands at the end" ||
  fail "no summary line '$summary'"
screen | grep -qxE 'vorn-render: many/P[0-9]{4}\.BMP: did not end within 4 s and was stopped' &&
  pass "the hung file is told" || fail "the hung file is not told"
screen | grep -q ' of 1000 files' && fail "the progress line was not wiped" ||
  pass "the progress line is wiped at the end"
screen | grep -qx 'status=1' && pass "status 1" || fail "the status is not 1"

# ---- Through a pipe: no progress line, no carriage return, only the messages and summary.
tm send-keys -t "$PANE" "clear && '$RENDER' -j 2 --out out2 pics 2>&1 | cat -A >piped.txt; echo piped" Enter
wait_for '^piped$' || fail "the piped run did not end"
expected='vorn-render: pics/BAD.BMP: Unknown type. (the file starts with "XX", where a bitmap starts with "BM")$
21 files: 20 drawn, 0 nothing drawn, 1 refused$'
if [ "$(cat "$WORK/piped.txt")" = "$expected" ]; then
  pass "through a pipe only the message and the summary"
else
  fail "through a pipe: $(cat "$WORK/piped.txt")"
fi

[ "$failures" = 0 ] && echo "all passed" || echo "$failures failed"
[ "$failures" = 0 ]
