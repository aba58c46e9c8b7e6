#!/bin/sh
# Enclosures of exp, sin and pi per second at 10, 50 and 200 digits, with
# MPFR's time for the same enclosures in the same run.
#
#   bench/smt/theory/na/run.sh [bench_smt_na_approx-binary] [benchmark options...]
#
# Without a binary it builds a Release tree with the benchmarks in
# build/bench-na.
exec "$(dirname "$0")/../../../run_target.sh" bench_smt_na_approx bench-na "$@"
