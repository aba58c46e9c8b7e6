#!/bin/sh
# Non-linear solver benchmark: problems answered and time per family of
# generated QF_NRA and QF_NIA problems, against z3 and cvc5 in the same run.
#
#   bench/smt/theory/na/run_solver.sh [bench_smt_na_solver-binary] [--count N] [--timeout-ms T] [--opt KEY=VALUE]...
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-na.
exec "$(dirname "$0")/../../../run_target.sh" bench_smt_na_solver bench-na "$@"
