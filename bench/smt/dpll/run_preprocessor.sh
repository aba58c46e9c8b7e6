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

bin=$("$root/bench/bench_binary.sh" bench_smt_dpll_preprocessor bench-dpll "${1:-}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/sat/gen.py" "$work"
"$bin" "$work"
