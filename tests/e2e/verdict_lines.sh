#!/usr/bin/env bash
# Reads the expected standard output of every end-to-end case and fails when
# an engine's message sits between a check's name and its verdict: a check
# line ("Checking ... ") is open until its verdict ("[OK]", "[NOT OK ...",
# "[BOUND OK]", ...), and no "Maximum bound reached" may come while it is.
set -u
cases=$1
status=0
for out in "$cases"/*/stdout; do
  awk -v file="$out" '
    # A verdict closes the check it ends.
    function closes(line) { return line ~ /\[(OK|NOT OK|BOUND OK|BOUNDED OK|UNKNOWN|INCONSISTENT)[],]/ }
    {
      if (open && index($0, "Maximum bound reached") > 0) {
        printf "%s:%d: \"Maximum bound reached\" between a check and its verdict:\n  %s\n  %s\n", file, NR, name, $0
        bad = 1
      }
      if ($0 ~ /Checking .*\.\.\. ?/) {
        name = $0
        open = !closes($0)
        # The message on the check line itself, right after its name.
        if (index($0, "Maximum bound reached") > 0) {
          printf "%s:%d: \"Maximum bound reached\" on the line of a check:\n  %s\n", file, NR, $0
          bad = 1
        }
      } else if (closes($0)) {
        open = 0
      }
    }
    END { exit bad }
  ' "$out" || status=1
done
[ $status -eq 0 ] && echo "every verdict stays on its check's line or closes it"
exit $status
