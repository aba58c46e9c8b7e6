#!/bin/sh
# Floating-point solving benchmark (scripts/deps.sh --bench installs the
# peers): the floating-point families in each bit-blast mode of the eager
# solver, z3 and cvc5 on the same problems.
#
#   bench/smt/theory/fp/run.sh [bench_smt_theory_fp_solve-binary] [benchmark options...]
#   bench/smt/theory/fp/run.sh itp [bench_smt_theory_fp_itp-binary] [benchmark options...]
#     interpolation: time and size of the interpolants per mode and family,
#     beside z3 checking the same interpolants.
#
# Without a binary it builds a Release tree with the benchmark in
# build/bench-theory-fp.
if [ "${1:-}" = itp ]; then
  shift
  exec "$(dirname "$0")/../../../run_target.sh" bench_smt_theory_fp_itp bench-theory-fp "$@"
fi
exec "$(dirname "$0")/../../../run_target.sh" bench_smt_theory_fp_solve bench-theory-fp "$@"
