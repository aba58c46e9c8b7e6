#!/bin/sh
# Congruence closure benchmark: merges per second on chain and diamond
# families, and explanation of the diamond's conflict.
#
#   bench/smt/theory/euf/closure/run.sh [bench_smt_euf-binary] [benchmark options...]
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-euf.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../../.." && pwd)

if [ $# -ge 1 ] && [ -x "$1" ]; then
  bin=$1
  shift
else
  cmake -S "$root" -B "$root/build/bench-euf" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTELD_TESTS=OFF -DTELD_BENCHMARKS=ON >/dev/null
  cmake --build "$root/build/bench-euf" --target bench_smt_euf -j3 >/dev/null
  bin=$root/build/bench-euf/bench/bench_smt_euf
fi
"$bin" "$@"
