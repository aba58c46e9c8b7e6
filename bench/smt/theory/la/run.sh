#!/bin/sh
# Simplex benchmark: pivots per second on random dense problems.
#
#   bench/smt/theory/la/run.sh [bench_smt_la-binary] [benchmark options...]
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-la.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)

if [ $# -ge 1 ] && [ -x "$1" ]; then
  bin=$1
  shift
else
  cmake -S "$root" -B "$root/build/bench-la" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTELD_TESTS=OFF -DTELD_BENCHMARKS=ON >/dev/null
  cmake --build "$root/build/bench-la" --target bench_smt_la -j3 >/dev/null
  bin=$root/build/bench-la/bench/bench_smt_la
fi
"$bin" "$@"
