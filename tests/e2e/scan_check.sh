#!/usr/bin/env bash
# A scan of the source tree (scripts/SCAN, which exits 1 when it finds
# something) on its made-up tree tests/e2e/CASE/tree, which must print
# exactly tests/e2e/CASE/expected (CASE/README says what the tree holds),
# then on the real tree, where it must find nothing.
#
#   scan_check.sh SOURCE_DIR SCAN CASE
set -u
src=$1
scan=$src/scripts/$2
case_dir=$src/tests/e2e/$3
out=$(python3 "$scan" "$case_dir/tree")
rc=$?
fail=0
if [ "$rc" != 1 ] || [ "$out" != "$(cat "$case_dir/expected")" ]; then
  echo "made-up tree: status $rc, printed:"
  echo "$out"
  fail=1
fi
out=$(python3 "$scan" "$src")
rc=$?
if [ "$rc" != 0 ]; then
  echo "the tree: status $rc, printed:"
  echo "$out"
  fail=1
fi
exit $fail
