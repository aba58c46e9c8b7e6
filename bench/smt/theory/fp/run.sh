#!/bin/sh
# Floating-point solving benchmark (scripts/deps.sh --bench installs the
# peers): the floating-point families in each bit-blast mode of the eager
# solver, z3 and cvc5 on the same problems.
#
#   bench/smt/theory/fp/run.sh [bench_smt_theory_fp_solve-binary] [benchmark options...]
#
# Without a binary it builds a Release tree with the benchmark in
# build/bench-theory-fp.
exec "$(dirname "$0")/../../../run_target.sh" bench_smt_theory_fp_solve bench-theory-fp "$@"
