#!/bin/sh
# QF_AX benchmark: the array solver under the CDCL engine on the
# storecomm and swap families, with z3's time on the same
# problems as a counter (z3_ms, its start-up taken off).
#
#   bench/smt/theory/arrays/run.sh [bench_smt_theory_arrays-binary] [benchmark options...]
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-theory-arrays.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)

if [ $# -ge 1 ] && [ -x "$1" ]; then
  bin=$1
  shift
else
  cmake -S "$root" -B "$root/build/bench-theory-arrays" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTELD_TESTS=OFF -DTELD_BENCHMARKS=ON >/dev/null
  cmake --build "$root/build/bench-theory-arrays" --target bench_smt_theory_arrays -j3 >/dev/null
  bin=$root/build/bench-theory-arrays/bench/bench_smt_theory_arrays
fi
"$bin" "$@"
