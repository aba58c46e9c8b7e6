#!/bin/sh
# QF_AX benchmark: the array solver under the CDCL engine on the
# storecomm and swap families, with z3's time on the same
# problems as a counter (z3_ms, its start-up taken off).
#
#   bench/smt/theory/arrays/run.sh [bench_smt_theory_arrays-binary] [benchmark options...]
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-theory-arrays.
exec "$(dirname "$0")/../../../run_target.sh" bench_smt_theory_arrays bench-theory-arrays "$@"
