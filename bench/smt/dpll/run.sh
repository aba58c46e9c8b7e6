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

bin=$("$root/bench/bench_binary.sh" bench_smt_dpll bench-dpll "${1:-}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/sat/gen.py" "$work"
"$bin" "$work"
