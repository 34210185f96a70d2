#!/usr/bin/env bash
# The command lines of vorntst and vorn: --help and --version answer on stdout with status 0,
# anything else that does not parse gives its reason and the usage on stderr with status 2.
# None of them needs a terminal or a display: both are taken away.
# Usage: program_options.sh VORNTST VORN
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
VORNTST=$1
VORN=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/a-file"
failures=0
checks=0

# program | arguments (words) | status | stream the text is on | text (an extended regexp)
# The other stream must be empty.
cases=(
  "vorntst|--help|0|stdout|^usage: vorntst \[--help\] \[--version\]$"
  "vorntst|--version|0|stdout|^vorntst [0-9]+\.[0-9]+$"
  "vorntst|--help|0|stdout|^When its input and output are both a terminal, it draws its screen there"
  "vorntst|--help|0|stdout|Otherwise it runs in line mode: each screen is written once as plain lines,$"
  "vorntst|--bogus|2|stderr|^vorntst: unknown option '--bogus'$"
  "vorntst|-h|2|stderr|^vorntst: unexpected argument '-h'$"
  "vorntst|answers|2|stderr|^vorntst: unexpected argument 'answers'$"
  "vorntst|--help=yes|2|stderr|^vorntst: --help takes no value$"
  "vorntst|--version --bogus|0|stdout|^vorntst [0-9]+\.[0-9]+$"
  "vorntst|--bogus --help|2|stderr|^usage: vorntst "
  "vorn|--help|0|stdout|^  --drive-c DIR +present the pictures of the folder DIR"
  "vorn|--version|0|stdout|^vorn [0-9]+\.[0-9]+$"
  "vorn|--bogus|2|stderr|^vorn: unknown option '--bogus'$"
  "vorn|--drive-c|2|stderr|^vorn: --drive-c needs a value: --drive-c DIR$"
  "vorn|--drive-c $work/missing|2|stderr|^vorn: --drive-c: '$work/missing' is not a folder$"
  "vorn|--drive-c=$work/a-file|2|stderr|^vorn: --drive-c: '$work/a-file' is not a folder$"
  "vorn|--drive-c=|2|stderr|^vorn: --drive-c: '' is not a folder$"
  "vorn|--drive-c $work --version|0|stdout|^vorn [0-9]+\.[0-9]+$"
  "vorn|--drive-c $work extra|2|stderr|^vorn: unexpected argument 'extra'$"
  "vorn|--help|0|stdout|^  --keys +keys press the button too: Space, Enter, Right and Page Down"
  "vorn|--keys=yes|2|stderr|^vorn: --keys takes no value$"
  "vorn|--help|0|stdout|last one, that picture stays as it is for up to 10 seconds, or until any key\.$"
  "vorn|--keys --drive-c $work --version|0|stdout|^vorn [0-9]+\.[0-9]+$"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r program arguments status stream pattern <<<"$entry"
  case $program in vorntst) binary=$VORNTST ;; vorn) binary=$VORN ;; esac
  read -ra words <<<"$arguments"
  env -u DISPLAY -u WAYLAND_DISPLAY "$binary" "${words[@]}" </dev/null >"$work/stdout" 2>"$work/stderr"
  got=$?
  other=stderr
  [ "$stream" = stderr ] && other=stdout
  checks=$((checks + 1))
  problem=
  if [ "$got" != "$status" ]; then
    problem="status $got, expected $status"
  elif ! grep -qE -- "$pattern" "$work/$stream"; then
    problem="no line matching '$pattern' on $stream"
  elif [ "$status" = 2 ] && ! grep -q "^usage: $program " "$work/stderr"; then
    problem="no usage on stderr"
  elif [ -s "$work/$other" ]; then
    problem="$other is not empty"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL: $program $arguments: $problem"
    sed 's/^/    stdout: /' "$work/stdout"
    sed 's/^/    stderr: /' "$work/stderr"
    failures=$((failures + 1))
  else
    echo "ok: $program $arguments: status $status, $stream as expected"
  fi
done

# The usage of --help is the one an error shows.
"$VORN" --help >"$work/help" 2>/dev/null
"$VORN" --bogus 2>&1 >/dev/null | tail -n +2 >"$work/error-usage"
checks=$((checks + 1))
if cmp -s "$work/help" "$work/error-usage"; then
  echo "ok: vorn --bogus shows the usage of --help"
else
  echo "FAIL: the usage after an error differs from --help"
  failures=$((failures + 1))
fi

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
