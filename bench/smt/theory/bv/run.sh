#!/bin/sh
# Bit-blasting benchmark: clauses, variables and time of bit-blast modes
# 0, 1 and 2 on generated bit-vector circuits, beside berkeley-abc's CNF
# writer on the same graphs (scripts/deps.sh --bench installs it).
#
#   bench/smt/theory/bv/run.sh [bench_smt_theory_bv-binary] [abc-binary]
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-theory-bv.
exec "$(dirname "$0")/../../../run_target.sh" bench_smt_theory_bv bench-theory-bv "$@"
