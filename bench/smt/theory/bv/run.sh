#!/bin/sh
# Bit-vector benchmarks (scripts/deps.sh --bench installs the peers):
#
#   bench/smt/theory/bv/run.sh [bench_smt_theory_bv_solve-binary] [benchmark options...]
#     solving: the bit-vector families in each bit-blast mode, z3 and cvc5
#     on the same problems;
#   bench/smt/theory/bv/run.sh cnf [bench_smt_theory_bv-binary] [abc-binary]
#     bit-blasting: clauses, variables and time of bit-blast modes 0, 1 and
#     2 on generated circuits, beside berkeley-abc's CNF writer;
#   bench/smt/theory/bv/run.sh itp [bench_smt_theory_bv_itp-binary]
#     interpolation: the techniques' shares, sizes and time per mode on
#     lazy conflicts, beside z3 checking the same interpolants.
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-theory-bv.
if [ "${1:-}" = itp ]; then
  shift
  exec "$(dirname "$0")/../../../run_target.sh" bench_smt_theory_bv_itp bench-theory-bv "$@"
fi
if [ "${1:-}" = cnf ]; then
  shift
  exec "$(dirname "$0")/../../../run_target.sh" bench_smt_theory_bv bench-theory-bv "$@"
fi
exec "$(dirname "$0")/../../../run_target.sh" bench_smt_theory_bv_solve bench-theory-bv "$@"
