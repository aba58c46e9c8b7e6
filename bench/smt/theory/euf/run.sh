#!/bin/sh
# QF_UF benchmark: the EUF theory solver under the CDCL engine on the
# eq_diamond and random-clause families, with z3's time on the same
# problems as a counter (z3_ms, its start-up taken off).
#
#   bench/smt/theory/euf/run.sh [bench_smt_theory_euf-binary] [benchmark options...]
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-theory-euf.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)

if [ $# -ge 1 ] && [ -x "$1" ]; then
  bin=$1
  shift
else
  cmake -S "$root" -B "$root/build/bench-theory-euf" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTELD_TESTS=OFF -DTELD_BENCHMARKS=ON >/dev/null
  cmake --build "$root/build/bench-theory-euf" --target bench_smt_theory_euf -j3 >/dev/null
  bin=$root/build/bench-theory-euf/bench/bench_smt_theory_euf
fi
"$bin" "$@"
