#!/usr/bin/env bash
# scripts/nested-terms.py on a made-up tree: a call with terms made in two
# of its arguments is named, one listed in the exceptions file is not, and
# an exception no longer found is named too; a call with one such argument,
# a braced list, a lambda's body, a comment, a string and a file without
# solver terms are not. Then the real tree: no call is found that the
# exceptions file does not list.
set -u
src=$1
fixture=$src/tests/e2e/nested_terms/tree
out=$(python3 "$src/scripts/nested-terms.py" "$fixture")
rc=$?
expected="src/smt/calls.cpp:7: terms made in two arguments of one call, in the compiler's order: make_and(make_not | unroll)
scripts/nested-terms.exceptions: no longer found (remove it): src/smt/calls.cpp make_or(make_not | make_not)
Make each term in a statement of its own, in the order of the source, or list the call in scripts/nested-terms.exceptions with the reason its order cannot matter."
fail=0
if [ "$rc" != 1 ] || [ "$out" != "$expected" ]; then
  echo "made-up tree: status $rc, printed:"
  echo "$out"
  fail=1
fi
out=$(python3 "$src/scripts/nested-terms.py" "$src")
rc=$?
if [ "$rc" != 0 ]; then
  echo "the tree: status $rc, printed:"
  echo "$out"
  fail=1
fi
exit $fail
