#!/bin/sh
# SAT-level preprocessor benchmark: generates the SAT benchmark set
# (bench/sat/gen.py) and solves every instance with the CDCL engine in
# preprocessing modes 0, 1 and 2, reporting the times of each.
#
#   bench/smt/dpll/run_preprocessor.sh [bench_smt_dpll_preprocessor-binary]
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-dpll.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)

if [ $# -ge 1 ] && [ -x "$1" ]; then
  bin=$1
else
  cmake -S "$root" -B "$root/build/bench-dpll" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTELD_TESTS=OFF -DTELD_BENCHMARKS=ON >/dev/null
  cmake --build "$root/build/bench-dpll" --target bench_smt_dpll_preprocessor -j3 >/dev/null
  bin=$root/build/bench-dpll/bench/bench_smt_dpll_preprocessor
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/sat/gen.py" "$work"
"$bin" "$work"
