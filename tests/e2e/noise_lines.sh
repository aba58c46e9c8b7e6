#!/usr/bin/env bash
# Reads the expected outputs of every end-to-end case (all run at the
# default verbosity) and fails on the lines of an engine's inner work that
# a command must not show there: the BDD static-order warning meant for
# add-on writers, anywhere; a name of the flattened model reported
# undefined at "file stdin: line 1" (a reference the checks let through,
# reported where the user's file and line are not known); and a trace
# check's own verdict ("The property ... is satisfied on trace ..."),
# outside the cases that ask for one.
set -u
cases=$1
status=0
# The commands whose own verdict is the trace check's line.
trace_commands='^(teld_check_ltlspec_on_trace|teld_check_validation_prop|teld_debug_property)( |$)'
for dir in "$cases"/*/; do
  name=$(basename "$dir")
  for out in "$dir"stdout "$dir"stderr; do
    [ -f "$out" ] || continue
    if grep -n "Warning for addons writers" "$out" > /dev/null; then
      echo "$out: the static-order warning for add-on writers is shown:"
      grep -n "Warning for addons writers" "$out"
      status=1
    fi
    if grep -En '^file stdin: line [0-9]+: ".*" undefined' "$out" > /dev/null; then
      echo "$out: a flattened name is reported undefined without the user's file and line:"
      grep -En '^file stdin: line [0-9]+: ".*" undefined' "$out"
      status=1
    fi
    if [ -f "$dir"stdin ] && grep -Eq "$trace_commands" "$dir"stdin; then continue; fi
    if grep -En 'is (not )?satisfied on trace "' "$out" > /dev/null; then
      echo "$out: a trace check's verdict is shown in case $name, which asks for none:"
      grep -En 'is (not )?satisfied on trace "' "$out"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "no engine noise in the expected outputs"
exit $status
