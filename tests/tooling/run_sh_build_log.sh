#!/usr/bin/env bash
# ./run.sh keeps what every build said in build/build.log, the first build's included, each
# run under a line of its own; a failed build shows its own output alone. Run on a copy of
# run.sh beside a small project of its own, with nothing to install.
# Usage: run_sh_build_log.sh path/to/run.sh
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cp "$1" "$root/run.sh"
mkdir -p "$root/scripts"
printf '#!/bin/sh\nexit 0\n' >"$root/scripts/install-deps.sh"
chmod +x "$root/scripts/install-deps.sh"
# The project's build says what message.txt holds, and fails without it; the program says
# that it ran.
cat >"$root/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.21)
project(build_log LANGUAGES NONE)
file(WRITE ${CMAKE_BINARY_DIR}/vorntst "#!/bin/sh\necho the program ran\n")
file(CHMOD ${CMAKE_BINARY_DIR}/vorntst PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
add_custom_target(say ALL COMMAND ${CMAKE_COMMAND} -E cat ${CMAKE_SOURCE_DIR}/message.txt)
CMAKE

for run in first second; do
  echo "the $run build" >"$root/message.txt"
  out=$(bash "$root/run.sh" 2>"$root/stderr")
  [ "$out" = "the program ran" ] || fail "the $run run: the program said '$out'; stderr: $(cat "$root/stderr")"
done
log="$root/build/build.log"
grep -qx "the first build" "$log" || fail "build.log lost the first build: $(cat "$log")"
grep -qx "the second build" "$log" || fail "build.log lacks the second build"
runs=$(grep -c '^==== ./run.sh, .*: the build of build/$' "$log")
[ "$runs" -eq 2 ] || fail "build.log has $runs run lines, not 2"

rm "$root/message.txt"
bash "$root/run.sh" >/dev/null 2>"$root/stderr"
status=$?
[ "$status" -eq 1 ] || fail "a failed build: status $status"
grep -q "The build failed; what it said:" "$root/stderr" || fail "a failed build says: $(cat "$root/stderr")"
if grep -q "the first build\|the second build" "$root/stderr"; then
  fail "a failed build shows earlier runs' output too"
fi
grep -q "message.txt" "$root/stderr" || fail "a failed build does not show its own output"
[ "$(grep -c '^==== ./run.sh' "$log")" -eq 3 ] || fail "build.log does not keep the failed run"

[ "$failures" -eq 0 ] && echo "ok: build.log keeps every run's build, the first one's included; a failure shows its own"
echo "$((failures == 0 ? 1 : 0)) passed, $failures failed"
[ "$failures" -eq 0 ]
