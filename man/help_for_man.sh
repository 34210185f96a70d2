#!/bin/sh
# The answers of PROGRAM to --help and --version, as help2man reads them: help2man runs
# `help_for_man.sh PROGRAM --help` and `help_for_man.sh PROGRAM --version` in place of the
# program. The text is the program's own; only its layout changes:
#   - the usage line starts "Usage:", the word help2man takes the synopsis from;
#   - the table of options gets the heading "Options:", which makes it a section of its own;
#   - the paragraph "Exit status: N what; N what; ..." becomes a section of its own after the
#     options, one entry per status, so the page lists the statuses the program states; a
#     heading "Exit status:" over a list of "  N  what" lines becomes that section as it stands;
#   - a paragraph "Examples:" is left to the page's own EXAMPLES, which explain each one.
# Usage: help_for_man.sh PROGRAM --help|--version
set -eu
program=$1
shift
help=$("$program" "$@")
if [ "$*" != --help ]; then
  printf '%s\n' "$help"
  exit 0
fi
printf '%s\n' "$help" | awk '
  NR == 1 { sub(/^usage:/, "Usage:") }
  /^Examples:$/ { in_examples = 1; next }
  in_examples && /^$/ { in_examples = 0; next }
  in_examples { next }
  /^Exit status:$/ { in_list = 1; next }
  in_list && /^$/ { in_list = 0; next }
  in_list { listed = listed $0 "\n"; next }
  /^Exit status:/ { in_status = 1; sub(/^Exit status: */, "") }
  in_status && /^$/ { in_status = 0 }
  in_status { statuses = statuses (statuses == "" ? "" : " ") $0; next }
  !options && /^  +-/ { options = 1; print "Options:" }
  { print }
  END {
    if (listed != "") {
      print ""
      print "*Exit status*"
      print ""
      printf "%s", listed
      exit
    }
    if (statuses == "") exit
    sub(/\.$/, "", statuses)
    print ""
    print "*Exit status*"
    print ""
    n = split(statuses, entries, /; +/)
    for (i = 1; i <= n; i++) {
      # "130 Ctrl-C or SIGINT": the status as the tag of its entry.
      if (match(entries[i], /^[0-9]+ /)) {
        print "  " substr(entries[i], 1, RLENGTH - 1) "  " substr(entries[i], RLENGTH + 1)
      } else {
        print entries[i]
        print ""
      }
    }
  }'
