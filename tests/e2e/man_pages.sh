#!/usr/bin/env bash
# The manual pages the build made: each renders without a warning (groff -ww, and man as
# lintian runs it), has its sections in order, and says what its program's --help and
# --version say: the synopsis is the usage line, every option of --help is listed under
# OPTIONS, every status of "Exit status:" under EXIT STATUS.
# Usage: man_pages.sh MAN-DIR PROGRAM...
set -u
exec </dev/null  # no tool this test runs reads the terminal it was started from
man_dir=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0
for tool in groff man; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

check() {  # check WHAT COMMAND...: counts the check, reports it
  local what=$1
  shift
  checks=$((checks + 1))
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAIL: $what"
    failures=$((failures + 1))
  fi
}

# The lines of section $2 in the rendered page $1, without their indent.
section() {
  awk -v want="$2" '/^[A-Z]/ { inside = ($0 == want); next } inside { sub(/^ +/, ""); print }' "$1"
}

sections_in_order() {
  local got
  got=$(grep -E '^\.SH ' "$1" | sed 's/^\.SH //; s/"//g' | tr '\n' '|')
  [ "$got" = "NAME|SYNOPSIS|DESCRIPTION|OPTIONS|KEYS|EXIT STATUS|FILES|EXAMPLES|SEE ALSO|" ] \
    || { echo "    sections: $got"; return 1; }
}

no_groff_warning() {
  groff -man -ww -z "$1" >"$work/groff.out" 2>&1 && [ ! -s "$work/groff.out" ] \
    || { sed 's/^/    /' "$work/groff.out"; return 1; }
}

no_man_warning() {  # as lintian runs man
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$1" \
    >/dev/null 2>"$work/man.err" && [ ! -s "$work/man.err" ] \
    || { sed 's/^/    /' "$work/man.err"; return 1; }
}

synopsis_is_usage() {
  local usage synopsis
  usage=$(head -n 1 "$2" | sed 's/^usage: //')
  synopsis=$(section "$1" SYNOPSIS | head -n 1)
  [ "$synopsis" = "$usage" ] || { echo "    synopsis '$synopsis', usage '$usage'"; return 1; }
}

options_listed() {
  local option missing=()
  section "$1" OPTIONS >"$work/options"
  for option in $(sed -n 's/^  *\(--[a-z][a-z-]*\).*/\1/p' "$2"); do
    grep -qE -- "^$option( |$)" "$work/options" || missing+=("$option")
  done
  [ ${#missing[@]} -eq 0 ] || { echo "    not under OPTIONS: ${missing[*]}"; return 1; }
}

statuses_listed() {
  local status missing=()
  section "$1" "EXIT STATUS" >"$work/statuses"
  # The statuses of the paragraph "Exit status: 0 ...; 1 ...; ..." of --help.
  for status in $(awk '/^Exit status:/ { on = 1 } on && /^$/ { on = 0 } on' "$2" |
                  sed 's/^Exit status://' | tr '\n' ' ' | tr ';' '\n' | sed -n 's/^ *\([0-9][0-9]*\) .*/\1/p'); do
    grep -qE "^$status( |$)" "$work/statuses" || missing+=("$status")
  done
  [ -s "$work/statuses" ] && [ ${#missing[@]} -eq 0 ] \
    || { echo "    not under EXIT STATUS: ${missing[*]}"; return 1; }
}

for program in "$@"; do
  name=$(basename "$program")
  page="$man_dir/$name.1.gz"
  check "$name(1) exists" test -s "$page"
  [ -s "$page" ] || continue
  gzip -dc "$page" >"$work/$name.1"
  "$program" --help >"$work/$name.help"
  version=$("$program" --version)
  # Rendered wide, so that no line of the synopsis wraps.
  groff -man -Tutf8 -rLL=250n -rHY=0 -P-c -P-b -P-u "$work/$name.1" 2>/dev/null >"$work/$name.txt"
  check "$name(1): groff -man -ww -z says nothing" no_groff_warning "$work/$name.1"
  check "$name(1): man --warnings says nothing" no_man_warning "$page"
  check "$name(1): its sections, in order" sections_in_order "$work/$name.1"
  check "$name(1): is of '$version'" grep -qF "\"$version\"" "$work/$name.1"
  check "$name(1): the synopsis is the usage of --help" synopsis_is_usage "$work/$name.txt" "$work/$name.help"
  check "$name(1): every option of --help is under OPTIONS" options_listed "$work/$name.txt" "$work/$name.help"
  check "$name(1): every exit status of --help is under EXIT STATUS" statuses_listed "$work/$name.txt" "$work/$name.help"
done
echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
