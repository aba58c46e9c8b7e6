#!/bin/sh
# QF_LIA benchmark: the integer solver on three families, with z3 on the same problems.
#
#   bench/smt/theory/laz/run.sh [bench_smt_laz_qflia-binary] [benchmark options...]
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-laz.
exec "$(dirname "$0")/../../../run_target.sh" bench_smt_laz_qflia bench-laz "$@"
