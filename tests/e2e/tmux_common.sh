# What the terminal tests share: a tmux server of their own in a scratch folder, removed at the
# end, and the reading of its pane. Sourced after PANE is set; the test then starts its pane
# with `tm -f /dev/null new-session -d -s "$PANE" ...`.
#   WORK      the scratch folder (the tmux socket lives in it)
#   tm ...    a tmux command on the test's own server
#   screen    the pane's screen as text
#   fail/pass a check's outcome; `failures` counts the failed ones, fail shows the screen
WORK=$(mktemp -d)
SOCKET="$WORK/tmux.socket"
failures=0

tm() { tmux -S "$SOCKET" "$@"; }
cleanup() {
  tm kill-server 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

screen() { tm capture-pane -p -t "$PANE"; }
fail() {
  echo "FAIL: $*" >&2
  echo "---- screen:" >&2
  screen >&2
  echo "----" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
