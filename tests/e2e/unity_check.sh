#!/usr/bin/env bash
# scripts/unity-check.py on a made-up build: two files of one batch whose
# helpers overload each other and whose macro reaches the next file are
# named, and only those; a batch of one file, helpers in different named
# namespaces and a declaration are not; a clean build passes. In a
# library's batch, a helper after another function of its namespace is
# still named, and so are usings that reach a later file not saying them
# (a using-declaration only where that file calls the name), a type of an
# earlier file that a later one taking names by a using-directive would
# find first, but not a raw string's text.
set -u
src=$1
fixture=$src/tests/e2e/unity_check/tree
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/tests/x" "$dir/src/y"
echo "CMAKE_HOME_DIRECTORY:INTERNAL=$fixture" >"$dir/CMakeCache.txt"
printf '#include "src/y/p.cpp"\n#include "src/y/r.cpp"\n#include "src/y/q.cpp"\n' >"$dir/src/y/y_unity_0.cpp"
printf '#include "tests/x/a_test.cpp"\n#include "tests/x/b_test.cpp"\n' >"$dir/tests/x/test_x_unity_0.cpp"
printf '#include "tests/x/c_test.cpp"\n' >"$dir/tests/x/test_x_unity_1.cpp"
out=$(python3 "$src/scripts/unity-check.py" "$dir")
rc=$?
expected="src/y/y_unity_0.cpp: lib::shared_helper defined in src/y/p.cpp, src/y/q.cpp
src/y/y_unity_0.cpp: using lib::first of src/y/p.cpp reaches src/y/q.cpp
src/y/y_unity_0.cpp: using namespace lib of src/y/p.cpp reaches src/y/q.cpp
src/y/y_unity_0.cpp: using namespace lib of src/y/r.cpp reaches src/y/q.cpp
src/y/y_unity_0.cpp: Walk of src/y/p.cpp is seen by src/y/r.cpp, which opens namespaces by a using-directive
tests/x/test_x_unity_0.cpp: (anonymous)::count defined in tests/x/a_test.cpp, tests/x/b_test.cpp
tests/x/test_x_unity_0.cpp: macro LIMIT of tests/x/a_test.cpp used in tests/x/b_test.cpp"
fail=0
if [ "$rc" != 1 ] || [ "$out" != "$expected" ]; then
  echo "with clashes: status $rc, printed:"
  echo "$out"
  fail=1
fi
rm "$dir/src/y/y_unity_0.cpp"
printf '#include "tests/x/a_test.cpp"\n' >"$dir/tests/x/test_x_unity_0.cpp"
printf '#include "tests/x/b_test.cpp"\n#include "tests/x/c_test.cpp"\n' >"$dir/tests/x/test_x_unity_1.cpp"
out=$(python3 "$src/scripts/unity-check.py" "$dir")
rc=$?
# b_test.cpp's count and c_test.cpp's now share a batch.
if [ "$rc" != 1 ] || [ "$out" != "tests/x/test_x_unity_1.cpp: (anonymous)::count defined in tests/x/b_test.cpp, tests/x/c_test.cpp" ]; then
  echo "regrouped: status $rc, printed:"
  echo "$out"
  fail=1
fi
printf '#include "tests/x/a_test.cpp"\n' >"$dir/tests/x/test_x_unity_0.cpp"
printf '#include "tests/x/b_test.cpp"\n' >"$dir/tests/x/test_x_unity_1.cpp"
out=$(python3 "$src/scripts/unity-check.py" "$dir")
rc=$?
if [ "$rc" != 0 ] || [ -n "$out" ]; then
  echo "one file per batch: status $rc, printed:"
  echo "$out"
  fail=1
fi
exit $fail
