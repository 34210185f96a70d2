# What the terminal tests share: a tmux server of their own in a scratch folder, removed at the
# end, and the reading of its pane. Sourced after PANE is set; the test then starts its pane
# with `tm -f /dev/null new-session -d -s "$PANE" ...`.
#   WORK      the scratch folder (the tmux socket lives in it)
#   tm ...    a tmux command on the test's own server
#   screen    the pane's screen as text
#   fail/pass a check's outcome; `failures` counts the failed ones, fail shows the screen
#   wait_for PATTERN  until a line of the screen matches (grep's basic regexps, or extended
#             ones with WAIT_GREP=-E), WAIT_SECONDS at most (default 10)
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

wait_for() {
  for _ in $(seq $((${WAIT_SECONDS:-10} * 10))); do
    if screen | grep -q ${WAIT_GREP:-} -- "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}
