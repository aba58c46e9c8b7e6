#!/bin/sh
# CDCL engine benchmark: generates the SAT benchmark set (bench/sat/gen.py)
# and solves every instance with the SMT solver's CDCL engine and with the
# SAT solver, in process, reporting both times and their ratio.
#
#   bench/smt/dpll/run.sh [bench_smt_dpll-binary]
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
  cmake --build "$root/build/bench-dpll" --target bench_smt_dpll -j4 >/dev/null
  bin=$root/build/bench-dpll/bench/bench_smt_dpll
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/sat/gen.py" "$work"
"$bin" "$work"
