#!/bin/sh
# Quantifier elimination: the SMT engine's three methods (fm, lw, allsmt)
# on one generated family, and the hybrid engine's array walk with
# backjumping on growing conjunctions, each with z3's qe tactic on the same
# formulas.
#
#   bench/extension/core/qe/run.sh [zolt|hybrid] [binary] [benchmark options...]
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-qe.
which=zolt
case "${1:-}" in
  zolt | hybrid)
    which=$1
    shift
    ;;
esac
exec "$(dirname "$0")/../../../run_target.sh" "bench_qe_$which" bench-qe "$@"
