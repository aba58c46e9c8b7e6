#!/bin/sh
# QF_LIA benchmark: the integer solver on three families, with z3 on the same problems.
#
#   bench/smt/theory/laz/run.sh [bench_smt_laz_qflia-binary] [benchmark options...]
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-laz.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)

if [ $# -ge 1 ] && [ -x "$1" ]; then
  bin=$1
  shift
else
  cmake -S "$root" -B "$root/build/bench-laz" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTELD_TESTS=OFF -DTELD_BENCHMARKS=ON >/dev/null
  cmake --build "$root/build/bench-laz" --target bench_smt_laz_qflia -j3 >/dev/null
  bin=$root/build/bench-laz/bench/bench_smt_laz_qflia
fi
"$bin" "$@"
