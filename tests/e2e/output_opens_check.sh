#!/usr/bin/env bash
# scripts/output-opens.py on a made-up tree: every open for writing outside
# the writer is named (fopen with a mode that writes or one chosen at run
# time, freopen, open with flags that write or with a mode, an ofstream),
# one listed in the exceptions file is not, an exception no longer found is
# named too, and reads, comments, strings, descriptors, temporaries and the
# writer's own file are not. Then the real tree: no open is found that the
# exceptions file does not list.
set -u
src=$1
fixture=$src/tests/e2e/output_opens/tree
out=$(python3 "$src/scripts/output-opens.py" "$fixture")
rc=$?
expected='src/checker/writers.cpp:9: a file opened for writing outside the safe writer: fopen(path, "w")
src/checker/writers.cpp:10: a file opened for writing outside the safe writer: fopen(path, "ab")
src/checker/writers.cpp:11: a file opened for writing outside the safe writer: fopen(path, mode)
src/checker/writers.cpp:12: a file opened for writing outside the safe writer: open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644)
src/checker/writers.cpp:14: a file opened for writing outside the safe writer: open(path, flags, 0600)
src/checker/writers.cpp:15: a file opened for writing outside the safe writer: std::ofstream f(path)
src/checker/writers.cpp:16: a file opened for writing outside the safe writer: freopen(path, "r+", stdout)
scripts/output-opens.exceptions: no longer found (remove it): src/checker/gone.cpp fopen(path, "w")
Open it through src/kit/OutputFile.h (fopen_staged, OutputBatch, open_output_file), or list it in scripts/output-opens.exceptions with the reason it cannot lose a user'"'"'s file.'
fail=0
if [ "$rc" != 1 ] || [ "$out" != "$expected" ]; then
  echo "made-up tree: status $rc, printed:"
  echo "$out"
  fail=1
fi
out=$(python3 "$src/scripts/output-opens.py" "$src")
rc=$?
if [ "$rc" != 0 ]; then
  echo "the tree: status $rc, printed:"
  echo "$out"
  fail=1
fi
exit $fail
