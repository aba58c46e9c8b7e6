#!/bin/sh
# Simplex benchmark: pivots per second on random dense problems.
#
#   bench/smt/theory/la/run.sh [bench_smt_la-binary] [benchmark options...]
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-la.
exec "$(dirname "$0")/../../../run_target.sh" bench_smt_la bench-la "$@"
