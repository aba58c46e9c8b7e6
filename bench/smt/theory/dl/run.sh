#!/bin/sh
# Difference-logic benchmark: job-shop QF_IDL problems solved with and
# without the difference-logic solver beside the simplex, and by z3.
#
#   bench/smt/theory/dl/run.sh [bench_smt_dl_jobshop-binary] [benchmark options...]
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-dl.
exec "$(dirname "$0")/../../../run_target.sh" bench_smt_dl_jobshop bench-dl "$@"
