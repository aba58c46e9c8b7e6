#!/bin/sh
# Quantifier elimination: the SMT engine's three methods (fm, lw, allsmt)
# on one generated family, with z3's qe tactic on the same formulas.
#
#   bench/extension/core/qe/run.sh [bench_qe_zolt-binary] [benchmark options...]
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-qe.
exec "$(dirname "$0")/../../../run_target.sh" bench_qe_zolt bench-qe "$@"
